// One finished run of the tool on one driver (program, read or reset of the hours), as the
// production record keeps it: a plain value that the run fills and the record stores.
#pragma once

#include <QDateTime>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVector>

struct RunRecord
{
    qint64 id = 0;               // the store's row number; 0 until stored
    QString uid;                 // made once per run, so a run resent after an outage is stored once
    QDateTime time;              // when the run ended, UTC
    QString station;
    QString operatorName;
    QString interface;           // "serial" or "nfc"
    QString toolSerial;
    int modelCode = -1;          // -1: unknown
    QString modelName;
    QString action;              // "program", "read" or "reset"
    QString result;              // one of results()
    int attempts = 0;
    QString settingsWritten;     // a profile line of the values written; empty when none
    QString valuesReadBack;      // a profile line of the values read back; empty when none
    int fwVersion = -1;          // -1: unknown
    qint64 ledModuleHours = -1;  // -1: unknown
    qint64 driverHours = -1;     // -1: unknown
    QString appVersion;
    QString reason;              // why the run failed, when it says more than its result; empty otherwise
    QString unitSerial;          // the unit's serial scanned at a station; empty when none was
    QString workOrder;           // the work order the run belonged to; empty outside one
    QString recipeHash;          // SHA-256 of the profile the work order programs, in hex; empty outside one
    bool rework = false;         // a unit that had passed before, programmed again by the operator's choice
    QString label;               // "printed", or why the unit's label could not be; empty when none was asked for
    qint64 durationMs = -1;      // from the run's first command to its end; -1: unknown (runs stored before it was kept)

    static const QStringList &interfaces();   // "serial", "nfc"
    static const QStringList &actions();      // "program", "read", "reset"
    static const QStringList &results();      // "ok" first, then the failures

    // A new unique id for a run.
    static QString newUid();

    // The stored form of a time: ISO 8601 in UTC with milliseconds, "2024-05-01T12:34:56.789Z",
    // so that the text order of stored times is their time order.
    static QString timeText(const QDateTime &time);
    // The hour a time falls in, as the record counts runs by hour: "yyyy-MM-ddTHH" in UTC, the
    // start of the stored time text.
    static QString hourText(const QDateTime &time);
    static QDateTime timeFromText(const QString &text);
    // A time as people read it: local time with its offset from UTC, "2024-05-01 14:34:56 +02:00".
    static QString localTimeText(const QDateTime &time);

    bool operator==(const RunRecord &other) const;
    bool operator!=(const RunRecord &other) const { return !(*this == other); }
};

Q_DECLARE_METATYPE(RunRecord)

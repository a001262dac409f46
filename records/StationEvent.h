// Something that happened at a station besides a run: an operator signed in or out, a work
// order opened or closed, the locked settings unlocked, a scan refused, a label printed or not,
// the station locked or unlocked by the factory's MES.
// Kept in the station's record file and, on a line, sent on to the server like a run.
#pragma once

#include <QDateTime>
#include <QMetaType>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QVector>

class QSqlQuery;

struct StationEvent
{
    // The event column's words.
    static const QString signedIn;
    static const QString signedOut;
    static const QString idleSignedOut;
    static const QString orderOpened;
    static const QString orderClosed;
    static const QString settingsUnlocked;
    static const QString labelPrinted;
    static const QString labelNotPrinted;
    static const QString offlineAllowed;
    static const QString scanRefused;
    static const QString stationLocked;
    static const QString stationUnlocked;

    QString uid;             // made once per event, so an event sent again is kept once
    QDateTime time;          // UTC
    QString station;
    QString operatorName;
    QString event;
    QString workOrder;
    QString detail;          // what more there is to say: the reason a scan was refused, a label's queue
    QString head;            // the programming tool it happened at; empty for the whole station
    QString unitSerial;      // the unit (or for a refused scan, what was scanned); empty for none

    bool operator==(const StationEvent &other) const;

    // Adds the event to the station_events table of db, unless an event of its uid is there
    // already; false with *error when it failed. *id: its row number (0 when it was there).
    static bool insert(const QSqlDatabase &db, const StationEvent &event, QSqlError *error, qint64 *id = nullptr);
    // The events of db, oldest first.
    static bool readAll(const QSqlDatabase &db, QVector<StationEvent> *events, QSqlError *error);

    // The columns every read selects, in the order fromQuery takes them from its first column on.
    static QString selectedColumns();
    static StationEvent fromQuery(const QSqlQuery &query, int firstColumn = 0);

    // The events of the station's file that wait for the line's server (event_outbox).
    static bool addToOutbox(const QSqlDatabase &db, qint64 id, QSqlError *error);
    // The oldest, at most limit, with their row numbers in ids.
    static bool outbox(const QSqlDatabase &db, int limit, QVector<StationEvent> *events, QVector<qint64> *ids,
                       QSqlError *error);
    static bool removeFromOutbox(const QSqlDatabase &db, const QVector<qint64> &ids, QSqlError *error);
};

Q_DECLARE_METATYPE(StationEvent)

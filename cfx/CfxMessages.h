// The IPC-CFX messages (IPC-2591) a programming station publishes, as their JSON envelopes.
// Work on a unit is a program or reset run of the production record (a read changes nothing on
// the unit and publishes nothing); for each, in this order,
//   CFX.Production.WorkStarted                      at the run's start
//   CFX.Production.Assembly.UnitsPersonalized       a run that wrote settings: the values
//                                                   written as name/value characteristics
//   CFX.Production.TestAndInspection.UnitsTested    every program run: one measurement per value
//                                                   read back (value, expected value, result), or
//                                                   the error that kept the test from its end
//   CFX.Production.WorkCompleted                    at the run's end: Completed or Failed
// A unit that failed is a failed test and failed work, not a fault of the station. Outside the
// runs: CFX.ResourcePerformance.StationStateChanged, FaultOccurred and FaultCleared (see
// CfxStationState), and CFX.Heartbeat.
//
// A run's messages are made from the run alone, so that a resend is the same message byte for
// byte: the work's start is the run's end less its duration, the TransactionID and each
// UniqueID are name-based UUIDs (version 5) of the run's uid (and the message's name), stable
// across resends and distinct for each message, so that the MES drops a duplicate by its UniqueID.
#pragma once

#include "records/RunRecord.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QUuid>
#include <QVector>

struct CfxMessage
{
    int part = 0;          // the message's bit among its run's (Part), 0 outside a run
    QString name;          // MessageName, also the AMQP subject
    QString uniqueId;      // UniqueID
    QByteArray json;       // the envelope, compact JSON in UTF-8
};

// A fault of the station itself (not of a unit): it keeps the station, or one of its heads,
// from working until it is cleared.
struct CfxFault
{
    QString cause;          // FaultCause: "ElectricalFailure", "SoftwareFailure", ...
    QString code;           // FaultCode, the station's own: "tool-gone", "port-error", "record-unwritable"
    QString description;    // in words, for the person who reads the MES
    QString occurrenceId;   // FaultOccurrenceId, repeated by its FaultCleared
    QDateTime occurredAt;
};

class CfxMessages
{
public:
    // The version of the CFX standard the envelopes name.
    static const char *version();

    // The bits of a run's messages in the outbox's accepted column. 8 was a failed run's
    // FaultOccurred, no longer sent; a bit an older tool set for it is left alone.
    enum Part { WorkStarted = 1, UnitsPersonalized = 2, UnitsTested = 4, WorkCompleted = 16 };
    // The messages of a run, in the order they are sent; partsOf the bits of all of them (0: the
    // run publishes nothing).
    static QVector<CfxMessage> ofRun(const RunRecord &run, const QString &handle, const QString &lane);
    static int partsOf(const RunRecord &run);
    static QString nameOf(Part part);
    // When the work of a run started: its end less its duration (its end when not known).
    static QDateTime startOf(const RunRecord &run);

    static CfxMessage stationStateChanged(const QString &handle, const QString &oldState, const QString &newState,
                                          qint64 oldStateSeconds, const QDateTime &when);
    static CfxMessage faultOccurred(const QString &handle, const QString &lane, const CfxFault &fault);
    static CfxMessage faultCleared(const QString &handle, const QString &occurrenceId, const QDateTime &when);
    static CfxMessage heartbeat(const QString &handle, int seconds, const QDateTime &when);

    // The unit a run worked on: its serial when the station scanned one, else one made from
    // the driver's model and the run's uid ("4101-<uid>", "unknown-<uid>").
    static QString unitIdentifier(const RunRecord &run);
    // The settings of a profile line of the record as name/value pairs: the driver's parameter
    // table's names and formatting (link/DriverFields), in its order; empty for an empty line.
    static QList<QPair<QString, QString>> settingsOf(const QString &profileLine);
    // ISO 8601 with milliseconds and the local offset: "2024-05-01T10:00:00.000+02:00".
    static QString timeStamp(const QDateTime &time);
    // A name-based UUID (version 5) in the tool's own namespace.
    static QString nameUuid(const QString &name);
    // "hh:mm:ss" (days as more hours), as CFX writes a TimeSpan.
    static QString timeSpan(qint64 seconds);
};

// The IPC-CFX messages (IPC-2591) a programming station publishes, as their JSON envelopes:
// for each run of the production record, in this order,
//   CFX.Production.WorkStarted                      every run
//   CFX.Production.Assembly.UnitsPersonalized       a run that wrote settings: the values
//                                                   written as name/value characteristics
//   CFX.Production.TestAndInspection.UnitsTested    a program run whose values were read back:
//                                                   the read-back check, passed or failed
//   CFX.ResourcePerformance.FaultOccurred           a run that failed: its result and reason
//   CFX.Production.WorkCompleted                    every run: Completed or Failed
// and, outside the runs, CFX.ResourcePerformance.StationStateChanged and CFX.Heartbeat.
//
// A run's messages are made from the run alone, so that a resend is the same message byte for
// byte: the TimeStamp is the run's time, the TransactionID and each UniqueID are name-based
// UUIDs (version 5) of the run's uid (and the message's name), stable across resends and
// distinct for each message, so that the MES drops a duplicate by its UniqueID.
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

class CfxMessages
{
public:
    // The version of the CFX standard the envelopes name.
    static const char *version();

    enum Part { WorkStarted = 1, UnitsPersonalized = 2, UnitsTested = 4, FaultOccurred = 8, WorkCompleted = 16 };
    // The messages of a run, in the order they are sent; all() the bits of all of them.
    static QVector<CfxMessage> ofRun(const RunRecord &run, const QString &handle, const QString &lane);
    static int partsOf(const RunRecord &run);
    static QString nameOf(Part part);

    // ResourceState values (SEMI E10) as CFX writes them.
    static constexpr const char *standby = "2000";             // SBY: ready, not working
    static constexpr const char *notScheduled = "6000";        // NST: not scheduled (tool closed)
    static CfxMessage stationStateChanged(const QString &handle, const char *oldState, const char *newState,
                                          qint64 oldStateSeconds, const QDateTime &when);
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

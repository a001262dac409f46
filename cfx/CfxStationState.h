// The station as the MES sees it: its state (SEMI E10 as CFX numbers it) and its faults, from
// what the station's program tells it. Each call gives the messages of what really changed,
// nothing for a call that changes nothing, so the MES never sees a station flap.
//
//   not serving                          6000 NST  (the window closed, no batch running)
//   serving, locked by the MES           5000 USD  (the MES holds it: quality said so)
//   serving, every head's tool is gone   2300 SBY  no support tool
//   serving                              2000 SBY  ready for the next unit
//
// A fault (a head's tool pulled out, a port that will not open, the record unwritable) is a
// FaultOccurred with an occurrence id of its own, followed by a FaultCleared with the same id
// when it is over; a station that stops serving clears what is still open.
#pragma once

#include "cfx/CfxMessages.h"

#include <QDateTime>
#include <QMap>
#include <QString>
#include <QVector>

class CfxStationState
{
public:
    static constexpr const char *productionStopped = "6000";   // NST: not scheduled
    static constexpr const char *locked = "5000";              // USD: unscheduled downtime
    static constexpr const char *noTool = "2300";              // SBY: no support tool
    static constexpr const char *standby = "2000";             // SBY: ready, not working

    CfxStationState(const QString &handle, const QString &lane);

    QVector<CfxMessage> setServing(bool serving, const QDateTime &now);
    QVector<CfxMessage> setLocked(bool locked, const QDateTime &now);
    // How many of the station's heads have their programming tool.
    QVector<CfxMessage> setTools(int present, int heads, const QDateTime &now);
    // A fault of the station known by key (the same key clears it); one already open is not
    // told again.
    QVector<CfxMessage> faultOccurred(const QString &key, const CfxFault &fault);
    QVector<CfxMessage> faultCleared(const QString &key, const QDateTime &now);

private:
    QString stateNow() const;
    QVector<CfxMessage> stateChange(const QDateTime &now);

    const QString handle;
    const QString lane;
    bool serving = false;
    bool lockedByMes = false;
    int toolsPresent = -1;   // -1: not told yet
    QString current = QLatin1String(productionStopped);
    QDateTime since;
    QMap<QString, QString> faults;   // key -> occurrence id
};

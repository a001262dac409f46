/*
 * Tracks serving, the MES lock and tool presence, derives one state code from them in stateNow,
 * and turns each setter call into a message only when that code changes. Faults are kept by key
 * with their occurrence id, so each FaultOccurred is paired with one FaultCleared carrying the
 * same id.
 */
#include "cfx/CfxStationState.h"

#include <QUuid>

CfxStationState::CfxStationState(const QString &handle, const QString &lane) : handle(handle), lane(lane)
{
}

QVector<CfxMessage> CfxStationState::setServing(bool on, const QDateTime &now)
{
    QVector<CfxMessage> messages;
    // Open faults are cleared before serving goes false, so their FaultCleared messages come
    // before the state change in the returned list.
    if (!on)
        for (const QString &key : faults.keys())
            messages += faultCleared(key, now);
    serving = on;
    if (!on) {
        // Stopping forgets the lock and the tool count, so a station that serves again shows
        // standby until told otherwise.
        lockedByMes = false;
        toolsPresent = -1;
    }
    return messages + stateChange(now);
}

QVector<CfxMessage> CfxStationState::setLocked(bool on, const QDateTime &now)
{
    lockedByMes = on;
    return stateChange(now);
}

QVector<CfxMessage> CfxStationState::setTools(int present, int heads, const QDateTime &now)
{
    // A station with no heads records -1, so it is never shown as lacking a tool.
    toolsPresent = heads > 0 ? present : -1;
    return stateChange(now);
}

QVector<CfxMessage> CfxStationState::faultOccurred(const QString &key, const CfxFault &fault)
{
    // Faults are dropped while not serving, and a key already open is not sent twice.
    if (!serving || faults.contains(key))
        return {};
    CfxFault told = fault;
    if (told.occurrenceId.isEmpty())
        told.occurrenceId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    if (!told.occurredAt.isValid())
        told.occurredAt = QDateTime::currentDateTimeUtc();
    faults.insert(key, told.occurrenceId);
    return {CfxMessages::faultOccurred(handle, lane, told)};
}

QVector<CfxMessage> CfxStationState::faultCleared(const QString &key, const QDateTime &now)
{
    if (!faults.contains(key))
        return {};
    // take removes the key, so a second clear of the same key sends nothing.
    return {CfxMessages::faultCleared(handle, faults.take(key), now)};
}

QString CfxStationState::stateNow() const
{
    if (!serving)
        return QLatin1String(productionStopped);
    if (lockedByMes)
        return QLatin1String(locked);
    if (toolsPresent == 0)
        return QLatin1String(noTool);
    return QLatin1String(standby);
}

QVector<CfxMessage> CfxStationState::stateChange(const QDateTime &now)
{
    const QString next = stateNow();
    if (next == current)
        return {};
    // The first change has no valid since, so it reports 0 seconds spent in the old state.
    const qint64 seconds = since.isValid() ? since.secsTo(now) : 0;
    const CfxMessage message = CfxMessages::stationStateChanged(handle, current, next, seconds, now);
    current = next;
    since = now;
    return {message};
}

#include "records/StationEvent.h"

#include "records/RunRecord.h"

#include <QSqlQuery>
#include <QVariant>

const QString StationEvent::signedIn = QStringLiteral("signed in");
const QString StationEvent::signedOut = QStringLiteral("signed out");
const QString StationEvent::idleSignedOut = QStringLiteral("signed out when idle");
const QString StationEvent::orderOpened = QStringLiteral("work order opened");
const QString StationEvent::orderClosed = QStringLiteral("work order closed");
const QString StationEvent::settingsUnlocked = QStringLiteral("settings unlocked");
const QString StationEvent::labelPrinted = QStringLiteral("label printed");
const QString StationEvent::labelNotPrinted = QStringLiteral("label not printed");
const QString StationEvent::offlineAllowed = QStringLiteral("working offline allowed");

bool StationEvent::operator==(const StationEvent &other) const
{
    return time == other.time && station == other.station && operatorName == other.operatorName
           && event == other.event && workOrder == other.workOrder && detail == other.detail;
}

bool StationEvent::insert(const QSqlDatabase &db, const StationEvent &event, QSqlError *error)
{
    QSqlQuery query(db);
    if (!query.prepare(QStringLiteral("INSERT INTO station_events (time, station, operator, event, work_order, detail) "
                                      "VALUES (?, ?, ?, ?, ?, ?)"))) {
        *error = query.lastError();
        return false;
    }
    for (const QString &value : {RunRecord::timeText(event.time), event.station, event.operatorName, event.event,
                                 event.workOrder, event.detail})
        query.addBindValue(value.isNull() ? QStringLiteral("") : value);   // a null QString binds as NULL
    if (query.exec())
        return true;
    *error = query.lastError();
    return false;
}

bool StationEvent::readAll(const QSqlDatabase &db, QVector<StationEvent> *events, QSqlError *error)
{
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("SELECT time, station, operator, event, work_order, detail FROM station_events "
                                   "ORDER BY time, id"))) {
        *error = query.lastError();
        return false;
    }
    events->clear();
    while (query.next()) {
        StationEvent event;
        event.time = RunRecord::timeFromText(query.value(0).toString());
        event.station = query.value(1).toString();
        event.operatorName = query.value(2).toString();
        event.event = query.value(3).toString();
        event.workOrder = query.value(4).toString();
        event.detail = query.value(5).toString();
        events->append(event);
    }
    return true;
}

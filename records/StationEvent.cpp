/*
 * Writes, reads and queues station events with fixed statements. insert adds a row to
 * station_events and skips a repeated uid. addToOutbox queues the row number in event_outbox,
 * outbox reads the oldest queued events joined with their rows, and removeFromOutbox deletes those
 * that were sent. Every read lists its columns through selectedColumns and turns a row into an
 * event with fromQuery, so the two must keep the same order. A failure puts the query's error in
 * *error and returns false.
 */
#include "records/StationEvent.h"

#include "records/RunRecord.h"

#include <QSqlQuery>
#include <QVariant>

// These words are written as they are into the event column, so rows stored earlier keep the old
// words if one is changed.
const QString StationEvent::signedIn = QStringLiteral("signed in");
const QString StationEvent::signedOut = QStringLiteral("signed out");
const QString StationEvent::idleSignedOut = QStringLiteral("signed out when idle");
const QString StationEvent::orderOpened = QStringLiteral("work order opened");
const QString StationEvent::orderClosed = QStringLiteral("work order closed");
const QString StationEvent::settingsUnlocked = QStringLiteral("settings unlocked");
const QString StationEvent::labelPrinted = QStringLiteral("label printed");
const QString StationEvent::labelNotPrinted = QStringLiteral("label not printed");
const QString StationEvent::offlineAllowed = QStringLiteral("working offline allowed");

const QString StationEvent::scanRefused = QStringLiteral("scan refused");
const QString StationEvent::stationLocked = QStringLiteral("station locked");
const QString StationEvent::stationUnlocked = QStringLiteral("station unlocked");

// Every field is compared, time included, so two events that differ only in time are unequal.
bool StationEvent::operator==(const StationEvent &other) const
{
    return uid == other.uid && time == other.time && station == other.station && operatorName == other.operatorName
           && event == other.event && workOrder == other.workOrder && detail == other.detail && head == other.head
           && unitSerial == other.unitSerial;
}

QString StationEvent::selectedColumns()
{
    return QStringLiteral("uid, time, station, operator, event, work_order, detail, head, unit_serial");
}

// Takes nine consecutive columns from firstColumn on, in selectedColumns' order. outbox passes 1
// because its column 0 is the row id. The time text is parsed back by RunRecord::timeFromText.
StationEvent StationEvent::fromQuery(const QSqlQuery &query, int firstColumn)
{
    StationEvent event;
    int column = firstColumn;
    event.uid = query.value(column++).toString();
    event.time = RunRecord::timeFromText(query.value(column++).toString());
    event.station = query.value(column++).toString();
    event.operatorName = query.value(column++).toString();
    event.event = query.value(column++).toString();
    event.workOrder = query.value(column++).toString();
    event.detail = query.value(column++).toString();
    event.head = query.value(column++).toString();
    event.unitSerial = query.value(column++).toString();
    return event;
}

namespace {
// Always returns false, so a caller can end with "return failed(query, error);".
bool failed(const QSqlQuery &query, QSqlError *error)
{
    *error = query.lastError();
    return false;
}
}

bool StationEvent::insert(const QSqlDatabase &db, const StationEvent &event, QSqlError *error, qint64 *id)
{
    QSqlQuery query(db);
    // The conflict target covers only rows whose uid is not empty, so an event without a uid is
    // never skipped as a repeat.
    if (!query.prepare(QStringLiteral("INSERT INTO station_events (%1) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?) "
                                      "ON CONFLICT (uid) WHERE uid <> '' DO NOTHING")
                           .arg(selectedColumns())))
        return failed(query, error);
    // Bound in selectedColumns' order. The time goes in as text made by RunRecord::timeText, the
    // form fromQuery reads back.
    for (const QString &value : {event.uid, RunRecord::timeText(event.time), event.station, event.operatorName,
                                 event.event, event.workOrder, event.detail, event.head, event.unitSerial})
        query.addBindValue(value.isNull() ? QStringLiteral("") : value);   // a null QString binds as NULL
    if (!query.exec())
        return failed(query, error);
    if (id)
        *id = query.numRowsAffected() > 0 ? query.lastInsertId().toLongLong() : 0;
    return true;
}

bool StationEvent::readAll(const QSqlDatabase &db, QVector<StationEvent> *events, QSqlError *error)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    // id breaks ties between events of the same time, so those come in the order they were added.
    if (!query.exec(QStringLiteral("SELECT %1 FROM station_events ORDER BY time, id").arg(selectedColumns())))
        return failed(query, error);
    events->clear();
    while (query.next())
        events->append(fromQuery(query));
    return true;
}

bool StationEvent::addToOutbox(const QSqlDatabase &db, qint64 id, QSqlError *error)
{
    QSqlQuery query(db);
    if (!query.prepare(QStringLiteral("INSERT INTO event_outbox (event_id) VALUES (?)")))
        return failed(query, error);
    query.addBindValue(id);
    return query.exec() || failed(query, error);
}

bool StationEvent::outbox(const QSqlDatabase &db, int limit, QVector<StationEvent> *events, QVector<qint64> *ids,
                          QSqlError *error)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    // Ordered by the event's row number, so the lowest rows come first. The inner join leaves out
    // an outbox entry whose event row is gone.
    if (!query.prepare(QStringLiteral("SELECT station_events.id, %1 FROM event_outbox JOIN station_events "
                                      "ON station_events.id = event_outbox.event_id ORDER BY event_outbox.event_id LIMIT ?")
                           .arg(selectedColumns())))
        return failed(query, error);
    query.addBindValue(limit);
    if (!query.exec())
        return failed(query, error);
    events->clear();
    // Both vectors are cleared only after the query ran, and ids[i] stays paired with events[i].
    ids->clear();
    while (query.next()) {
        // The row ids are kept beside the events so the caller can pass the same ones to
        // removeFromOutbox once they are sent.
        ids->append(query.value(0).toLongLong());
        events->append(fromQuery(query, 1));
    }
    return true;
}

bool StationEvent::removeFromOutbox(const QSqlDatabase &db, const QVector<qint64> &ids, QSqlError *error)
{
    QSqlQuery query(db);
    if (!query.prepare(QStringLiteral("DELETE FROM event_outbox WHERE event_id = ?")))
        return failed(query, error);
    // Each id is deleted by its own exec. On a failure the loop stops at that id, and deletions
    // already made stay, since no transaction is opened here.
    for (qint64 id : ids) {
        query.addBindValue(id);
        if (!query.exec())
            return failed(query, error);
    }
    return true;
}

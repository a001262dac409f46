/*
 * Keeps the station's scheduled orders in one table. schedule deletes each given order's
 * number-and-batch row and then inserts the new rows, while unschedule only deletes. Both run
 * inside inTransaction, so a failing row rolls back every row of the call. list reads all rows
 * back in start-time order. A failing step leaves the query's error in error for lastError, and
 * every text is bound through text(), so a null string is stored as an empty one.
 */
#include "records/ScheduledOrders.h"

#include "records/SqlSteps.h"

#include <QSqlQuery>
#include <QVariant>

namespace {
// A text no order has (a whole order's batch) is stored empty, never NULL.
QVariant text(const QString &value)
{
    // A NULL batch would never match "batch = ?" in removeEach, so a whole order could not be
    // replaced or removed. Storing '' lets the same empty batch find its row again.
    return value.isNull() ? QVariant(QString(QLatin1String(""))) : QVariant(value);
}
}

ScheduledOrders::ScheduledOrders(const QSqlDatabase &db) : db(db)
{
}

bool ScheduledOrders::schedule(const QVector<ScheduledOrder> &orders)
{
    // The delete runs before the insert, so an order already there with the same number and batch
    // is replaced rather than stored twice.
    return inTransaction([this, &orders] { return removeEach(orders) && insertEach(orders); });
}

bool ScheduledOrders::unschedule(const QVector<ScheduledOrder> &orders)
{
    return inTransaction([this, &orders] { return removeEach(orders); });
}

bool ScheduledOrders::list(QVector<ScheduledOrder> *orders)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("SELECT work_order, batch, part_number, quantity, start_time, end_time, "
                                   "scheduled_by, received FROM scheduled_orders ORDER BY start_time, work_order, batch"))) {
        error = query.lastError();
        return false;
    }
    // The vector is cleared only after the SELECT ran, so on failure *orders keeps what it held.
    orders->clear();
    // The value positions follow the SELECT's column order, which matches the field order of
    // ScheduledOrder's aggregate initialisation.
    while (query.next())
        orders->append({query.value(0).toString(), query.value(1).toString(), query.value(2).toString(),
                        query.value(3).toInt(), query.value(4).toString(), query.value(5).toString(),
                        query.value(6).toString(), query.value(7).toString()});
    return true;
}

bool ScheduledOrders::removeEach(const QVector<ScheduledOrder> &orders)
{
    QSqlQuery remove(db);
    // The statement is prepared once and run once for each order with new bound values.
    if (!SqlSteps::prepare(remove, QStringLiteral("DELETE FROM scheduled_orders WHERE work_order = ? AND batch = ?"),
                           &error))
        return false;
    for (const ScheduledOrder &order : orders) {
        // The key is bound through text() just as insertEach wrote it, so a whole order's empty
        // batch matches its stored ''.
        remove.bindValue(0, text(order.workOrder));
        remove.bindValue(1, text(order.batch));
        if (!remove.exec()) {
            error = remove.lastError();
            return false;
        }
    }
    return true;
}

bool ScheduledOrders::insertEach(const QVector<ScheduledOrder> &orders)
{
    QSqlQuery insert(db);
    if (!SqlSteps::prepare(insert,
                           QStringLiteral("INSERT INTO scheduled_orders (work_order, batch, part_number, quantity, "
                                          "start_time, end_time, scheduled_by, received) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                           &error))
        return false;
    for (const ScheduledOrder &order : orders) {
        // The quantity is the one value bound as a number; the texts go through text(), so none is
        // stored NULL.
        const QVariantList values{text(order.workOrder), text(order.batch),   text(order.partNumber),
                                  order.quantity,        text(order.startTime), text(order.endTime),
                                  text(order.scheduledBy), text(order.received)};
        for (int i = 0; i < values.size(); ++i)
            insert.bindValue(i, values.at(i));
        if (!insert.exec()) {
            error = insert.lastError();
            return false;
        }
    }
    return true;
}

bool ScheduledOrders::inTransaction(const std::function<bool()> &work)
{
    if (!SqlSteps::begin(db, &error))
        return false;
    // A failed step skips the commit, and a failed commit also rolls back. error keeps the first
    // failure, because rollback reports nothing.
    if (!work() || !SqlSteps::commit(db, &error)) {
        SqlSteps::rollback(db);
        return false;
    }
    return true;
}

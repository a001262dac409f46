// The work orders the factory's MES scheduled for this station (the scheduled_orders table of
// the station's file): each as the MES gave it, the order's number (and sub-batch), the part
// number that names its recipe, how many units, and when it is to start and end. The MES
// receiver writes them on a connection of its own; the record's worker reads them for the
// window and ledconfig-cli.
#pragma once

#include <QMetaType>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QVector>

#include <functional>

struct ScheduledOrder
{
    QString workOrder;
    QString batch;         // the order's sub-batch; empty for a whole order
    QString partNumber;
    int quantity = 0;
    QString startTime;     // as the MES wrote them
    QString endTime;
    QString scheduledBy;   // the Source of the message that scheduled it
    QString received;      // when this station took it, UTC, ISO 8601

    bool sameOrder(const ScheduledOrder &other) const
    {
        return workOrder == other.workOrder && batch == other.batch;
    }
};

struct ScheduledOrdersLookup
{
    QVector<ScheduledOrder> orders;
    QString error;   // empty when they could be read
};
Q_DECLARE_METATYPE(ScheduledOrdersLookup)

class ScheduledOrders
{
public:
    explicit ScheduledOrders(const QSqlDatabase &db);

    // Adds the orders, replacing one of the same number and batch; all or none, in one transaction.
    bool schedule(const QVector<ScheduledOrder> &orders);
    // Removes the orders of these numbers and batches (the other fields are not looked at); one
    // transaction.
    bool unschedule(const QVector<ScheduledOrder> &orders);
    // Every order, by start time, then number.
    bool list(QVector<ScheduledOrder> *orders);

    QSqlError lastError() const { return error; }

private:
    bool removeEach(const QVector<ScheduledOrder> &orders);
    bool insertEach(const QVector<ScheduledOrder> &orders);
    bool inTransaction(const std::function<bool()> &work);

    QSqlDatabase db;
    QSqlError error;
};

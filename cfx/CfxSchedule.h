// The work orders the factory's MES schedules for a station, read from the IPC-CFX messages it
// sends (JSON envelopes, plain or gzip-compressed):
//   CFX.InformationSystem.ProductionScheduling.WorkOrdersScheduled    ScheduledWorkOrders: each
//       order's WorkOrderIdentifier (WorkOrderNumber, Batch), StartTime and EndTime as written,
//       and from its ReservedMaterials the part number (the first package's InternalPartNumber)
//       and the quantity (the Quantity of every package of that part number, added up)
//   CFX.InformationSystem.ProductionScheduling.WorkOrdersUnscheduled  ScheduledWorkOrderIdentifiers:
//       each order's WorkOrderIdentifier
// A message is for this station when its Target is the station's handle; any other message,
// or one addressed elsewhere, is not looked into further.
#pragma once

#include "records/ScheduledOrders.h"

#include <QByteArray>
#include <QString>
#include <QVector>

struct CfxScheduleMessage
{
    enum class Kind { Scheduled, Unscheduled, NotForThisStation };
    Kind kind = Kind::NotForThisStation;
    QString name;       // MessageName
    QString source;     // Source
    QString target;     // Target; empty when null
    QVector<ScheduledOrder> orders;   // Unscheduled: the number and batch of each
};

class CfxSchedule
{
public:
    static const char *scheduledName();
    static const char *unscheduledName();
    // The most a body may hold once uncompressed.
    static constexpr int largestBytes = 4 * 1024 * 1024;
    static constexpr int largestQuantity = 1000000;

    // Reads a message's body (gzipped: as the message's content encoding says, or as its first
    // bytes do); false with what is wrong in words when it is no such message.
    static bool read(const QByteArray &body, bool gzipped, const QString &handle, CfxScheduleMessage *message,
                     QString *problem);
};

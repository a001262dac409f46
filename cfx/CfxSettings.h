// Where the station's runs are published as IPC-CFX messages, from the tool's settings
// (QSettings of ToolSettings' organisation and application):
//   cfx/broker            the MES broker, amqp://host:port or amqps://host:port; empty (the
//                         default): nothing is published
//   cfx/address           the AMQP address (queue or topic) the messages go to ("/queue/cfx",
//                         RabbitMQ's form for a queue of that name)
//   cfx/handle            the station's CFX handle, the Source of every message
//                         ("Corvane.ledconfig.<host name>", the Vendor.Model.Serial form)
//   cfx/heartbeatSeconds  how often a CFX.Heartbeat is sent (60; 1 to 300)
//   cfx/credentials       a file with the broker login (see CfxCredentials); empty: anonymous
//   cfx/retryMaxSeconds   the longest wait between two tries to reach the broker (30; the
//                         waits double from 1 s up to it)
//   cfx/lane              the Lane of the work messages ("1")
//   cfx/listen            where the station takes the MES's requests, host:port
//                         ("127.0.0.1:5688"); empty (the default): it takes none
//   cfx/workOrdersAddress the AMQP address the MES schedules this station's work orders to
//                         (WorkOrdersScheduled and WorkOrdersUnscheduled addressed to cfx/handle);
//                         empty (the default): none are taken
// The production record's file (RecordSettings) holds the runs that wait for the broker.
#pragma once

#include <QString>

struct CfxSettings
{
    QString broker;
    QString address = QStringLiteral("/queue/cfx");
    QString handle;
    int heartbeatSeconds = 60;
    QString credentialsFile;
    int retryMaxSeconds = 30;
    QString lane = QStringLiteral("1");
    QString workOrdersAddress;
    QString recordFile;   // the station's record file, whose cfx_outbox is sent
    QString listen;

    bool enabled() const { return !broker.isEmpty(); }
    bool listening() const { return !listen.isEmpty(); }
    bool takesWorkOrders() const { return enabled() && !workOrdersAddress.isEmpty(); }

    static CfxSettings load();
    static QString defaultHandle();
};

// Takes the work orders the factory's MES schedules for this station: a receiver on the broker
// at cfx/workOrdersAddress (with the publisher's login and TLS), on a thread of its own where
// Proton's container runs its loop. WorkOrdersScheduled and WorkOrdersUnscheduled addressed to
// the station's handle are stored in (or removed from) the station's record file, and only once
// that is committed is the message accepted: a message taken when the tool is killed is given
// again by the broker. Other messages, and these addressed to another station, are accepted and
// ignored; a malformed one is rejected. Each is traced ("ledconfig.cfx").
//
// Nothing is done unless cfx/broker and cfx/workOrdersAddress are set.
#pragma once

#include "cfx/CfxSettings.h"

#include <QObject>
#include <QString>

#include <memory>
#include <thread>

class CfxWorkOrders : public QObject
{
    Q_OBJECT

public:
    struct Status
    {
        bool connected = false;   // a receiver on the address is open
        QString problem;          // the current problem in words; empty while all works
        bool lasting = false;     // the problem needs someone: a refused login or credentials file
        int stored = 0;           // messages for this station stored and accepted since start
        int ignored = 0;          // messages accepted and ignored
        int rejected = 0;         // malformed messages rejected
        int failedTries = 0;      // connections that failed since start
    };

    explicit CfxWorkOrders(const CfxSettings &settings, QObject *parent = nullptr);
    ~CfxWorkOrders() override;

    bool enabled() const { return settings.takesWorkOrders(); }
    // Starts the receiver when enabled.
    void start();
    // Ends the thread; a message not yet accepted is the broker's to give again.
    void stop();

    Status status() const;

Q_SIGNALS:
    // Orders were scheduled or unscheduled: the record's list has changed.
    void ordersChanged();
    void problemChanged(const QString &problem, bool lasting);

private:
    class Engine;
    const CfxSettings settings;
    std::shared_ptr<Engine> engine;
    std::thread thread;
};

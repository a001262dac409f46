// Sends what waits in the production record's cfx_outbox to the factory's MES broker as
// IPC-CFX messages over AMQP 1.0, on a thread of its own (Apache Qpid Proton's container runs
// its own loop there): nothing here ever waits on the broker on the caller's thread.
//
// Nothing lost, sent once: a run leaves the outbox only when the broker has accepted (settled)
// every message of it. The accepts are noted together, in one transaction at most a fraction of
// a second after the first (and when the connection ends or the loop stops), so that a run is
// never sent again whole. While the broker cannot be reached the runs stay in the outbox and the publisher tries
// again, waiting 1 s, then 2 s, 4 s ... up to cfx/retryMaxSeconds; each new connection sends
// what still waits. A message accepted by the broker just before the station lost its note of
// it (the tool killed between the broker's accept and the outbox's update) is sent once more,
// with the same UniqueID: the MES drops it as a duplicate.
//
// Besides the runs: the station's own messages (state changes and faults, see CfxStationState) as
// they are told, kept in memory until the broker accepts them and sent before the runs, and a
// CFX.Heartbeat every cfx/heartbeatSeconds while connected.
#pragma once

#include "cfx/CfxSettings.h"

struct CfxMessage;

#include <QObject>
#include <QString>

#include <memory>
#include <thread>

class CfxPublisher : public QObject
{
    Q_OBJECT

public:
    struct Status
    {
        bool connected = false;     // a sender to the address is open
        QString problem;            // the current problem in words; empty while all works
        bool lasting = false;       // the problem needs someone: a refused login or credentials
                                    // file, a message the broker refused
        int waiting = -1;           // runs in the outbox, counted from the moment this program
                                    // stored them; -1 before the file was read
        int outstanding = 0;        // messages not accepted yet: sent or queued
        qint64 accepted = 0;        // messages of runs the broker accepted since start
        int failedTries = 0;        // connections that failed since start
        quint64 served = 0;         // the last wake whose look into the outbox is counted here
    };

    explicit CfxPublisher(const CfxSettings &settings, QObject *parent = nullptr);
    // stop() with its default wait.
    ~CfxPublisher() override;

    void start();
    // Sends the station's messages told before (when connected), waiting at most timeoutMs for
    // them to be accepted, and ends the thread. The runs that wait stay in the outbox.
    void stop(int timeoutMs = 3000);
    // A message that is not a run's: sent before the runs, in the order told.
    void publish(const CfxMessage &message);
    // Look into the outbox now: runs another program stored in the file (the runs this program
    // stores are announced as they are stored).
    void wake();

    Status status() const;
    // Waits (on this thread, without an event loop) until no run waits and nothing is
    // outstanding (the station's own messages included): true. False when timeoutMs passed, or when a try to connect failed during the wait while
    // no connection is open (the broker is away, or refuses).
    bool waitUntilSent(int timeoutMs);

Q_SIGNALS:
    // The problem changed (empty: gone); lasting as in Status.
    void problemChanged(const QString &problem, bool lasting);

private:
    class Engine;
    const CfxSettings settings;
    std::shared_ptr<Engine> engine;
    std::thread thread;
    int newsListener = 0;
};

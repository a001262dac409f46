// Virtual time for the link: timers and scheduled events run in time order when a test
// or benchmark lets the clock run, so seconds of watch periods and exchange time limits
// pass in microseconds, deterministically.
#pragma once

#include "link/LinkClock.h"

#include <QList>
#include <QPointer>
#include <functional>
#include <map>

class VirtualTimer;

class VirtualClock : public LinkClock
{
public:
    VirtualClock() = default;
    ~VirtualClock() override;
    VirtualClock(const VirtualClock &) = delete;
    VirtualClock &operator=(const VirtualClock &) = delete;

    LinkTimer *createTimer(const QString &name, QObject *parent) override;

    qint64 now() const { return current; }
    // Runs action once the clock has moved delayMs on.
    void schedule(qint64 delayMs, std::function<void()> action);

    // Lets time run, event after event (Qt's pending events are processed in between),
    // until done() holds or limitMs of virtual time have passed. Returns done(). While work
    // handed to another thread awaits its answer (BackgroundWork), virtual time stands still
    // and real time passes, up to backgroundLimitMs in all.
    static constexpr int backgroundLimitMs = 60000;
    bool runUntil(const std::function<bool()> &done, qint64 limitMs = 60000);
    // Lets exactly ms of virtual time pass.
    void advance(qint64 ms);

    // The clock a test runs on, if it runs on one: waits in test helpers then let virtual
    // time pass instead of real time. Set while a VirtualClock::Use lives.
    static VirtualClock *inUse();
    class Use
    {
    public:
        explicit Use(VirtualClock &clock);
        ~Use();
        Use(const Use &) = delete;
        Use &operator=(const Use &) = delete;

    private:
        VirtualClock *previous;
    };

private:
    friend class VirtualTimer;
    void forget(VirtualTimer *timer);
    bool fireNextUntil(qint64 deadline);

    qint64 current = 0;
    quint64 sequence = 0;
    std::multimap<std::pair<qint64, quint64>, std::function<void()>> actions;
    QList<VirtualTimer *> timers;
};

class VirtualTimer : public LinkTimer
{
    Q_OBJECT

public:
    VirtualTimer(VirtualClock &clock, const QString &name, QObject *parent);
    ~VirtualTimer() override;

    void start(int intervalMs) override;
    void stop() override;
    bool isActive() const override { return active; }
    int interval() const override { return period; }

private:
    friend class VirtualClock;
    VirtualClock *clock;
    bool active = false;
    int period = 0;
    qint64 dueAt = 0;
    quint64 order = 0;   // ties are fired in the order the timers were started
};

/*
 * Keeps virtual time as a millisecond count and, when runUntil or advance lets it run, fires
 * scheduled actions and VirtualTimer timeouts in order of due time, breaking ties by one shared
 * sequence number. Timers register with the clock that creates them and unregister when destroyed.
 * The clock's destructor clears each timer's back-pointer, so a timer that outlives it no longer
 * calls into it. Use makes a clock the one in use for its lifetime and then restores the previous
 * one, so uses nest.
 */
#include "VirtualClock.h"

#include "base/BackgroundWork.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

namespace {
VirtualClock *clockInUse = nullptr;
}

VirtualClock *VirtualClock::inUse()
{
    return clockInUse;
}

VirtualClock::Use::Use(VirtualClock &clock)
    : previous(clockInUse)
{
    clockInUse = &clock;
}

VirtualClock::Use::~Use()
{
    clockInUse = previous;
}

VirtualClock::~VirtualClock()
{
    for (VirtualTimer *timer : qAsConst(timers))
        timer->clock = nullptr;
}

LinkTimer *VirtualClock::createTimer(const QString &name, QObject *parent)
{
    auto *timer = new VirtualTimer(*this, name, parent);
    timers.append(timer);
    return timer;
}

void VirtualClock::forget(VirtualTimer *timer)
{
    timers.removeAll(timer);
}

void VirtualClock::schedule(qint64 delayMs, std::function<void()> action)
{
    // Negative delays are clamped to zero, so the action is due now; the sequence number keeps
    // actions due at the same time in the order they were scheduled.
    actions.emplace(std::make_pair(current + qMax<qint64>(0, delayMs), ++sequence), std::move(action));
}

// Fires the earliest due action or timer, if it is due by deadline.
bool VirtualClock::fireNextUntil(qint64 deadline)
{
    VirtualTimer *nextTimer = nullptr;
    for (VirtualTimer *timer : qAsConst(timers)) {
        if (timer->active && (!nextTimer || std::make_pair(timer->dueAt, timer->order)
                                                < std::make_pair(nextTimer->dueAt, nextTimer->order)))
            nextTimer = timer;
    }
    // An action wins a tie with a timer: if both are due at 100, the action runs first.
    const bool actionFirst = !actions.empty()
                             && (!nextTimer || actions.begin()->first.first <= nextTimer->dueAt);
    // With nothing scheduled, due becomes deadline + 1, so the check below returns false.
    const qint64 due = actionFirst ? actions.begin()->first.first : nextTimer ? nextTimer->dueAt : deadline + 1;
    if (due > deadline)
        return false;
    current = due;
    if (actionFirst) {
        // The action is moved out and erased before it runs, so it can schedule further actions
        // without touching the entry being run.
        std::function<void()> action = std::move(actions.begin()->second);
        actions.erase(actions.begin());
        action();
    } else {
        // The timer is rearmed before it emits, so a slot that stops or restarts it has the last
        // word; qMax(1, ...) makes a zero-interval timer fire once per virtual millisecond instead
        // of endlessly at one instant.
        nextTimer->dueAt += qMax(1, nextTimer->period);
        nextTimer->order = ++sequence;
        emit nextTimer->timeout();
    }
    return true;
}

bool VirtualClock::runUntil(const std::function<bool()> &done, qint64 limitMs)
{
    const qint64 deadline = current + limitMs;
    QDeadlineTimer realLimit(backgroundLimitMs);
    for (;;) {
        QCoreApplication::processEvents();
        if (done())
            return true;
        // An answer from another thread is on its way: virtual time waits for it, as real
        // time would not jump while it comes.
        if (BackgroundWork::pending() > 0 && !realLimit.hasExpired()) {
            QThread::msleep(1);
            continue;
        }
        if (!fireNextUntil(deadline)) {
            // Nothing is due within the limit: time jumps to the deadline, and pending events get
            // one more pass before the final check.
            current = deadline;
            QCoreApplication::processEvents();
            return done();
        }
    }
}

void VirtualClock::advance(qint64 ms)
{
    // done never holds, so the clock runs through the full ms.
    runUntil([] { return false; }, ms);
}

VirtualTimer::VirtualTimer(VirtualClock &clock, const QString &name, QObject *parent)
    : LinkTimer(parent)
    , clock(&clock)
{
    setObjectName(name);
}

VirtualTimer::~VirtualTimer()
{
    if (clock)
        clock->forget(this);
}

void VirtualTimer::start(int intervalMs)
{
    active = true;
    period = intervalMs;
    if (clock) {
        // Without a clock, the timer is only marked active and never fires.
        dueAt = clock->now() + intervalMs;
        order = ++clock->sequence;
    }
}

void VirtualTimer::stop()
{
    active = false;
}

/*
 * Gives LinkTimer a guarded start and stop, and backs the system LinkClock with QtLinkTimer, which
 * wraps a QTimer it owns and relays that timer's timeout.
 */
#include "link/LinkClock.h"

#include <QTimer>

void LinkTimer::startIfIdle(int intervalMs)
{
    // A timer that is already running keeps its period and its countdown.
    if (!isActive())
        start(intervalMs);
}

void LinkTimer::stopIfActive()
{
    if (isActive())
        stop();
}

namespace {
class SystemClock : public LinkClock
{
public:
    // Each timer is parented to the given object, which deletes it.
    LinkTimer *createTimer(const QString &name, QObject *parent) override { return new QtLinkTimer(name, parent); }
};
}

LinkClock &LinkClock::system()
{
    // A function-local instance, built on first use, is shared by every caller.
    static SystemClock clock;
    return clock;
}

QtLinkTimer::QtLinkTimer(const QString &name, QObject *parent)
    : LinkTimer(parent)
    , timer(new QTimer(this))
{
    setObjectName(name);
    timer->setObjectName(name);
    connect(timer, &QTimer::timeout, this, &LinkTimer::timeout);
}

void QtLinkTimer::start(int intervalMs)
{
    timer->start(intervalMs);
}

void QtLinkTimer::stop()
{
    timer->stop();
}

bool QtLinkTimer::isActive() const
{
    return timer->isActive();
}

int QtLinkTimer::interval() const
{
    return timer->interval();
}

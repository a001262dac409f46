// Time as a seam for the link: repeating timers the session starts and stops. The tool uses
// Qt's timers; tests and benchmarks drive a virtual clock instead, so a 2 s watch period
// costs nothing.
#pragma once

#include <QObject>
#include <QString>

class QTimer;

// A repeating timer: start() with an interval, timeout() each period until stop().
class LinkTimer : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    virtual void start(int intervalMs) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
    virtual int interval() const = 0;

    // Starts the timer when it is not running; a running one keeps its phase.
    void startIfIdle(int intervalMs);
    // Stops the timer when it runs.
    void stopIfActive();

Q_SIGNALS:
    void timeout();
};

class LinkClock
{
public:
    virtual ~LinkClock() = default;
    // A new stopped timer with that object name, owned by parent.
    virtual LinkTimer *createTimer(const QString &name, QObject *parent) = 0;

    // Qt's own timers and the system clock.
    static LinkClock &system();
};

// A LinkTimer on a QTimer child of the same name, so the QTimer stays visible to the
// object tree (findChild) as any timer of a window is.
class QtLinkTimer : public LinkTimer
{
    Q_OBJECT

public:
    QtLinkTimer(const QString &name, QObject *parent);

    void start(int intervalMs) override;
    void stop() override;
    bool isActive() const override;
    int interval() const override;

private:
    QTimer *timer;
};

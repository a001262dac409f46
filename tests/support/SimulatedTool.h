// A programming tool with a driver on it, simulated in the test's own process on a virtual
// clock: the same start options, control lines, dump and frame lists as the virtual driver
// program on a pseudo-terminal, for tests that need no real serial port.
#pragma once

#include "SimulatedLink.h"
#include "VirtualClock.h"

#include <QMap>
#include <QString>
#include <QStringList>

class SimulatedTool
{
public:
    // Plugs the tool in with a driver set up by the virtual driver's start options
    // (e.g. {"--model", "4102", "--set", "outputCurrent", "900"}) and puts its clock in use.
    explicit SimulatedTool(const QStringList &options = {});
    SimulatedTool(const SimulatedTool &) = delete;
    SimulatedTool &operator=(const SimulatedTool &) = delete;

    VirtualClock &clock() { return virtualClock; }
    SimulatedLink &link() { return simulatedLink; }
    QString devicePath() const { return simulatedLink.portName(); }

    bool send(const QString &line) { return simulatedLink.send(line); }
    QMap<QString, QString> dump() const { return simulatedLink.dump(); }
    QStringList receivedFrames() const { return simulatedLink.receivedFrames(); }
    QList<SimulatedLink::Event> receivedEvents() const { return simulatedLink.receivedEvents(); }
    QStringList sentAnswers() const { return simulatedLink.sentAnswers(); }
    void clearFrames() { simulatedLink.clearFrames(); }
    bool waitForFrames(int count, int timeoutMs);

    // Pulls the tool out; plug() puts it back, under another name if one is given.
    void stop() { simulatedLink.unplug(); }
    void plug(const QString &portName = QString());

private:
    VirtualClock virtualClock;
    VirtualClock::Use use;
    SimulatedLink simulatedLink;
};

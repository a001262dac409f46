/*
 * Turns the virtual driver's start options into command lines for the simulated link, then plugs
 * it in.
 */
#include "support/SimulatedTool.h"

SimulatedTool::SimulatedTool(const QStringList &options)
    : use(virtualClock)
    , simulatedLink(virtualClock)
{
    QStringList line;
    // Sends the collected line, if any; a line the link refuses ends the test program at once.
    const auto apply = [&] {
        if (!line.isEmpty() && !simulatedLink.send(line.join(QLatin1Char(' '))))
            qFatal("bad simulated driver option: %s", qPrintable(line.join(QLatin1Char(' '))));
        line.clear();
    };
    for (const QString &option : options) {
        if (option.startsWith(QLatin1String("--"))) {
            apply();
            // "--set=a=b" splits on '=' into "set a b"; loose words after it join the same line,
            // e.g. {"--set", "outputCurrent", "900"} gives "set outputCurrent 900".
            line = option.mid(2).split(QLatin1Char('='));
        } else {
            line << option;
        }
    }
    apply();
    simulatedLink.plug();
}

bool SimulatedTool::waitForFrames(int count, int timeoutMs)
{
    // Advances virtual time until count frames have arrived or timeoutMs of it has passed.
    return virtualClock.runUntil([&] { return simulatedLink.receivedFrames().size() >= count; }, timeoutMs);
}

void SimulatedTool::plug(const QString &portName)
{
    // An empty name plugs the tool back in under the port name it already has.
    simulatedLink.plug(portName.isEmpty() ? simulatedLink.portName() : portName);
}

#include "SimulatedLink.h"

#include "DriverControl.h"
#include "VirtualClock.h"

#include <QSerialPort>
#include <cmath>

SimulatedLink::SimulatedLink(VirtualClock &clock, QObject *parent)
    : QObject(parent)
    , clock(clock)
{
}

qint64 SimulatedLink::lineTimeMs(int bytes)
{
    return qint64(std::ceil(bytes * lineMsPerByte));
}

void SimulatedLink::sendRequest(const QString &portName, int waitTimeout, const QByteArray &request)
{
    if (!plugged || portName != port) {
        const QString text = openFailureText(portName, QSerialPort::DeviceNotFoundError);
        clock.schedule(0, [this, text] { emit error(text); });
        return;
    }
    received.append({clock.now(), QString::fromLatin1(request.toHex())});
    const qint64 written = lineTimeMs(request.size());
    const QByteArray answer = simulated.answerTo(request);
    if (answer.isEmpty()) {
        clock.schedule(written + waitTimeout, [this] { emit timeout(readTimeoutText()); });
        return;
    }
    clock.schedule(written + lineTimeMs(answer.size()), [this, answer] {
        sent.append({clock.now(), QString::fromLatin1(answer.toHex())});
        emit response(answer);
    });
}

SerialPortEntry SimulatedLink::findTool()
{
    SerialPortEntry tool;
    if (!plugged)
        return tool;
    tool.portName = port;
    tool.manufacturer = QStringLiteral("FTDI");
    tool.vendorId = 0x0403;
    tool.productId = 0x6001;
    tool.serialNumber = QStringLiteral("VIRTUAL");
    return tool;
}

bool SimulatedLink::isPresent(const SerialPortEntry &tool)
{
    return plugged && tool.portName == port;
}

void SimulatedLink::plug(const QString &portName)
{
    port = portName;
    plugged = true;
}

void SimulatedLink::unplug()
{
    plugged = false;
}

bool SimulatedLink::send(const QString &line)
{
    return DriverControl::execute(simulated, line.split(QLatin1Char(' '), Qt::SkipEmptyParts)).ok;
}

QMap<QString, QString> SimulatedLink::dump() const
{
    QMap<QString, QString> values;
    for (const auto &value : simulated.dump())
        values.insert(value.first, value.second);
    return values;
}

QStringList SimulatedLink::receivedFrames() const
{
    QStringList frames;
    for (const Event &event : received)
        frames.append(event.hex);
    return frames;
}

QStringList SimulatedLink::sentAnswers() const
{
    QStringList answers;
    for (const Event &event : sent)
        answers.append(event.hex);
    return answers;
}

void SimulatedLink::clearFrames()
{
    received.clear();
    sent.clear();
}

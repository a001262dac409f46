/*
 * Acts as the driver transport on a VirtualClock: every outcome, whether a failure, an answer or a
 * timeout, is scheduled on the clock rather than delivered at once, so it happens only as the
 * clock advances. A request is recorded, reaches a SimulatedDriver after its line time, and the
 * answer is emitted after its own line time and recorded too. plug, unplug, takeDriverOff and the
 * text control commands of send change what later requests meet.
 */
#include "SimulatedLink.h"

#include "DriverControl.h"
#include "VirtualClock.h"

#include <QSerialPort>
#include <cmath>

SimulatedLink::SimulatedLink(VirtualClock &clock, QObject *parent)
    : DriverTransport(parent)
    , clock(clock)
{
}

// Rounded up, so that a fraction of a millisecond still takes a whole one.
qint64 SimulatedLink::lineTimeMs(int bytes)
{
    return qint64(std::ceil(bytes * lineMsPerByte));
}

void SimulatedLink::sendRequest(const QString &portName, int waitTimeout, const QByteArray &request)
{
    if (!plugged || portName != port || openError != 0) {
        // A wrong or unplugged port reports DeviceNotFoundError; the configured open error is used
        // only for the plugged port.
        const int code = plugged && portName == port ? openError : int(QSerialPort::DeviceNotFoundError);
        const QString text = openFailureText(portName, code);
        clock.schedule(0, [this, code, text] { emit failed(openFault(code), text); });
        return;
    }
    // A stalled write fails only after the full wait timeout, and the request is not recorded.
    if (writeStalled) {
        clock.schedule(waitTimeout, [this] { emit failed(Fault::WriteTimeout, writeTimeoutText()); });
        return;
    }
    received.append({clock.now(), QString::fromLatin1(request.toHex())});
    // The driver sees the request once its bytes are on the line, and answers what it is then.
    clock.schedule(lineTimeMs(request.size()), [this, request, waitTimeout] { answer(request, waitTimeout); });
}

void SimulatedLink::answer(const QByteArray &request, int waitTimeout)
{
    // While the driver is off, and for requests it leaves unanswered, the tool gets a read timeout
    // one wait timeout later.
    const QByteArray bytes = isDriverOn() ? simulated.answerTo(request) : QByteArray();
    if (bytes.isEmpty()) {
        clock.schedule(waitTimeout, [this] { emit failed(Fault::ReadTimeout, readTimeoutText()); });
        return;
    }
    const qint64 startedAt = clock.now();
    clock.schedule(lineTimeMs(bytes.size()), [this, bytes, startedAt, waitTimeout] {
        // Taken off while it answered: what reached the line before, once the line is quiet.
        if (offFrom > startedAt && offFrom <= clock.now()) {
            const QByteArray cut = bytes.left(int((offFrom - startedAt) / lineMsPerByte));
            const qint64 quietAt = qMax<qint64>(0, offFrom + waitTimeout - clock.now());
            clock.schedule(quietAt, [this, cut] {
                if (cut.isEmpty()) {
                    emit failed(Fault::ReadTimeout, readTimeoutText());
                    return;
                }
                sent.append({clock.now(), QString::fromLatin1(cut.toHex())});
                emit answered(cut);
            });
            return;
        }
        sent.append({clock.now(), QString::fromLatin1(bytes.toHex())});
        emit answered(bytes);
    });
}

void SimulatedLink::takeDriverOff(qint64 offMs)
{
    offFrom = clock.now();
    offUntil = offFrom + offMs;
}

bool SimulatedLink::isDriverOn() const
{
    // On when never taken off, before the off moment, or once the off period has ended.
    return offFrom < 0 || clock.now() < offFrom || clock.now() >= offUntil;
}

SerialPortEntry SimulatedLink::findTool()
{
    SerialPortEntry tool;
    // Unplugged, the entry stays default-constructed. Plugged, it carries the plugged port name
    // and fixed identification values.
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
    // Words are split on spaces with empty ones dropped. Only success comes back; the error text
    // of a failed command is lost.
    return DriverControl::execute(simulated, line.split(QLatin1Char(' '), Qt::SkipEmptyParts)).ok;
}

// The values go into a map, so they come out ordered by name rather than in
// SimulatedDriver::dump's order.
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

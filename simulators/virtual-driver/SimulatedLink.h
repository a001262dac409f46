// A simulated programming tool with a driver on it, in the test's own process: the
// transport and the tool locator of the driver session, running on a virtual clock. It
// takes the virtual driver's control lines, so tests read like those on the pseudo-terminal.
#pragma once

#include "SimulatedDriver.h"

#include "link/DriverTransport.h"
#include "link/ToolLocator.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QStringList>

class VirtualClock;

class SimulatedLink : public DriverTransport, public ToolLocator
{
    Q_OBJECT

public:
    struct Event
    {
        qint64 milliseconds;   // virtual time
        QString hex;           // the frame's bytes in lower-case hexadecimal
    };

    static constexpr double lineMsPerByte = 10.0 * 1000.0 / 1200.0;   // 8N1 at 1200 baud

    explicit SimulatedLink(VirtualClock &clock, QObject *parent = nullptr);

    // DriverTransport: the answer comes after the bytes' time on the line; no answer is a
    // read timeout after the time limit; an unplugged tool cannot be opened.
    void sendRequest(const QString &portName, int waitTimeout, const QByteArray &request) override;

    // ToolLocator: the tool is there while plugged.
    SerialPortEntry findTool() override;
    bool isPresent(const SerialPortEntry &tool) override;

    void plug(const QString &portName = QStringLiteral("/dev/ttySIM0"));
    void unplug();
    bool isPlugged() const { return plugged; }
    // A stalled line takes no bytes: every request ends in a write timeout.
    void setWriteStalled(bool stalled) { writeStalled = stalled; }
    // A port that is there but cannot be opened, with QSerialPort's error code (0: opens).
    void setOpenError(int code) { openError = code; }
    QString portName() const { return port; }

    // The operator takes the driver off now and puts the next one on offMs later: an answer on
    // the line arrives cut where it was, and nothing is answered while the tool is empty.
    void takeDriverOff(qint64 offMs);
    bool isDriverOn() const;

    SimulatedDriver &driver() { return simulated; }
    // One control line of the virtual driver ("model 4103", "refuse all", "silent on", ...).
    bool send(const QString &line);
    // The stored parameter set as name -> value, as the virtual driver's dump prints it.
    QMap<QString, QString> dump() const;

    QStringList receivedFrames() const;
    QList<Event> receivedEvents() const { return received; }
    QStringList sentAnswers() const;
    void clearFrames();

private:
    static qint64 lineTimeMs(int bytes);
    void answer(const QByteArray &request, int waitTimeout);

    VirtualClock &clock;
    SimulatedDriver simulated;
    QString port;
    bool plugged = false;
    bool writeStalled = false;
    int openError = 0;
    qint64 offFrom = -1;
    qint64 offUntil = -1;
    QList<Event> received;
    QList<Event> sent;
};

#include "link/MasterThread.h"

#include "base/ToolSettings.h"
#include "link/DriverAnswer.h"

#include <QMutexLocker>
#include <QSerialPort>

MasterThread::MasterThread(QObject *parent)
    : QThread(parent)
    , quietRule(ToolSettings::waitForQuiet())
{
}

void MasterThread::setWaitForQuiet(bool wait)
{
    const QMutexLocker locker(&guard);
    quietRule = wait;
}

MasterThread::~MasterThread()
{
    {
        const QMutexLocker locker(&guard);
        stopRequested = true;
        wakeUp.wakeOne();
    }
    wait();
}

void MasterThread::sendRequest(const QString &portName, int waitTimeout, const QByteArray &request)
{
    const QMutexLocker locker(&guard);
    this->portName = portName;
    timeoutMs = waitTimeout;
    pendingFrame = request;
    requestPending = true;
    if (workerActive) {
        wakeUp.wakeOne();
        return;
    }
    // The worker ended after an open failure, or never ran. It no longer touches guard
    // once it has cleared workerActive, so waiting for it here is brief and cannot deadlock.
    wait();
    workerActive = true;
    start();
}

void MasterThread::run()
{
    Exchange exchange;
    {
        const QMutexLocker locker(&guard);
        exchange = takeRequestLocked();
    }
    QSerialPort serial;
    for (;;) {
        if (performExchange(serial, exchange) == Outcome::OpenFailed) {
            if (!takeRequestAfterOpenFailure(exchange))
                return;
            continue;
        }
        if (!waitForNextRequest(exchange))
            return;
    }
}

MasterThread::Exchange MasterThread::takeRequestLocked()
{
    requestPending = false;
    return Exchange{portName, pendingFrame, timeoutMs, quietRule};
}

MasterThread::Outcome MasterThread::performExchange(QSerialPort &serial, const Exchange &exchange)
{
    if (!openPort(serial, exchange)) {
        QString failedName;
        {
            const QMutexLocker locker(&guard);
            failedName = portName;
        }
        const int code = static_cast<int>(serial.error());
        const QString text = DriverTransport::openFailureText(failedName, code);
        emit error(text);
        emit faulted(DriverTransport::openFault(code), text);
        return Outcome::OpenFailed;
    }
    exchangeOnOpenPort(serial, exchange);
    // Between exchanges the port, and its lock, are free: a tool pulled out and plugged back
    // in under the same name is opened afresh, and nothing waits on a port nobody uses.
    serial.close();
    return Outcome::Done;
}

void MasterThread::exchangeOnOpenPort(QSerialPort &serial, const Exchange &exchange)
{
    serial.write(exchange.request);
    if (!serial.waitForBytesWritten(exchange.timeoutMs)) {
        const QString text = DriverTransport::writeTimeoutText();
        emit timeout(text);
        emit faulted(DriverTransport::Fault::WriteTimeout, text);
        return;
    }
    if (!serial.waitForReadyRead(exchange.timeoutMs)) {
        const QString text = DriverTransport::readTimeoutText();
        emit timeout(text);
        emit faulted(DriverTransport::Fault::ReadTimeout, text);
        return;
    }
    emit response(collectAnswer(serial, exchange));
    serial.clear();
}

bool MasterThread::openPort(QSerialPort &serial, const Exchange &exchange)
{
    serial.close();
    serial.setPortName(exchange.portName);
    serial.setBaudRate(QSerialPort::Baud1200);
    serial.setDataBits(QSerialPort::Data8);
    serial.setParity(QSerialPort::NoParity);
    serial.setStopBits(QSerialPort::OneStop);
    serial.setFlowControl(QSerialPort::NoFlowControl);
    if (!serial.open(QIODevice::ReadWrite))
        return false;
    // Whatever the driver sent after the previous exchange was given up is not part of
    // this answer: a freshly opened port starts with empty buffers.
    serial.clear();
    return true;
}

// Reads until the bytes form one whole answer, or else until the line has stayed quiet for
// one whole time limit (bursts, trailing bytes, garbled or unknown answers).
QByteArray MasterThread::collectAnswer(QSerialPort &serial, const Exchange &exchange)
{
    QByteArray answer = serial.readAll();
    while (!(!exchange.waitForQuiet && DriverAnswer::isWholeFrame(answer)) && serial.waitForReadyRead(exchange.timeoutMs))
        answer += serial.readAll();
    return answer;
}

bool MasterThread::waitForNextRequest(Exchange &exchange)
{
    const QMutexLocker locker(&guard);
    while (!requestPending && !stopRequested)
        wakeUp.wait(&guard);
    if (stopRequested)
        return false;
    exchange = takeRequestLocked();
    return true;
}

// After an open failure the thread ends, unless a request was handed over meanwhile.
bool MasterThread::takeRequestAfterOpenFailure(Exchange &exchange)
{
    const QMutexLocker locker(&guard);
    if (requestPending && !stopRequested) {
        exchange = takeRequestLocked();
        return true;
    }
    workerActive = false;
    return false;
}

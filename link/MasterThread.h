// Serial transaction thread: one request/response exchange with the driver at a time, off the GUI thread.
#pragma once

#include "link/DriverTransport.h"

#include <QByteArray>
#include <QMutex>
#include <QString>
#include <QThread>
#include <QWaitCondition>

class QSerialPort;

class MasterThread : public QThread
{
    Q_OBJECT

public:
    explicit MasterThread(QObject *parent = nullptr);
    ~MasterThread() override;

    // Hands over the next exchange and returns at once; its outcome arrives later as
    // exactly one of response, error or timeout.
    void sendRequest(const QString &portName, int waitTimeout, const QByteArray &request);

    // Off (the default): an answer ends as soon as the bytes received form one whole answer
    // frame; anything else still ends when the line has been quiet for the time limit. On:
    // every answer ends only on the quiet line. Starts from the link/waitForQuiet setting.
    void setWaitForQuiet(bool wait);

Q_SIGNALS:
    void response(const QByteArray &s);
    void error(const QString &s);
    void timeout(const QString &s);
    // Emitted with error and timeout: the kind of failure, so no one parses the text.
    void faulted(DriverTransport::Fault fault, const QString &s);

private:
    // The worker's own copy of one exchange, taken under guard.
    struct Exchange
    {
        QString portName;
        QByteArray request;
        int timeoutMs = 0;
        bool waitForQuiet = false;
    };

    enum class Outcome { Done, OpenFailed };

    void run() override;
    Exchange takeRequestLocked();
    Outcome performExchange(QSerialPort &serial, const Exchange &exchange);
    void exchangeOnOpenPort(QSerialPort &serial, const Exchange &exchange);
    bool openPort(QSerialPort &serial, const Exchange &exchange);
    QByteArray collectAnswer(QSerialPort &serial, const Exchange &exchange);
    bool waitForNextRequest(Exchange &exchange);
    bool takeRequestAfterOpenFailure(Exchange &exchange);

    QString portName;
    QByteArray pendingFrame;
    int timeoutMs = 0;
    QMutex guard;
    QWaitCondition wakeUp;
    bool stopRequested = false;
    bool quietRule = false;
    // A request handed over that the worker has not taken yet (it may arrive mid-exchange).
    bool requestPending = false;
    // The worker is started and has not yet decided to end; when false, a request restarts it.
    bool workerActive = false;
};

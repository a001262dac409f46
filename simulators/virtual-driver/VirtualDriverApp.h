// The virtual driver program: the pseudo-terminal, the simulated driver and the control lines.
#pragma once

#include "DriverControl.h"
#include "OutputSchedule.h"
#include "PseudoTerminal.h"
#include "RequestAssembler.h"
#include "SimulatedDriver.h"

#include <QElapsedTimer>
#include <QObject>
#include <QStringList>
#include <QTimer>

class QSocketNotifier;

class VirtualDriverApp : public QObject
{
    Q_OBJECT

public:
    explicit VirtualDriverApp(QObject *parent = nullptr);
    ~VirtualDriverApp() override;

    // Applies start options, the control commands written as "--model 4101 --refuse all";
    // false with a reason when one is wrong.
    bool applyOptions(const QStringList &arguments, QString *error);
    // Opens the device, prints its path as the first line and starts answering.
    bool start(QString *error);

    struct Reply
    {
        bool ok = true;
        QString error;
        QStringList lines;   // printed before the OK line (dump)
        bool quit = false;
    };
    // Runs one control command given as its words.
    Reply execute(const QStringList &words);

private slots:
    void readFromTool();
    void readControlInput();
    void handleDueRequests();
    void sendDueOutput();
    void putFreshDriverOn();
    void terminate();

private:
    struct PendingRequest
    {
        double dueMs;
        RequestAssembler::Frame frame;
    };

    void handleRequest(const RequestAssembler::Frame &frame);
    void scheduleRequestTimer();
    void runControlLine(const QString &line);
    void pauseToolNotifier();
    bool installTerminationHandler();
    void printLine(const QString &line);
    void printEvent(const QString &kind, const QString &detail);
    double nowMs() const;

    static Reply fromControl(const DriverControl::Reply &control);
    Reply setPaced(const QStringList &words);
    Reply setSplit(const QStringList &words);
    Reply setSeries(const QStringList &words);
    Reply swap(const QStringList &words);
    Reply dump();
    void takeDriverOff(int swapMs);

    PseudoTerminal m_terminal;
    RequestAssembler m_assembler;
    SimulatedDriver m_driver;
    SimulatedDriver m_startUpDriver;   // as the start options made it: what a swap puts on
    OutputSchedule m_output;
    OutputSchedule::Shape m_shape;
    QList<PendingRequest> m_pendingRequests;
    QElapsedTimer m_clock;
    QTimer m_requestTimer;
    QTimer m_outputTimer;
    QTimer m_seriesTimer;   // takes the driver off once a series period
    QTimer m_putOnTimer;    // puts the next driver on once the swap is over
    int m_seriesSwapMs = 0;
    QSocketNotifier *m_toolNotifier = nullptr;
    QSocketNotifier *m_controlNotifier = nullptr;
    QSocketNotifier *m_signalNotifier = nullptr;
    QByteArray m_controlBuffer;
    QString m_lastLineSettings;
};

// Drives the real main window through read, program and batch runs and times each against the line.
#pragma once

#include "DriverProcess.h"
#include "LineFloor.h"

#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <functional>

class MainWindow;
class QProgressDialog;
class programView;

class LinkTimingBench
{
public:
    struct RunResult
    {
        QString kind;                  // "read" or "program"
        int number = 0;
        bool completed = false;        // all twelve read steps, or the batch state succeeded
        bool expectedCommands = false; // the driver saw exactly the commands of such a run
        double measuredMs = 0;         // from the action's trigger to the end of the run
        QList<LineFloor::Exchange> exchanges;
    };

    // One driver of a batch, on the bench clock from the first trigger.
    struct DriverTiming
    {
        double runStartMs = -1;   // the batch view went to programming it
        double runEndMs = -1;     // and to succeeded or failed
        double putOnMs = -1;      // the next driver went on: taken off at the run's end, put on a swap later
    };

    struct BatchResult
    {
        int drivers = 0;
        int succeeded = 0;
        int failed = 0;
        int swapMs = 0;                // the operator's swap: driver off, the next one on
        double measuredMs = 0;         // from the first trigger to the end of the last driver's run
        QList<double> finishedAtMs;    // each driver's end, from the first trigger
        QList<DriverTiming> timings;
        int watchPeriodMs = 0;         // the link watch's period while the batch waited for a driver
        QList<LineFloor::Exchange> exchanges;
    };

    LinkTimingBench(MainWindow &window, DriverProcess &driver);

    // The window reads the driver by itself once it has found the tool.
    bool waitForStartupRead(int timeoutMs);
    // The settings the program runs will write, as the panels hold them.
    QString panelSummary() const;
    bool panelsMatchBenchSettings() const;

    RunResult timeRead(int number);
    RunResult timeProgram(int number);
    // Batch programming: the view stays open; as soon as it shows a driver's result the
    // operator takes the driver off and puts the next one on swapMs later (the virtual
    // driver's swap).
    BatchResult timeBatch(int drivers, int swapMs);

private:
    double nowMs() const;
    // Runs the event loop until done() holds, looked at each time the loop has handled its
    // events; returns the bench clock time at which it held, or -1 after timeoutMs.
    double runUntil(const std::function<bool()> &done, int timeoutMs);
    // Waits until the link watch has had an answer handled, so no exchange is outstanding
    // and the watch timer is far from its next poll when a run is triggered.
    bool waitForWatchAnswer();
    bool waitForReadEnd(double *endMs, int timeoutMs);
    // Lets the driver's last event lines arrive, then takes the run's exchanges.
    QList<LineFloor::Exchange> takeExchanges();
    void closeBatchView();
    void triggerAction(const char *objectName);

    MainWindow &m_window;
    DriverProcess &m_driver;
    QProgressDialog *m_progress = nullptr;
    programView *m_batchView = nullptr;
    QElapsedTimer m_clock;
};

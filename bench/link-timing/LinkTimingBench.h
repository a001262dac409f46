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

    struct BatchResult
    {
        int drivers = 0;
        int succeeded = 0;
        int failed = 0;
        double measuredMs = 0;         // from the first trigger to the end of the last driver's run
        QList<double> finishedAtMs;    // each driver's end, from the first trigger
        int watchPeriodMs = 0;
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
    // Batch programming: the view stays open; after each driver the driver is "removed"
    // (silent on) and, as soon as the view waits, the next one is "plugged in" (silent off).
    BatchResult timeBatch(int drivers);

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

// One measured run: N virtual drivers, each a 1200 baud line with a fresh driver put on after
// each one, programmed by one ledconfig-cli batch with a head for each or by a batch process
// each; every unit's ending as it arrives, and the batches' CPU time and peak memory.
#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

struct RunPlan
{
    QString cliProgram;
    QString driverProgram;
    QString profilePath;
    int heads = 1;
    bool separateProcesses = false;   // a batch process for each head instead of one for all
    int seconds = 60;
    double seriesSeconds = 4.0;       // a fresh driver put on every this many seconds
    int swapMs = 500;                 // the tool empty that long in each swap
    int pullOutHead = 0;              // 1 and up: that head's virtual driver is killed in the run after a third
    bool tellUnits = false;           // each unit's ending on standard error as it arrives
};

struct UnitEnding
{
    int head;        // 1 and up
    bool passed;
    qint64 atMs;     // since the batch started
};

struct RunFigures
{
    QString problem;            // empty when the run went as planned
    QList<UnitEnding> units;    // those that ended before the batch was stopped
    double measuredSeconds = 0; // the span the CPU time was taken over
    double cpuSeconds = 0;      // every batch process's together
    double peakResidentMiB = 0; // every batch process's together
    qint64 pullOutMs = -1;

    int passed(int head = 0) const;   // 0: of every head
    int failed(int head = 0) const;
    // Drivers an hour of one head from the spacing of its passed units ending in [fromMs, toMs),
    // its first unit left out: free of the rounding a count over a short span has. -1 with
    // fewer than two of them.
    double headPacePerHour(int head, qint64 fromMs, qint64 toMs) const;
};

RunFigures runHeads(const RunPlan &plan);

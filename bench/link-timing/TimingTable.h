// Prints the benchmark's figures: each run against its line floor, and the batch throughput.
#pragma once

#include "LinkTimingBench.h"

#include <QList>
#include <QString>
#include <cstdio>

// The figures of one completion rule, for the comparison at the end.
struct ModeSummary
{
    QString name;
    bool complete = false;
    QList<LinkTimingBench::RunResult> runs;
    LinkTimingBench::BatchResult batch;
};

class TimingTable
{
public:
    explicit TimingTable(std::FILE *out);

    // Starts a mode's tables; its floors count the quiet period only on the quiet line.
    void printHeader(int modelCode, const QString &settings, const QString &mode, bool quietRule);
    // Each mode's mean run against the wire floor and the quiet-rule floor, and batch throughput.
    void printModes(const QList<ModeSummary> &modes);
    void printRuns(const QList<LinkTimingBench::RunResult> &runs);
    void printBatch(const LinkTimingBench::BatchResult &batch);
    // Every exchange on the driver's clock: where the line time and the turnarounds went.
    void printExchanges(const QString &title, const QList<LineFloor::Exchange> &exchanges);

    // A driver after the first: its run, the operator's swap before it, and how long it was on
    // the tool before its run began; cycle: from the previous driver's end to its own.
    struct DriverFigures
    {
        double runMs = 0;
        double swapMs = 0;
        double noticedMs = 0;
        double cycleMs = 0;
    };
    static QList<DriverFigures> driverFigures(const LinkTimingBench::BatchResult &batch);
    double ratio(const LinkTimingBench::RunResult &run) const;

private:
    void printRun(const LinkTimingBench::RunResult &run);
    void printMean(const QString &kind, const QList<LinkTimingBench::RunResult> &runs);
    // The floor of the first answered model query: the least time a driver put on waits to be noticed.
    double answeredQueryMs(const QList<LineFloor::Exchange> &exchanges) const;
    void line(const QString &text);

    std::FILE *m_out;
    bool m_quietRule = true;
};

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

    struct BatchFloor
    {
        double programMs = 0;        // one program run
        double queryMs = 0;          // one answered model-code query
        double betweenDriversMs = 0; // one driver to the next
        double totalMs = 0;          // the whole batch
    };
    // Floor of the batch: every program run, and between two drivers the link-watch period
    // (the next poll after a run's end) plus the answered model-code query.
    BatchFloor batchFloor(const LinkTimingBench::BatchResult &batch) const;
    // Driver clock: from the end of each program run (its last answer plus the quiet period) to
    // the link watch's answered model-code query that starts the next driver's run.
    QList<double> watchDelaysMs(const LinkTimingBench::BatchResult &batch) const;
    double ratio(const LinkTimingBench::RunResult &run) const;

private:
    void printRun(const LinkTimingBench::RunResult &run);
    void printMean(const QString &kind, const QList<LinkTimingBench::RunResult> &runs);
    void line(const QString &text);

    std::FILE *m_out;
    bool m_quietRule = true;
};

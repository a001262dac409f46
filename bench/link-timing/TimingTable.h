// Prints the benchmark's figures: each run against its line floor, and the batch throughput.
#pragma once

#include "LinkTimingBench.h"

#include <QList>
#include <QString>
#include <cstdio>

class TimingTable
{
public:
    explicit TimingTable(std::FILE *out);

    void printHeader(int modelCode, const QString &settings);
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
    static BatchFloor batchFloor(const LinkTimingBench::BatchResult &batch);
    // Driver clock: from the end of each program run (its last answer plus the quiet period) to
    // the link watch's answered model-code query that starts the next driver's run.
    static QList<double> watchDelaysMs(const LinkTimingBench::BatchResult &batch);
    static double ratio(const LinkTimingBench::RunResult &run);

private:
    void printRun(const LinkTimingBench::RunResult &run);
    void printMean(const QString &kind, const QList<LinkTimingBench::RunResult> &runs);
    void line(const QString &text);

    std::FILE *m_out;
};

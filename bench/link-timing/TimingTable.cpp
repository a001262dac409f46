#include "TimingTable.h"

#include <algorithm>

namespace {
int lineBytes(const QList<LineFloor::Exchange> &exchanges)
{
    int bytes = 0;
    for (const LineFloor::Exchange &exchange : exchanges)
        bytes += exchange.requestBytes + exchange.answerBytes;
    return bytes;
}

double mean(const QList<double> &values)
{
    if (values.isEmpty())
        return 0;
    double sum = 0;
    for (double value : values)
        sum += value;
    return sum / values.size();
}

double maximum(const QList<double> &values)
{
    return values.isEmpty() ? 0 : *std::max_element(values.begin(), values.end());
}

QString number(double value, int decimals, int width)
{
    return QStringLiteral("%1").arg(value, width, 'f', decimals);
}

const QString kRunColumns = QStringLiteral(
    "%1 %2 %3 %4 %5 %6 %7 %8  %9");
}

TimingTable::TimingTable(std::FILE *out)
    : m_out(out)
{
}

void TimingTable::line(const QString &text)
{
    const QByteArray bytes = text.toLocal8Bit() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), m_out);
    std::fflush(m_out);
}

void TimingTable::printHeader(int modelCode, const QString &settings, const QString &mode, bool quietRule)
{
    m_quietRule = quietRule;
    line(QStringLiteral("Link timing: the real main window against the virtual driver paced at 1200 baud; answers "
                        "end on the %1")
             .arg(mode));
    line(QStringLiteral("Driver model %1; program runs write: %2").arg(modelCode).arg(settings));
    line(QStringLiteral("Floor of one exchange: (request + answer bytes) x %1 ms (10 bits at 1200 baud)%2")
             .arg(LineFloor::byteMs, 0, 'f', 2)
             .arg(m_quietRule ? QStringLiteral(" + %1 ms quiet period").arg(LineFloor::quietMs, 0, 'f', 0) : QString()));
    line(QStringLiteral("Measured: from the action's trigger to the end of the run (progress dialog closed / batch "
                        "state succeeded)"));
    line(QString());
}

void TimingTable::printModes(const QList<ModeSummary> &modes)
{
    line(QStringLiteral("Summary (means; wire floor = request and answer bytes at 1200 baud, 10 bits a byte; quiet "
                        "floor = wire floor + 400 ms an exchange)"));
    line(QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8")
             .arg(QStringLiteral("mode"), -32)
             .arg(QStringLiteral("read s"), 7)
             .arg(QStringLiteral("x wire"), 7)
             .arg(QStringLiteral("x quiet"), 8)
             .arg(QStringLiteral("program s"), 10)
             .arg(QStringLiteral("x wire"), 7)
             .arg(QStringLiteral("x quiet"), 8)
             .arg(QStringLiteral("batch drivers/hour"), 19));
    for (const ModeSummary &mode : modes) {
        QStringList cells;
        for (const QString &kind : {QStringLiteral("read"), QStringLiteral("program")}) {
            QList<double> measured, wire, quiet;
            for (const LinkTimingBench::RunResult &run : mode.runs) {
                if (run.kind != kind)
                    continue;
                measured << run.measuredMs;
                wire << LineFloor::wireMs(run.exchanges);
                quiet << LineFloor::floorMs(run.exchanges, m_quietRule);
            }
            cells << number(mean(measured) / 1000, 2, kind == QLatin1String("read") ? 7 : 10)
                  << number(mean(measured) / mean(wire), 2, 7) << number(mean(measured) / mean(quiet), 2, 8);
        }
        QList<double> periods;
        for (int index = 1; index < mode.batch.finishedAtMs.size(); ++index)
            periods.append(mode.batch.finishedAtMs.at(index) - mode.batch.finishedAtMs.at(index - 1));
        const double perHour = periods.isEmpty() ? 0 : 3600000.0 / mean(periods);
        line(QStringLiteral("%1 %2 %3").arg(mode.name, -32).arg(cells.join(QLatin1Char(' '))).arg(number(perHour, 0, 19)));
    }
}

double TimingTable::ratio(const LinkTimingBench::RunResult &run) const
{
    const double floor = LineFloor::floorMs(run.exchanges, m_quietRule);
    return floor > 0 && run.measuredMs >= 0 ? run.measuredMs / floor : 0;
}

void TimingTable::printRuns(const QList<LinkTimingBench::RunResult> &runs)
{
    line(kRunColumns.arg(QStringLiteral("run"), -12)
             .arg(QStringLiteral("exch"), 5)
             .arg(QStringLiteral("bytes"), 6)
             .arg(QStringLiteral("measured ms"), 12)
             .arg(QStringLiteral("floor ms"), 9)
             .arg(QStringLiteral("ratio"), 6)
             .arg(QStringLiteral("extra ms/exch"), 14)
             .arg(QStringLiteral("idle beyond quiet ms mean/max"), 30)
             .arg(QStringLiteral("check")));
    QStringList kinds;
    for (const LinkTimingBench::RunResult &run : runs) {
        if (!kinds.contains(run.kind))
            kinds.append(run.kind);
    }
    for (const QString &kind : qAsConst(kinds)) {
        QList<LinkTimingBench::RunResult> ofKind;
        for (const LinkTimingBench::RunResult &run : runs) {
            if (run.kind == kind) {
                printRun(run);
                ofKind.append(run);
            }
        }
        printMean(kind, ofKind);
    }
    line(QString());
}

void TimingTable::printRun(const LinkTimingBench::RunResult &run)
{
    const double floor = LineFloor::floorMs(run.exchanges, m_quietRule);
    const int exchanges = run.exchanges.size();
    const QList<double> idle = LineFloor::turnaroundExtrasMs(run.exchanges);
    QString check = run.completed ? QStringLiteral("complete") : QStringLiteral("NOT COMPLETE");
    check += run.expectedCommands ? QStringLiteral(", commands as expected") : QStringLiteral(", UNEXPECTED COMMANDS");
    line(kRunColumns.arg(QStringLiteral("%1 %2").arg(run.kind).arg(run.number), -12)
             .arg(exchanges, 5)
             .arg(lineBytes(run.exchanges), 6)
             .arg(number(run.measuredMs, 1, 12))
             .arg(number(floor, 1, 9))
             .arg(number(ratio(run), 3, 6))
             .arg(number(exchanges > 0 ? (run.measuredMs - floor) / exchanges : 0, 1, 14))
             .arg(QStringLiteral("%1 / %2").arg(mean(idle), 0, 'f', 1).arg(maximum(idle), 0, 'f', 1), 30)
             .arg(check));
}

void TimingTable::printMean(const QString &kind, const QList<LinkTimingBench::RunResult> &runs)
{
    QList<double> measured;
    QList<double> floors;
    QList<double> ratios;
    for (const LinkTimingBench::RunResult &run : runs) {
        measured.append(run.measuredMs);
        floors.append(LineFloor::floorMs(run.exchanges, m_quietRule));
        ratios.append(ratio(run));
    }
    line(QStringLiteral("%1 mean %2 %3 %4   (ratio max %5)")
             .arg(kind, -7)
             .arg(number(mean(measured), 1, 25))
             .arg(number(mean(floors), 1, 9))
             .arg(number(mean(ratios), 3, 6))
             .arg(maximum(ratios), 0, 'f', 3));
}

TimingTable::BatchFloor TimingTable::batchFloor(const LinkTimingBench::BatchResult &batch) const
{
    double programsMs = 0;
    BatchFloor floor;
    for (const LineFloor::Exchange &exchange : batch.exchanges) {
        if (exchange.command != 0x01)
            programsMs += LineFloor::floorMs(exchange, m_quietRule);
        else if (exchange.answered() && floor.queryMs == 0)
            floor.queryMs = LineFloor::floorMs(exchange, m_quietRule);
    }
    const int done = batch.succeeded + batch.failed;
    floor.programMs = done > 0 ? programsMs / done : 0;
    floor.betweenDriversMs = floor.programMs + batch.watchPeriodMs + floor.queryMs;
    floor.totalMs = programsMs + qMax(0, done - 1) * (batch.watchPeriodMs + floor.queryMs);
    return floor;
}

void TimingTable::printBatch(const LinkTimingBench::BatchResult &batch)
{
    const int done = batch.succeeded + batch.failed;
    line(QStringLiteral("Batch programming: %1 drivers, each plugged in as soon as the view shows the waiting state")
             .arg(batch.drivers));
    if (done == 0 || batch.measuredMs <= 0) {
        line(QStringLiteral("  NOT COMPLETE: no driver was programmed"));
        return;
    }
    const BatchFloor floor = batchFloor(batch);
    QList<double> periods;
    for (int index = 1; index < batch.finishedAtMs.size(); ++index)
        periods.append(batch.finishedAtMs.at(index) - batch.finishedAtMs.at(index - 1));
    line(QStringLiteral("  %1 %2 %3")
             .arg(QString(), -24)
             .arg(QStringLiteral("time s"), 9)
             .arg(QStringLiteral("drivers/hour"), 13));
    line(QStringLiteral("  %1 %2 %3")
             .arg(QStringLiteral("measured"), -24)
             .arg(number(batch.measuredMs / 1000, 2, 9))
             .arg(number(done * 3600000.0 / batch.measuredMs, 0, 13)));
    line(QStringLiteral("  %1 %2 %3")
             .arg(QStringLiteral("floor (best possible)"), -24)
             .arg(number(floor.totalMs / 1000, 2, 9))
             .arg(number(done * 3600000.0 / floor.totalMs, 0, 13)));
    line(QStringLiteral("  ratio measured/floor %1").arg(batch.measuredMs / floor.totalMs, 0, 'f', 3));
    if (!periods.isEmpty()) {
        line(QStringLiteral("  one driver to the next (steady state): measured %1 s -> %2 drivers/hour; floor %3 s -> "
                            "%4 drivers/hour")
                 .arg(mean(periods) / 1000, 0, 'f', 2)
                 .arg(3600000.0 / mean(periods), 0, 'f', 0)
                 .arg(floor.betweenDriversMs / 1000, 0, 'f', 2)
                 .arg(3600000.0 / floor.betweenDriversMs, 0, 'f', 0));
    }
    line(QStringLiteral("  floor per driver after the first: program run %1 ms + link-watch period %2 ms (the next "
                        "poll after a run's end) + answered model-code query %3 ms")
             .arg(floor.programMs, 0, 'f', 1)
             .arg(batch.watchPeriodMs)
             .arg(floor.queryMs, 0, 'f', 1));
    const QList<double> delays = watchDelaysMs(batch);
    if (!delays.isEmpty())
        line(QStringLiteral("  next poll after a run's end came after %1 ms on average (%2 to %3); Qt's coarse timers "
                            "may fire up to 5% early or late, so the ratio can fall a little below 1")
                 .arg(mean(delays), 0, 'f', 0)
                 .arg(*std::min_element(delays.begin(), delays.end()), 0, 'f', 0)
                 .arg(maximum(delays), 0, 'f', 0));
    line(QStringLiteral("  succeeded %1, failed %2").arg(batch.succeeded).arg(batch.failed));
}

QList<double> TimingTable::watchDelaysMs(const LinkTimingBench::BatchResult &batch) const
{
    QList<double> delays;
    const QList<LineFloor::Exchange> &exchanges = batch.exchanges;
    double runEndMs = -1;
    for (int index = 0; index + 1 < exchanges.size(); ++index) {
        const LineFloor::Exchange &exchange = exchanges.at(index);
        if (exchange.command != 0x01) {
            runEndMs = exchange.lineEndMs() + (m_quietRule ? LineFloor::quietMs : 0.0);
            continue;
        }
        // Only the poll whose answer started the next driver's run.
        const bool startsRun = exchange.answered() && exchanges.at(index + 1).command != 0x01;
        if (startsRun && runEndMs >= 0) {
            delays.append(exchange.lineStartMs() - runEndMs);
            runEndMs = -1;
        }
    }
    return delays;
}

void TimingTable::printExchanges(const QString &title, const QList<LineFloor::Exchange> &exchanges)
{
    line(QString());
    line(title);
    line(QStringLiteral("  %1 %2 %3 %4 %5 %6")
             .arg(QStringLiteral("code"), 6)
             .arg(QStringLiteral("write at ms"), 12)
             .arg(QStringLiteral("req"), 4)
             .arg(QStringLiteral("ans"), 4)
             .arg(QStringLiteral("line end ms"), 12)
             .arg(QStringLiteral("idle before ms"), 15));
    for (int index = 0; index < exchanges.size(); ++index) {
        const LineFloor::Exchange &exchange = exchanges.at(index);
        const QString idle = index == 0 ? QString()
                                        : number(exchange.lineStartMs() - exchanges.at(index - 1).lineEndMs(), 1, 0);
        line(QStringLiteral("  %1 %2 %3 %4 %5 %6")
                 .arg(QStringLiteral("0x%1").arg(exchange.command, 2, 16, QLatin1Char('0')), 6)
                 .arg(number(exchange.lineStartMs(), 1, 12))
                 .arg(exchange.requestBytes, 4)
                 .arg(exchange.answered() ? QString::number(exchange.answerBytes) : QStringLiteral("-"), 4)
                 .arg(number(exchange.lineEndMs(), 1, 12))
                 .arg(idle, 15));
    }
}

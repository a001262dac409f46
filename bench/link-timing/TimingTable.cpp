/*
 * Formats bench results as fixed-width text lines on a stdio stream: a header, per-run rows with
 * their kind means, a summary for each mode, per-driver batch figures checked against the notice
 * and throughput goals, and exchange listings. printHeader must come first, because the
 * m_quietRule it stores decides whether every later floor and ratio includes the quiet period.
 * Floors, wire times and idle gaps all come from LineFloor, and each line is flushed as soon as it
 * is written.
 */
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

// An empty list gives 0, so a column with no values prints 0.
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

// A negative width left-aligns; number(1234.567, 1, 9) gives "   1234.6".
QString number(double value, int decimals, int width)
{
    return QStringLiteral("%1").arg(value, width, 'f', decimals);
}

// The batch line's goals: each next driver noticed within 0.3 s of being put on, so that with a
// 0.5 s swap a line makes 2,000 drivers an hour or more.
const double noticeGoalMs = 300;
// 2,000 an hour means a mean cycle of at most 3600000 / 2000 = 1800 ms.
const int driversPerHourGoal = 2000;

// Each chained arg fills the lowest remaining placeholder, so the nine calls fill the columns from
// left to right, and the check text stays unpadded after two spaces.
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
    // Flushed on each line, so every row shows up at once and is kept if the bench stops later.
    std::fflush(m_out);
}

void TimingTable::printHeader(int modelCode, const QString &settings, const QString &mode, bool quietRule)
{
    // Stored before anything else is printed, because every later floor uses it.
    m_quietRule = quietRule;
    line(QStringLiteral("Link timing: the real main window against the virtual driver paced at 1200 baud; answers "
                        "end on the %1")
             .arg(mode));
    line(QStringLiteral("Driver model %1; program runs write: %2").arg(modelCode).arg(settings));
    // byteMs prints as 8.33; the quiet term appears only under the quiet rule.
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
        // For each kind: the mean in seconds, then mean measured over mean wire floor and over
        // mean quiet floor, each a ratio of means and not a mean of ratios.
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
        // Throughput comes from the gaps between consecutive finish times, so the first driver's
        // own run is left out. Gaps of 1700 and 1900 ms have a mean of 1800 ms, which gives 2000
        // an hour. With fewer than two finished drivers it is 0.
        for (int index = 1; index < mode.batch.finishedAtMs.size(); ++index)
            periods.append(mode.batch.finishedAtMs.at(index) - mode.batch.finishedAtMs.at(index - 1));
        const double perHour = periods.isEmpty() ? 0 : 3600000.0 / mean(periods);
        line(QStringLiteral("%1 %2 %3").arg(mode.name, -32).arg(cells.join(QLatin1Char(' '))).arg(number(perHour, 0, 19)));
    }
}

double TimingTable::ratio(const LinkTimingBench::RunResult &run) const
{
    const double floor = LineFloor::floorMs(run.exchanges, m_quietRule);
    // 0 when there is no floor (no exchanges) or when the run timed out with measuredMs at -1.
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
    // Kinds in first-seen order; each kind's rows are followed by its mean line.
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
    // Widths 7 + " mean " (6) + 25 = 38 put the mean under the measured column, which ends at
    // 12+1+5+1+6+1+12 = 38.
    line(QStringLiteral("%1 mean %2 %3 %4   (ratio max %5)")
             .arg(kind, -7)
             .arg(number(mean(measured), 1, 25))
             .arg(number(mean(floors), 1, 9))
             .arg(number(mean(ratios), 3, 6))
             .arg(maximum(ratios), 0, 'f', 3));
}

QList<TimingTable::DriverFigures> TimingTable::driverFigures(const LinkTimingBench::BatchResult &batch)
{
    QList<DriverFigures> figures;
    const QList<LinkTimingBench::DriverTiming> &timings = batch.timings;
    // Figures start at the second driver, because noticedMs needs the previous driver's putOnMs.
    // They stop at the first pair where that is missing (after the last driver) or where the run
    // has not ended. Example: previous end 4000 and put on 4500, this run from 4700 to 8000 gives
    // noticed 200, run 3300 and cycle 4000.
    for (int index = 1; index < timings.size(); ++index) {
        const LinkTimingBench::DriverTiming &before = timings.at(index - 1);
        const LinkTimingBench::DriverTiming &driver = timings.at(index);
        if (before.putOnMs < 0 || driver.runEndMs < 0)
            break;
        DriverFigures figure;
        figure.runMs = driver.runEndMs - driver.runStartMs;
        figure.swapMs = batch.swapMs;
        figure.noticedMs = driver.runStartMs - before.putOnMs;
        figure.cycleMs = driver.runEndMs - before.runEndMs;
        figures.append(figure);
    }
    return figures;
}

void TimingTable::printBatch(const LinkTimingBench::BatchResult &batch)
{
    line(QStringLiteral("Batch programming: %1 drivers; the operator takes each off as soon as the view shows its "
                        "result and puts the next on %2 ms later")
             .arg(batch.drivers)
             .arg(batch.swapMs));
    const QList<DriverFigures> figures = driverFigures(batch);
    // With fewer than two ended drivers there is no figure to print.
    if (figures.isEmpty()) {
        line(QStringLiteral("  NOT COMPLETE: %1 of %2 drivers programmed").arg(batch.finishedAtMs.size()).arg(batch.drivers));
        return;
    }
    line(QStringLiteral("  %1 %2 %3 %4 %5")
             .arg(QStringLiteral("driver"), -8)
             .arg(QStringLiteral("run s"), 7)
             .arg(QStringLiteral("swap s"), 7)
             .arg(QStringLiteral("noticed after s"), 16)
             .arg(QStringLiteral("cycle s"), 8));
    QList<double> runs, noticed, cycles;
    for (int index = 0; index < figures.size(); ++index) {
        const DriverFigures &figure = figures.at(index);
        line(QStringLiteral("  %1 %2 %3 %4 %5")
                 .arg(index + 2, -8)
                 .arg(number(figure.runMs / 1000, 2, 7))
                 .arg(number(figure.swapMs / 1000, 2, 7))
                 .arg(number(figure.noticedMs / 1000, 2, 16))
                 .arg(number(figure.cycleMs / 1000, 2, 8)));
        runs << figure.runMs;
        noticed << figure.noticedMs;
        cycles << figure.cycleMs;
    }
    // Each cycle is this driver's run plus the swap plus the time to notice it.
    const double perHour = 3600000.0 / mean(cycles);
    line(QStringLiteral("  %1 %2 %3 %4 %5")
             .arg(QStringLiteral("mean"), -8)
             .arg(number(mean(runs) / 1000, 2, 7))
             .arg(number(batch.swapMs / 1000.0, 2, 7))
             .arg(number(mean(noticed) / 1000, 2, 16))
             .arg(number(mean(cycles) / 1000, 2, 8)));
    line(QStringLiteral("  link watch while the batch waits for a driver: every %1 ms").arg(batch.watchPeriodMs));
    line(QStringLiteral("  noticed after (put on to its run's start): mean %1 s, max %2 s; the line's least is one "
                        "answered model query, %3 s")
             .arg(mean(noticed) / 1000, 0, 'f', 2)
             .arg(maximum(noticed) / 1000, 0, 'f', 2)
             .arg(answeredQueryMs(batch.exchanges) / 1000, 0, 'f', 2));
    line(QStringLiteral("  goal, every driver noticed at most %1 s beyond run + swap: %2")
             .arg(noticeGoalMs / 1000, 0, 'f', 2)
             .arg(maximum(noticed) <= noticeGoalMs ? QStringLiteral("met") : QStringLiteral("NOT MET")));
    line(QStringLiteral("  drivers/hour (run + swap + noticed): %1; goal at least %2: %3")
             .arg(perHour, 0, 'f', 0)
             .arg(driversPerHourGoal)
             .arg(perHour >= driversPerHourGoal ? QStringLiteral("met") : QStringLiteral("NOT MET")));
    line(QStringLiteral("  succeeded %1, failed %2").arg(batch.succeeded).arg(batch.failed));
}

// Returns the floor of the first answered exchange with code 0x01, the model query the batch line
// names; 0 if there is none.
double TimingTable::answeredQueryMs(const QList<LineFloor::Exchange> &exchanges) const
{
    for (const LineFloor::Exchange &exchange : exchanges) {
        if (exchange.command == 0x01 && exchange.answered())
            return LineFloor::floorMs(exchange, m_quietRule);
    }
    return 0;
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
        // Raw gap from the previous line end to this line start, quiet period included, unlike
        // turnaroundExtrasMs.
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

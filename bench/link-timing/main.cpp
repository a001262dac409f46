// Benchmark: read, program and batch runs of the real tool against the virtual driver at 1200 baud.
#include "DriverProcess.h"
#include "LinkTimingBench.h"
#include "TimingTable.h"

#include "app/MainWindow.h"
#include "base/Trace.h"
#include "link/SerialTransport.h"
#include "dialogs/Prompt.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {
// The model the virtual driver is started as (--model) and the one each mode's header names, so
// the two always agree.
const int kModelCode = 4101;
// Each mode's window gets 60 s for the read it starts on its own; past that the mode fails and the
// benchmark ends with 1.
const int kStartupTimeoutMs = 60000;

// The tool writes its trace lines to standard output; the table gets the original output and
// the trace lines go nowhere, unless they were asked for.
std::FILE *tableOutput(bool keepTrace)
{
    // With --trace the table and the trace lines share standard output.
    if (keepTrace)
        return stdout;
    // Flushed before fd 1 is moved, so anything already buffered still reaches the real output and
    // not /dev/null.
    std::fflush(stdout);
    // The copy keeps a descriptor on the original output once fd 1 points at /dev/null.
    const int tableFd = ::dup(STDOUT_FILENO);
    const int nullFd = ::open("/dev/null", O_WRONLY);
    // If either descriptor cannot be had, nothing is redirected and the trace lines stay mixed
    // with the table.
    if (tableFd < 0 || nullFd < 0)
        return stdout;
    ::dup2(nullFd, STDOUT_FILENO);
    ::close(nullFd);
    // The table's stream writes through the saved descriptor, to where standard output went before
    // the redirect.
    std::FILE *table = ::fdopen(tableFd, "w");
    return table ? table : stdout;
}

// Progress goes to standard error, so it stays visible when standard output is sent to /dev/null,
// and it never lands in the table.
void progress(const QString &text)
{
    std::fprintf(stderr, "%s\n", qPrintable(text));
}

// Non-numeric, zero or negative values fall back: "--runs 0" and "--runs abc" both give the
// fallback, 3 for runs.
int positiveOption(const QCommandLineParser &parser, const QString &name, int fallback)
{
    bool ok = false;
    const int value = parser.value(name).toInt(&ok);
    return ok && value > 0 ? value : fallback;
}

// One pass of the whole benchmark with one completion rule: a window of its own on the driver.
bool runMode(bool waitForQuiet, const QCommandLineParser &parser, DriverProcess &driver, TimingTable &printer,
             ModeSummary *summary)
{
    // A fresh transport for each mode; the completion rule is set on its thread before the window
    // that uses it is built.
    SerialTransport transport;
    transport.thread().setWaitForQuiet(waitForQuiet);
    MainWindow::Link link;
    link.transport = &transport;
    // These fallbacks repeat the defaults given to addOption in main; keep both in step.
    const int runs = positiveOption(parser, QStringLiteral("runs"), 3);
    const int drivers = positiveOption(parser, QStringLiteral("drivers"), 5);
    const int swapMs = positiveOption(parser, QStringLiteral("swap"), 500);
    MainWindow window(link);
    const bool verify = !parser.isSet(QStringLiteral("no-verify"));
    window.driverSession().setVerifyAfterProgramming(verify);
    window.show();
    LinkTimingBench bench(window, driver);
    progress(QStringLiteral("waiting for the read the window starts by itself ..."));
    // Besides the read ending, the panels must show the settings the driver was started with, or
    // the timings would be of a different configuration.
    if (!bench.waitForStartupRead(kStartupTimeoutMs) || !bench.panelsMatchBenchSettings()) {
        progress(QStringLiteral("bench-link-timing: the start-up read did not end as expected (%1)")
                     .arg(bench.panelSummary()));
        return false;
    }
    QList<LinkTimingBench::RunResult> results;
    // Starts true and is only ANDed: one run not completed or missing its expected commands, or a
    // batch with fewer successes than drivers, marks the mode incomplete, yet its tables still
    // print.
    summary->complete = true;
    // All read runs come first, then all program runs; each kind numbers its runs from 1.
    for (const QString &kind : {QStringLiteral("read"), QStringLiteral("program")}) {
        for (int number = 1; number <= runs; ++number) {
            progress(QStringLiteral("%1 run %2 of %3 ...").arg(kind).arg(number).arg(runs));
            results.append(kind == QLatin1String("read") ? bench.timeRead(number) : bench.timeProgram(number));
            summary->complete = summary->complete && results.last().completed && results.last().expectedCommands;
        }
    }
    progress(QStringLiteral("batch programming of %1 drivers ...").arg(drivers));
    const LinkTimingBench::BatchResult batch = bench.timeBatch(drivers, swapMs);
    // With the default of 5 drivers, 4 successes are enough to mark the mode incomplete.
    summary->complete = summary->complete && batch.succeeded == drivers;
    summary->runs = results;
    summary->batch = batch;

    const QString written = bench.panelSummary() + (verify ? QStringLiteral(", read back") : QStringLiteral(", no read-back"));
    // Nothing is printed until every measurement of the mode is done; a failed start-up read
    // returns earlier and prints no table for the mode.
    printer.printHeader(kModelCode, written, summary->name, waitForQuiet);
    printer.printRuns(results);
    printer.printBatch(batch);
    // Exchange lists come after the summary tables: one per run, titled like "read 2", then the
    // batch's.
    if (parser.isSet(QStringLiteral("exchanges"))) {
        for (const LinkTimingBench::RunResult &run : qAsConst(results))
            printer.printExchanges(QStringLiteral("%1 %2").arg(run.kind).arg(run.number), run.exchanges);
        printer.printExchanges(QStringLiteral("batch"), batch.exchanges);
    }
    return true;
}
}

int main(int argc, char *argv[])
{
    // Without a display the windows need a platform; offscreen is used unless the caller chose
    // one.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qunsetenv("LEDCONFIG_NFC_STATE");   // the programming tool only
    QApplication application(argc, argv);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Times read, program and batch runs at 1200 baud."));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("runs"), QStringLiteral("Timed read runs and program runs (default 3)."),
                      QStringLiteral("count"), QStringLiteral("3")});
    parser.addOption({QStringLiteral("drivers"), QStringLiteral("Drivers in the batch (default 5)."),
                      QStringLiteral("count"), QStringLiteral("5")});
    parser.addOption({QStringLiteral("swap"),
                      QStringLiteral("The operator's swap in the batch: ms from a driver off to the next on (default 500)."),
                      QStringLiteral("ms"), QStringLiteral("500")});
    parser.addOption({QStringLiteral("no-verify"), QStringLiteral("Program without the read-back after the writes.")});
    parser.addOption({QStringLiteral("exchanges"), QStringLiteral("Also list every exchange on the driver's clock.")});
    parser.addOption({QStringLiteral("trace"), QStringLiteral("Keep the tool's trace lines on standard output.")});
    // Help goes to standard output here, before the redirect below, so it still reaches the
    // terminal.
    parser.process(application);
    std::FILE *table = tableOutput(parser.isSet(QStringLiteral("trace")));

    Prompt::setScripted(true);
    Trace::startCapture();

    DriverProcess driver;
    QString error;
    // The virtual driver is expected next to this benchmark's own executable.
    const QString program = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("virtual-driver"));
    // The read at start-up then sets the panels to 0~10V dim with MTP and CLO on.
    const QStringList options = {QStringLiteral("--model"), QString::number(kModelCode), QStringLiteral("--pace"),
                                 QStringLiteral("on"), QStringLiteral("--set"), QStringLiteral("mtpEnabled"),
                                 QStringLiteral("1"), QStringLiteral("--set"), QStringLiteral("cloEnabled"),
                                 QStringLiteral("1"), QStringLiteral("--set"), QStringLiteral("dimMode"),
                                 QStringLiteral("0")};
    // A driver that cannot start ends the benchmark with 1 before any mode runs.
    if (!driver.start(program, options, &error)) {
        progress(QStringLiteral("bench-link-timing: %1").arg(error));
        return 1;
    }
    // Set before any window exists, so each mode's window opens the virtual driver's device; both
    // modes share this one driver process.
    qputenv("LEDCONFIG_VIRTUAL_PORT", driver.devicePath().toLocal8Bit());

    TimingTable printer(table);
    QList<ModeSummary> summaries;
    bool allComplete = true;
    // The whole-frame rule runs first and the quiet-line rule second; printModes gets the
    // summaries in that order.
    for (const bool waitForQuiet : {false, true}) {
        ModeSummary summary;
        summary.name = waitForQuiet ? QStringLiteral("quiet line (link/waitForQuiet)") : QStringLiteral("whole frame (default)");
        progress(QStringLiteral("== %1").arg(summary.name));
        // A failed start-up read in either mode ends with 1 at once, with no comparison table.
        if (!runMode(waitForQuiet, parser, driver, printer, &summary))
            return 1;
        allComplete = allComplete && summary.complete;
        summaries.append(summary);
    }
    printer.printModes(summaries);
    driver.stop();
    // The exit code is 1 if any mode was incomplete, even though every table was printed.
    return allComplete ? 0 : 1;
}

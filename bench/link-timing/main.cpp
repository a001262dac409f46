// Benchmark: read, program and batch runs of the real tool against the virtual driver at 1200 baud.
#include "DriverProcess.h"
#include "LinkTimingBench.h"
#include "TimingTable.h"

#include "app/MainWindow.h"
#include "app/Trace.h"
#include "dialogs/Prompt.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {
const int kModelCode = 4101;
const int kStartupTimeoutMs = 60000;

// The tool writes its trace lines to standard output; the table gets the original output and
// the trace lines go nowhere, unless they were asked for.
std::FILE *tableOutput(bool keepTrace)
{
    if (keepTrace)
        return stdout;
    std::fflush(stdout);
    const int tableFd = ::dup(STDOUT_FILENO);
    const int nullFd = ::open("/dev/null", O_WRONLY);
    if (tableFd < 0 || nullFd < 0)
        return stdout;
    ::dup2(nullFd, STDOUT_FILENO);
    ::close(nullFd);
    std::FILE *table = ::fdopen(tableFd, "w");
    return table ? table : stdout;
}

void progress(const QString &text)
{
    std::fprintf(stderr, "%s\n", qPrintable(text));
}

int positiveOption(const QCommandLineParser &parser, const QString &name, int fallback)
{
    bool ok = false;
    const int value = parser.value(name).toInt(&ok);
    return ok && value > 0 ? value : fallback;
}
}

int main(int argc, char *argv[])
{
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
    parser.addOption({QStringLiteral("exchanges"), QStringLiteral("Also list every exchange on the driver's clock.")});
    parser.addOption({QStringLiteral("trace"), QStringLiteral("Keep the tool's trace lines on standard output.")});
    parser.process(application);
    const int runs = positiveOption(parser, QStringLiteral("runs"), 3);
    const int drivers = positiveOption(parser, QStringLiteral("drivers"), 5);
    std::FILE *table = tableOutput(parser.isSet(QStringLiteral("trace")));

    Prompt::setScripted(true);
    Trace::startCapture();

    DriverProcess driver;
    QString error;
    const QString program = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("virtual-driver"));
    // The read at start-up then sets the panels to 0~10V dim with MTP and CLO on.
    const QStringList options = {QStringLiteral("--model"), QString::number(kModelCode), QStringLiteral("--pace"),
                                 QStringLiteral("on"), QStringLiteral("--set"), QStringLiteral("mtpEnabled"),
                                 QStringLiteral("1"), QStringLiteral("--set"), QStringLiteral("cloEnabled"),
                                 QStringLiteral("1"), QStringLiteral("--set"), QStringLiteral("dimMode"),
                                 QStringLiteral("0")};
    if (!driver.start(program, options, &error)) {
        progress(QStringLiteral("bench-link-timing: %1").arg(error));
        return 1;
    }
    qputenv("LEDCONFIG_VIRTUAL_PORT", driver.devicePath().toLocal8Bit());

    MainWindow window;
    window.show();
    LinkTimingBench bench(window, driver);
    progress(QStringLiteral("waiting for the read the window starts by itself ..."));
    if (!bench.waitForStartupRead(kStartupTimeoutMs) || !bench.panelsMatchBenchSettings()) {
        progress(QStringLiteral("bench-link-timing: the start-up read did not end as expected (%1)")
                     .arg(bench.panelSummary()));
        return 1;
    }

    QList<LinkTimingBench::RunResult> results;
    bool allComplete = true;
    for (int number = 1; number <= runs; ++number) {
        progress(QStringLiteral("read run %1 of %2 ...").arg(number).arg(runs));
        results.append(bench.timeRead(number));
        allComplete = allComplete && results.last().completed && results.last().expectedCommands;
    }
    for (int number = 1; number <= runs; ++number) {
        progress(QStringLiteral("program run %1 of %2 ...").arg(number).arg(runs));
        results.append(bench.timeProgram(number));
        allComplete = allComplete && results.last().completed && results.last().expectedCommands;
    }
    progress(QStringLiteral("batch programming of %1 drivers ...").arg(drivers));
    const LinkTimingBench::BatchResult batch = bench.timeBatch(drivers);
    allComplete = allComplete && batch.succeeded == drivers;

    TimingTable printer(table);
    printer.printHeader(kModelCode, bench.panelSummary());
    printer.printRuns(results);
    printer.printBatch(batch);
    if (parser.isSet(QStringLiteral("exchanges"))) {
        for (const LinkTimingBench::RunResult &run : qAsConst(results))
            printer.printExchanges(QStringLiteral("%1 %2").arg(run.kind).arg(run.number), run.exchanges);
        printer.printExchanges(QStringLiteral("batch"), batch.exchanges);
    }
    driver.stop();
    return allComplete ? 0 : 1;
}

/*
 * Runs one timed benchmark. It starts a virtual driver process for each head, waits for each to
 * print its device path, and links that path under a name of its own. It then launches either one
 * batch process for all heads or one for each head against those links. Each batch's JSON lines
 * are parsed as they arrive into the shared units list of the returned figures, stamped by one
 * clock started just before the batches launch. The main loop pumps Qt events until the time is up
 * or a batch ends, takes a CPU sample after the settle time and may pull one driver out; then
 * counting stops, batches get SIGINT and are waited for, and drivers are stopped last.
 */
#include "HeadsRun.h"

#include "ProcessMeter.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <memory>
#include <vector>

namespace {
// Both timeouts bound waits on child processes: the start-up of drivers and batches, and the time
// a batch has to end after SIGINT before it is killed.
const int kStartTimeoutMs = 20000;
const int kStopTimeoutMs = 30000;
// CPU time is counted from this long after the batch started, past its start-up.
const int kSettleMs = 2000;
// A tool is pulled out this long after a fresh driver was put on: in the middle of its run.
const int kPullOutIntoRunMs = 1000;

// Runs a nested event loop for ms milliseconds so that queued signals, above all readyRead from
// the child processes, are delivered; the waits in this file rely on it because output is read
// only in those slots.
void runEventsFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// A virtual driver: its device path, then its line events, read and dropped as they come so
// that its output never fills.
class VirtualDriver
{
public:
    // Output is read in the readyRead slot only, so the device path and the driver count change
    // only while an event loop runs; standard error goes straight through to this process's own.
    void start(const RunPlan &plan)
    {
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QObject::connect(&process, &QProcess::readyReadStandardOutput, [this] { read(); });
        process.start(plan.driverProgram, {QStringLiteral("--model"), QStringLiteral("4102"), QStringLiteral("--pace"),
                                           QStringLiteral("on"), QStringLiteral("--series"),
                                           QString::number(plan.seriesSeconds), QString::number(plan.swapMs)});
    }
    // True once the first output line has arrived, since read takes that line, trimmed, as the
    // device path.
    bool hasDevice() const { return !devicePath.isEmpty(); }
    // The device is given to the batch through a link of a name of its own: a pseudo-terminal
    // number freed by a driver pulled out may be taken by another program's at once, and a head
    // that opens its port again must not find that one.
    bool linkDevice(const QString &path)
    {
        // Kept even when the link fails, so that the caller's message can name it.
        linkPath = path;
        return QFile::link(devicePath, linkPath);
    }
    QString port() const { return linkPath; }
    int freshDrivers() const { return driversPutOn; }
    // -1 until the first DRIVER on line; runHeads uses it to pull out only after a run has been
    // under way for a while.
    qint64 msSinceDriverOn() const { return sinceDriverOn.isValid() ? sinceDriverOn.elapsed() : -1; }
    // Its pseudo-terminal goes with it, as the tool's plug does.
    void pullOut()
    {
        // The link goes first, so a head that reopens its port finds no file at all rather than a
        // pseudo-terminal.
        QFile::remove(linkPath);
        process.kill();
    }
    void stop()
    {
        // Called for every driver at the end, including one already killed by pullOut, which
        // returns here.
        if (process.state() == QProcess::NotRunning)
            return;
        // Its input is closed first, then it has 5 s to end, then it is killed and given 5 s more.
        process.closeWriteChannel();
        if (!process.waitForFinished(5000)) {
            process.kill();
            process.waitForFinished(5000);
        }
    }

private:
    void read()
    {
        // Output may end mid-line; the tail stays in pending until its newline arrives.
        pending += process.readAllStandardOutput();
        int newline = 0;
        while ((newline = pending.indexOf('\n')) >= 0) {
            const QByteArray line = pending.left(newline).trimmed();
            pending.remove(0, newline + 1);
            // Only the very first line is the device path; every later line is checked for the
            // driver-on suffix, and any other line is dropped.
            if (devicePath.isEmpty()) {
                devicePath = QString::fromLocal8Bit(line);
            } else if (line.endsWith(" DRIVER on")) {
                ++driversPutOn;
                sinceDriverOn.start();
            }
        }
    }

    QProcess process;
    QByteArray pending;
    QString devicePath;
    QString linkPath;
    int driversPutOn = 0;
    QElapsedTimer sinceDriverOn;
};

// A ledconfig-cli batch with --json, in a home of the benchmark's own: each unit-passed and
// unit-failed line taken as it arrives, stamped with the time since the batch started.
class BatchProcess
{
public:
    // clock and units are references held for the object's whole life; both belong to runHeads,
    // which outlives every batch it creates. firstHead is the head number that the batch's HEAD-1
    // is recorded as.
    BatchProcess(int firstHead, bool tellUnits, const QElapsedTimer &clock, QList<UnitEnding> &units)
        : firstHead(firstHead), tellUnits(tellUnits), clock(clock), units(units) {}

    void start(const RunPlan &plan, const QString &home, const QStringList &ports)
    {
        // HOME and both XDG folders point into the benchmark's temporary folder, and the two
        // variables below are removed, so the batch takes neither from the caller's environment.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), home);
        environment.insert(QStringLiteral("XDG_DATA_HOME"), QDir(home).filePath(QStringLiteral("data")));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), QDir(home).filePath(QStringLiteral("config")));
        environment.remove(QStringLiteral("LEDCONFIG_VIRTUAL_PORT"));
        environment.remove(QStringLiteral("LEDCONFIG_NFC_STATE"));
        process.setProcessEnvironment(environment);
        QObject::connect(&process, &QProcess::readyReadStandardOutput, [this] { readOutput(); });
        QObject::connect(&process, &QProcess::readyReadStandardError, [this] { readErrors(); });
        QStringList arguments{QStringLiteral("batch"), QStringLiteral("--json"), QStringLiteral("--profile"),
                              plan.profilePath};
        // One --port for each tool, in head order: the combined batch gets them all, and a
        // separate batch gets one.
        for (const QString &port : ports)
            arguments << QStringLiteral("--port") << port;
        process.start(plan.cliProgram, arguments);
    }
    bool waitForStarted() { return process.waitForStarted(kStartTimeoutMs); }
    qint64 pid() const { return process.processId(); }
    bool isRunning() const { return process.state() == QProcess::Running; }
    void interrupt()
    {
        // A process that has ended has no id (0), and kill(0) would reach this whole process group.
        if (process.state() == QProcess::Running && process.processId() > 0)
            ::kill(pid_t(process.processId()), SIGINT);
    }
    bool waitForFinished()
    {
        // Polls in 100 ms steps, so a hang is bounded by the 30 s deadline; on timeout the batch
        // is killed and false is returned.
        const QDeadlineTimer deadline(kStopTimeoutMs);
        while (process.state() != QProcess::NotRunning && !deadline.hasExpired())
            process.waitForFinished(100);
        if (process.state() == QProcess::NotRunning)
            return true;
        process.kill();
        process.waitForFinished(5000);
        return false;
    }
    void stopCounting()
    {
        // Lines already buffered are parsed before counting stops, so units that ended before this
        // call are not lost.
        readOutput();
        counting = false;
    }
    QString lastErrors() const { return QString::fromLocal8Bit(errors.right(400)); }

private:
    void readOutput()
    {
        pending += process.readAllStandardOutput();
        int newline = 0;
        while ((newline = pending.indexOf('\n')) >= 0) {
            takeLine(pending.left(newline));
            pending.remove(0, newline + 1);
        }
    }
    void readErrors()
    {
        // Only the last 4000 bytes of standard error are kept, and lastErrors shows the last 400
        // of them.
        errors += process.readAllStandardError();
        errors = errors.right(4000);
    }
    void takeLine(const QByteArray &line)
    {
        // After stopCounting, readOutput still drains lines, but they are dropped here.
        if (!counting)
            return;
        // A line that is not a JSON object gives an empty object, so its event is empty and the
        // line is skipped.
        const QJsonObject object = QJsonDocument::fromJson(line).object();
        const QString event = object.value(QStringLiteral("event")).toString();
        if (event != QLatin1String("unit-passed") && event != QLatin1String("unit-failed"))
            return;
        static const QRegularExpression headLabel(QStringLiteral("^HEAD-([0-9]+)$"));
        // A head label not of the form HEAD-n gives 0, which qMax turns into 1. Example: a
        // separate batch with firstHead 3 that reports HEAD-1 records head 3, and the combined
        // batch with firstHead 1 that reports HEAD-5 records head 5.
        const int headInBatch = headLabel.match(object.value(QStringLiteral("head")).toString()).captured(1).toInt();
        units.append(UnitEnding{firstHead + qMax(headInBatch, 1) - 1, event == QLatin1String("unit-passed"),
                                clock.elapsed()});
        if (tellUnits)
            std::fprintf(stderr, "%8.3f s  HEAD-%d  %s  %s\n", units.last().atMs / 1000.0, units.last().head,
                         qPrintable(event), qPrintable(object.value(QStringLiteral("reason")).toString()));
    }

    const int firstHead;
    const bool tellUnits;
    const QElapsedTimer &clock;
    QList<UnitEnding> &units;
    QProcess process;
    QByteArray pending;
    QByteArray errors;
    bool counting = true;
};

// All drivers are launched before any is waited for, so they start side by side. Events are pumped
// in 20 ms steps until every driver has printed its path or 20 s have passed. The links are named
// tool1 to toolN in folder, following head order.
bool startDrivers(const RunPlan &plan, const QString &folder, std::vector<std::unique_ptr<VirtualDriver>> &drivers,
                  QString *problem)
{
    for (int head = 0; head < plan.heads; ++head) {
        drivers.push_back(std::make_unique<VirtualDriver>());
        drivers.back()->start(plan);
    }
    const QDeadlineTimer deadline(kStartTimeoutMs);
    auto allUp = [&] {
        for (const auto &driver : drivers)
            if (!driver->hasDevice())
                return false;
        return true;
    };
    while (!allUp() && !deadline.hasExpired())
        runEventsFor(20);
    if (!allUp()) {
        *problem = QStringLiteral("a virtual driver printed no device path");
        return false;
    }
    for (size_t index = 0; index < drivers.size(); ++index) {
        if (!drivers.at(index)->linkDevice(QDir(folder).filePath(QStringLiteral("tool%1").arg(index + 1)))) {
            *problem = QStringLiteral("cannot link to %1").arg(drivers.at(index)->port());
            return false;
        }
    }
    return true;
}

// Sums over the batches; a process whose stat cannot be read adds 0 instead of -1, as in peakOf.
double cpuOf(const std::vector<std::unique_ptr<BatchProcess>> &batches)
{
    double seconds = 0;
    for (const auto &batch : batches)
        seconds += qMax(0.0, ProcessMeter::cpuSeconds(batch->pid()));
    return seconds;
}

double peakOf(const std::vector<std::unique_ptr<BatchProcess>> &batches)
{
    double mib = 0;
    for (const auto &batch : batches)
        mib += qMax(0.0, ProcessMeter::peakResidentMiB(batch->pid()));
    return mib;
}

bool allRunning(const std::vector<std::unique_ptr<BatchProcess>> &batches)
{
    for (const auto &batch : batches)
        if (!batch->isRunning())
            return false;
    return true;
}
}

// Head 0 counts every head; each test adds as 0 or 1.
int RunFigures::passed(int head) const
{
    int count = 0;
    for (const UnitEnding &unit : units)
        count += unit.passed && (head == 0 || unit.head == head);
    return count;
}

int RunFigures::failed(int head) const
{
    int count = 0;
    for (const UnitEnding &unit : units)
        count += !unit.passed && (head == 0 || unit.head == head);
    return count;
}

// Example: head 2 passes at 4000, 8000, 12000 and 16000 ms within [0, 20000). 4000 is its first
// and is left out; the other three span 8000 ms over 2 gaps of 4000 ms each, giving 3600000 / 4000
// = 900 an hour.
double RunFigures::headPacePerHour(int head, qint64 fromMs, qint64 toMs) const
{
    // A head's first driver was on the tool before the batch started, with no swap before it:
    // its pace starts at the second.
    QList<qint64> times;
    // first is cleared by the head's first passed unit even when that unit lies outside the range,
    // so a later range never drops a unit of its own.
    bool first = true;
    for (const UnitEnding &unit : units) {
        if (!unit.passed || unit.head != head)
            continue;
        if (!first && unit.atMs >= fromMs && unit.atMs < toMs)
            times.append(unit.atMs);
        first = false;
    }
    if (times.size() < 2)
        return -1;
    const double meanGapMs = double(times.last() - times.first()) / (times.size() - 1);
    return 3600000.0 / meanGapMs;
}

RunFigures runHeads(const RunPlan &plan)
{
    RunFigures figures;
    QTemporaryDir home;
    std::vector<std::unique_ptr<VirtualDriver>> drivers;
    if (!home.isValid()) {
        figures.problem = QStringLiteral("no temporary folder");
        return figures;
    }
    if (!startDrivers(plan, home.path(), drivers, &figures.problem))
        return figures;

    // The clock starts before the batches launch, so unit times and the pull-out moment include
    // the batches' start-up.
    QElapsedTimer clock;
    clock.start();
    std::vector<std::unique_ptr<BatchProcess>> batches;
    if (plan.separateProcesses) {
        for (int head = 1; head <= plan.heads; ++head) {
            // A batch for each head: its only port is that head's link, and its HEAD-1 is recorded
            // as head.
            batches.push_back(std::make_unique<BatchProcess>(head, plan.tellUnits, clock, figures.units));
            batches.back()->start(plan, home.path(), {drivers.at(size_t(head - 1))->port()});
        }
    } else {
        QStringList ports;
        for (const auto &driver : drivers)
            ports << driver->port();
        batches.push_back(std::make_unique<BatchProcess>(1, plan.tellUnits, clock, figures.units));
        batches.back()->start(plan, home.path(), ports);
    }
    for (const auto &batch : batches) {
        if (!batch->waitForStarted()) {
            figures.problem = QStringLiteral("%1 did not start").arg(plan.cliProgram);
            return figures;
        }
    }

    // Example: 60 s gives endMs 60000 and, when a head is to be pulled out, pullOutMs 20000.
    const qint64 endMs = qint64(plan.seconds) * 1000;
    const qint64 pullOutMs = plan.pullOutHead > 0 ? endMs / 3 : -1;
    int freshDriversAtThird = -1;
    double cpuAtSettle = -1;
    qint64 settledAtMs = 0;
    while (clock.elapsed() < endMs && allRunning(batches)) {
        // Waits at most 50 ms and at least 1 ms, never past endMs, so the checks below run about
        // every 50 ms.
        runEventsFor(int(qBound<qint64>(1, endMs - clock.elapsed(), 50)));
        // One CPU sample is taken after kSettleMs; the final figure is the difference from it,
        // over the time since.
        if (cpuAtSettle < 0 && clock.elapsed() >= kSettleMs) {
            cpuAtSettle = cpuOf(batches);
            settledAtMs = clock.elapsed();
        }
        if (pullOutMs >= 0 && figures.pullOutMs < 0 && clock.elapsed() >= pullOutMs) {
            // At a third of the run, in the middle of the next driver's run.
            VirtualDriver &pulled = *drivers.at(size_t(plan.pullOutHead - 1));
            // The driver count is taken at the first tick past a third of the run. Only a later
            // driver that has been on for at least a second is pulled, so the tool leaves in the
            // middle of a run rather than during a swap.
            if (freshDriversAtThird < 0)
                freshDriversAtThird = pulled.freshDrivers();
            if (pulled.freshDrivers() > freshDriversAtThird && pulled.msSinceDriverOn() >= kPullOutIntoRunMs) {
                pulled.pullOut();
                figures.pullOutMs = clock.elapsed();
            }
        }
    }
    // A batch that ended early leaves the CPU and memory figures at 0; the message shows the first
    // batch's recent standard error.
    if (!allRunning(batches)) {
        figures.problem = QStringLiteral("a batch ended by itself after %1 s: %2")
                              .arg(clock.elapsed() / 1000.0, 0, 'f', 1)
                              .arg(batches.front()->lastErrors().trimmed());
    } else {
        // Taken while every batch still runs, before SIGINT, so shutdown work is not counted; with
        // no settle sample the whole CPU time is used.
        figures.cpuSeconds = cpuOf(batches) - qMax(0.0, cpuAtSettle);
        figures.measuredSeconds = (clock.elapsed() - settledAtMs) / 1000.0;
        figures.peakResidentMiB = peakOf(batches);
    }
    // Units ending after this moment are the ones in hand when it was stopped: not counted.
    for (const auto &batch : batches) {
        batch->stopCounting();
        batch->interrupt();
    }
    // Drivers are stopped only after every batch has ended or been killed, so no head loses its
    // tool during shutdown.
    for (const auto &batch : batches)
        if (!batch->waitForFinished() && figures.problem.isEmpty())
            figures.problem = QStringLiteral("a batch did not end after SIGINT");
    for (const auto &driver : drivers)
        driver->stop();
    return figures;
}

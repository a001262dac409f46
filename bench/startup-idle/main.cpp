// Benchmark: how long the tool takes from exec until its window is mapped under X and how much
// memory it holds then, against a bare window of the same program and Qt modules, with the goals
// for both; and how much CPU the tool uses while idle, searching for a tool or linked to one,
// with its window shown and hidden. It needs an X server: run it under xvfb-run -a.
#include "app/MainWindow.h"
#include "app/StartUp.h"

#include <QApplication>
#include <QChartView>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QMovie>
#include <QProcess>
#include <QSerialPort>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <functional>

namespace {
const double kStartUpGoal = 1.2;   // the tool's start-up at most this times the bare window's
const double kMemoryGoal = 1.1;    // and its memory then
const int kSettleMs = 5000;

void say(const QString &text)
{
    std::printf("%s\n", qPrintable(text));
    std::fflush(stdout);
}

long residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

// CPU time of every thread of the process, in nanoseconds from the scheduler's own count
// (getrusage counts in clock ticks, too coarse for a tenth of a per cent).
double cpuSeconds()
{
    double nanoseconds = 0;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(tasks.filePath(task + QStringLiteral("/schedstat")));
        if (stat.open(QIODevice::ReadOnly))
            nanoseconds += stat.readAll().split(' ').value(0).toDouble();
    }
    return nanoseconds / 1e9;
}

// The window a child shows: the tool as main() shows it, or a bare main window styled alike.
std::unique_ptr<QMainWindow> showWindow(QApplication &application, bool tool)
{
    if (tool)
        return StartUp::showMainWindow(application);
    // Touch the other modules, as the tool does, so the same libraries are loaded.
    volatile const void *charts = &QtCharts::QChartView::staticMetaObject;
    volatile const void *serial = &QSerialPort::staticMetaObject;
    (void)charts;
    (void)serial;
    application.setStyleSheet(StartUp::styleSheet());
    auto window = std::make_unique<QMainWindow>();
    window->show();
    return window;
}

// Calls then once, right after the window's first exposure has been handled: under X the
// server exposes a window once it has mapped it, and Qt paints the frame while handling that.
class FirstExposure : public QObject
{
public:
    FirstExposure(QWidget &window, std::function<void()> then)
        : QObject(window.windowHandle())
        , window(*window.windowHandle())
        , then(std::move(then))
    {
        this->window.installEventFilter(this);
    }

    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Expose && window.isExposed() && then) {
            QTimer::singleShot(0, this, then);
            then = nullptr;
        }
        return false;
    }

private:
    QWindow &window;
    std::function<void()> then;
};

// Child: show the window and tell the parent, with the memory held, once it is mapped and painted.
int childStartup(QApplication &application, bool tool)
{
    const std::unique_ptr<QMainWindow> window = showWindow(application, tool);
    new FirstExposure(*window, [] {
        say(QStringLiteral("mapped %1").arg(residentKiB()));
        QCoreApplication::quit();
    });
    return application.exec();
}

// Child: show the window (and hide it again once mapped, when asked), let it settle, then
// measure its CPU time over the given seconds.
int childIdle(QApplication &application, bool tool, bool hidden, int seconds)
{
    const std::unique_ptr<QMainWindow> window = showWindow(application, tool);
    if (qEnvironmentVariableIsSet("BENCH_STOP_MOVIES"))
        for (QLabel *label : window->findChildren<QLabel *>())
            if (label->movie())
                label->movie()->stop();
    double startCpu = 0;
    new FirstExposure(*window, [&] {
        if (hidden)
            window->hide();
        QTimer::singleShot(kSettleMs, [&] { startCpu = cpuSeconds(); });
        QTimer::singleShot(kSettleMs + seconds * 1000, [&] {
            say(QStringLiteral("cpu %1").arg((cpuSeconds() - startCpu) / seconds * 100.0, 0, 'f', 3));
            QCoreApplication::quit();
        });
    });
    return application.exec();
}

struct Child
{
    bool ok = false;
    double mappedMs = 0;
    long rssKiB = 0;
    double cpuPercent = 0;
};

Child runChild(const QStringList &arguments, const QProcessEnvironment &environment, int timeoutMs)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    QElapsedTimer clock;
    clock.start();
    process.start(QCoreApplication::applicationFilePath(), arguments);
    Child child;
    while (!child.ok && process.waitForReadyRead(timeoutMs)) {
        while (!child.ok && process.canReadLine()) {
            const QList<QByteArray> words = process.readLine().trimmed().split(' ');
            if (words.value(0) == "mapped") {
                child.mappedMs = clock.nsecsElapsed() / 1e6;
                child.rssKiB = words.value(1).toLong();
                child.ok = true;
            } else if (words.value(0) == "cpu") {
                child.cpuPercent = words.value(1).toDouble();
                child.ok = true;
            }
        }
    }
    process.waitForFinished(timeoutMs);
    return child;
}

double median(QList<double> values)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

QProcessEnvironment quietEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("LEDCONFIG_VIRTUAL_PORT"));
    environment.remove(QStringLiteral("LEDCONFIG_NFC_STATE"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    return environment;
}

QString goalText(double ratio, double goal)
{
    return QStringLiteral("%1 (goal <= %2: %3)")
        .arg(ratio, 0, 'f', 2)
        .arg(goal, 0, 'f', 2)
        .arg(ratio <= goal ? QStringLiteral("met") : QStringLiteral("not met"));
}

void startupTable(int runs)
{
    QList<double> mapped[2];
    QList<double> memory[2];
    for (int run = 0; run < runs; ++run) {
        for (int kind = 0; kind < 2; ++kind) {
            const Child child = runChild({QStringLiteral("--child-startup"), kind == 0 ? "tool" : "bare"},
                                         quietEnvironment(), 30000);
            if (!child.ok)
                continue;
            mapped[kind] << child.mappedMs;
            memory[kind] << double(child.rssKiB);
        }
    }
    say(QStringLiteral("Start-up from exec to the window mapped under X (median of %1 runs each) and memory then")
            .arg(runs));
    say(QStringLiteral("%1 %2 %3").arg(QStringLiteral("window"), -12).arg(QStringLiteral("mapped ms"), 10).arg(QStringLiteral("RSS MiB"), 9));
    const QString names[2] = {QStringLiteral("tool"), QStringLiteral("bare")};
    for (int kind = 0; kind < 2; ++kind)
        say(QStringLiteral("%1 %2 %3").arg(names[kind], -12).arg(median(mapped[kind]), 10, 'f', 1)
                .arg(median(memory[kind]) / 1024.0, 9, 'f', 1));
    say(QStringLiteral("start-up tool/bare %1").arg(goalText(median(mapped[0]) / median(mapped[1]), kStartUpGoal)));
    say(QStringLiteral("memory   tool/bare %1").arg(goalText(median(memory[0]) / median(memory[1]), kMemoryGoal)));
    say(QString());
}

// The command-line program: how long it takes before its first exchange and in all for a
// read against a driver that answers at once, so what is left is the program's own start.
void cliTable(int runs)
{
    const QString cli = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("ledconfig-cli"));
    QProcess driver;
    driver.start(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("virtual-driver")),
                 {QStringLiteral("--model"), QStringLiteral("4101")});
    if (!driver.waitForReadyRead(10000)) {
        say(QStringLiteral("ledconfig-cli: the virtual driver did not start"));
        return;
    }
    const QString port = QString::fromLocal8Bit(driver.readLine().trimmed());
    const QList<QStringList> commands{{QStringLiteral("--version")},
                                      {QStringLiteral("ports")},
                                      {QStringLiteral("read"), QStringLiteral("--port"), port}};
    say(QStringLiteral("ledconfig-cli wall time, median of %1 runs (the read's 12 exchanges with a driver that "
                       "answers at once take about 12 x 2 ms)").arg(runs));
    for (const QStringList &arguments : commands) {
        QList<double> times;
        for (int run = 0; run < runs; ++run) {
            QProcess process;
            process.setProcessEnvironment(quietEnvironment());
            QElapsedTimer clock;
            clock.start();
            process.start(cli, arguments);
            if (process.waitForFinished(30000) && process.exitCode() == 0)
                times << clock.nsecsElapsed() / 1e6;
        }
        say(QStringLiteral("%1 %2 ms").arg(arguments.join(QLatin1Char(' ')).replace(port, QStringLiteral("PORT")), -28)
                .arg(median(times), 8, 'f', 1));
    }
    say(QString());
    driver.write("quit\n");
    driver.waitForFinished(5000);
}

double idleCpu(const QString &kind, bool hidden, const QProcessEnvironment &environment, int seconds)
{
    QStringList arguments{QStringLiteral("--child-idle"), kind, QString::number(seconds)};
    if (hidden)
        arguments << QStringLiteral("hidden");
    return runChild(arguments, environment, (seconds + 30) * 1000).cpuPercent;
}

void sayIdle(const QString &what, double cpuPercent)
{
    say(QStringLiteral("%1 %2").arg(what, -30).arg(cpuPercent, 8, 'f', 3));
}

void idleTable(int seconds)
{
    say(QStringLiteral("Idle CPU over %1 s, after %2 s to settle (% of one core)").arg(seconds).arg(kSettleMs / 1000));
    const QString tool = QStringLiteral("tool");
    sayIdle(QStringLiteral("bare window"), idleCpu(QStringLiteral("bare"), false, quietEnvironment(), seconds));
    sayIdle(QStringLiteral("tool, searching (no tool)"), idleCpu(tool, false, quietEnvironment(), seconds));
    sayIdle(QStringLiteral("tool, searching, hidden"), idleCpu(tool, true, quietEnvironment(), seconds));

    QProcess driver;
    driver.start(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("virtual-driver")),
                 {QStringLiteral("--model"), QStringLiteral("4101")});
    if (!driver.waitForReadyRead(10000)) {
        say(QStringLiteral("tool, linked: the virtual driver did not start"));
        return;
    }
    QProcessEnvironment environment = quietEnvironment();
    environment.insert(QStringLiteral("LEDCONFIG_VIRTUAL_PORT"), QString::fromLocal8Bit(driver.readLine().trimmed()));
    sayIdle(QStringLiteral("tool, linked to a driver"), idleCpu(tool, false, environment, seconds));
    sayIdle(QStringLiteral("tool, linked, hidden"), idleCpu(tool, true, environment, seconds));
    driver.write("quit\n");
    driver.waitForFinished(5000);
}
}

int main(int argc, char *argv[])
{
    const QStringList arguments = [&] {
        QStringList list;
        for (int i = 0; i < argc; ++i)
            list << QString::fromLocal8Bit(argv[i]);
        return list;
    }();
    if (arguments.value(1) == QLatin1String("--child-startup") || arguments.value(1) == QLatin1String("--child-idle")) {
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
        QApplication::setAttribute(Qt::AA_EnableHighDpiScaling, true);
#endif
        QApplication application(argc, argv);
        const bool tool = arguments.value(2) == QLatin1String("tool");
        if (arguments.value(1) == QLatin1String("--child-startup"))
            return childStartup(application, tool);
        return childIdle(application, tool, arguments.value(4) == QLatin1String("hidden"), arguments.value(3).toInt());
    }
    QCoreApplication application(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Start-up time, memory and idle CPU of the tool."));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("runs"), QStringLiteral("Start-ups of each window (default 9)."),
                      QStringLiteral("count"), QStringLiteral("9")});
    parser.addOption({QStringLiteral("seconds"), QStringLiteral("Idle time measured (default 30)."),
                      QStringLiteral("seconds"), QStringLiteral("30")});
    parser.process(application);
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        say(QStringLiteral("No X display: the start-up is timed to the window mapped under X. Run it under "
                           "xvfb-run -a."));
        return 1;
    }
    startupTable(qMax(1, parser.value(QStringLiteral("runs")).toInt()));
    cliTable(qMax(1, parser.value(QStringLiteral("runs")).toInt()));
    idleTable(qMax(1, parser.value(QStringLiteral("seconds")).toInt()));
    return 0;
}

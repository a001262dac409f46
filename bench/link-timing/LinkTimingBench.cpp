/*
 * Times the real main window's read, program and batch runs against the virtual driver. Each run
 * waits for a link-watch answer, discards the queued driver events, triggers a window action, and
 * spins a local event loop until the window's own state shows the run ended. It then collects the
 * driver's exchanges to compare with the expected command sequence. runUntil is the single waiting
 * primitive: it checks its condition each time the event loop is about to sleep and records the
 * bench clock at the moment it holds. Batch runs follow the session's batchStateChanged signal and
 * ask the driver process for a swap between drivers.
 */
#include "LinkTimingBench.h"

#include "app/MainWindow.h"
#include "base/Trace.h"
#include "dialogs/programView.h"
#include "link/CommandWord.h"
#include "link/DriverCommands.h"
#include "link/DriverSession.h"
#include "link/LinkClock.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QEventLoop>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>

namespace {
// The progress value of a finished read; waitForReadEnd requires readProgress to equal it at the
// end.
const int kReadSteps = 12;
const int kRunTimeoutMs = 60000;
const int kWatchAnswerTimeoutMs = 15000;
const int kBatchTimeoutPerDriverMs = 30000;
// The driver's event lines of the last exchange are already on their way when a run ends.
const int kEventGraceMs = 50;
// A request code, compared with Exchange::command in withoutTrailingWatch.
const int kQueryDriverSn = 0x01;

// The request codes a read run sends, in order.
QList<int> readCommands()
{
    // The codes come from the session's own read plan, so the check follows any change to that
    // plan.
    QList<int> codes;
    for (int step = 0; step < DriverSession::readSteps; ++step)
        codes << CommandWord::code(DriverSession::readStep(step).command);
    return codes;
}

// The request codes of a program run with 0~10V dim, MTP on and CLO on; with read-back, the
// model query and the query of each value written, the hour counters and the firmware revision
// follow (its last model query is taken off with the watch's).
QList<int> programCommands(bool verify)
{
    DriverSettings settings;
    settings.mtpEnabled = true;
    settings.cloEnabled = true;
    // With read-back, every write that has a query counterpart adds that query's code; writes
    // without one add nothing.
    const QList<int> writes = DriverSession::programPlan(settings);
    QList<int> words = writes;
    if (verify) {
        words << CommandWord::queryDriverSn;
        for (int write : writes) {
            if (const DriverCommand *query = DriverCommands::queryFor(write))
                words << query->word;
        }
        words << CommandWord::queryOperationTime << CommandWord::queryFwVersion;
    }
    QList<int> codes;
    for (int word : qAsConst(words))
        codes << CommandWord::code(word);
    return codes;
}

enum BatchState { Programming = 0, Succeeded = 1, Failed = 2 };

template<typename T>
T *topLevel(const QString &objectName)
{
    // Returns the first top-level widget of type T whose object name matches, with any name
    // accepted when objectName is empty, or nullptr if none is found.
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        T *found = qobject_cast<T *>(widget);
        if (found && (objectName.isEmpty() || found->objectName() == objectName))
            return found;
    }
    return nullptr;
}

// The model-code query the window sends right after a program run belongs to the link watch.
QList<LineFloor::Exchange> withoutTrailingWatch(QList<LineFloor::Exchange> exchanges)
{
    // Every trailing exchange with that code is removed, so two watch polls after the run both go.
    while (!exchanges.isEmpty() && exchanges.last().command == kQueryDriverSn)
        exchanges.removeLast();
    return exchanges;
}
}

LinkTimingBench::LinkTimingBench(MainWindow &window, DriverProcess &driver)
    : m_window(window)
    , m_driver(driver)
    , m_progress(topLevel<QProgressDialog>(QStringLiteral("progressDialog")))
    , m_batchView(topLevel<programView>(QString()))
{
    // All bench times are milliseconds since construction.
    m_clock.start();
}

double LinkTimingBench::nowMs() const
{
    return m_clock.nsecsElapsed() / 1e6;
}

double LinkTimingBench::runUntil(const std::function<bool()> &done, int timeoutMs)
{
    double doneAtMs = -1;
    QEventLoop loop;
    // The doneAtMs guard keeps the first moment done held, even if aboutToBlock fires again before
    // exec returns.
    auto check = [&] {
        if (doneAtMs < 0 && done()) {
            doneAtMs = nowMs();
            loop.quit();
            // The loop is about to sleep; without a wake-up it would return only after the
            // next event, too late for a run that has to start right now.
            QAbstractEventDispatcher::instance()->wakeUp();
        }
    };
    // Checked once before the loop, so a condition that already holds returns at once without
    // handling any events.
    check();
    if (doneAtMs >= 0)
        return doneAtMs;
    // aboutToBlock is emitted whenever the dispatcher has handled its pending events and is about
    // to wait, so done is checked after each round of events.
    const QMetaObject::Connection idle = QObject::connect(QAbstractEventDispatcher::instance(),
                                                          &QAbstractEventDispatcher::aboutToBlock, &loop, check);
    // The timer's context is the loop, so it cannot fire into a later runUntil. A timeout quits
    // the loop with doneAtMs still at -1.
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    QObject::disconnect(idle);
    return doneAtMs;
}

bool LinkTimingBench::waitForWatchAnswer()
{
    // The first call drains trace text captured earlier, so only a model-query answer logged after
    // this point counts.
    Trace::takeCaptured();
    return runUntil([] { return Trace::takeCaptured().contains(QStringLiteral("Query Driver S/N")); },
                    kWatchAnswerTimeoutMs)
           >= 0;
}

bool LinkTimingBench::waitForReadEnd(double *endMs, int timeoutMs)
{
    bool started = false;
    *endMs = runUntil(
        [&] {
            const int step = m_window.readProgress();
            // The read must first be seen between step 1 and step 11, so a dialog that is still
            // hidden from before the trigger does not count as the end.
            started = started || (step >= 1 && step < kReadSteps);
            return started && !m_progress->isVisible();
        },
        timeoutMs);
    // A timeout sets endMs to -1 and returns false; a dialog that closed before step 12 also
    // returns false, with a valid endMs.
    return *endMs >= 0 && m_window.readProgress() == kReadSteps;
}

bool LinkTimingBench::waitForStartupRead(int timeoutMs)
{
    // These widgets were looked up at construction; if either was missing, nothing can be timed.
    if (!m_progress || !m_batchView)
        return false;
    double endMs = 0;
    const bool read = waitForReadEnd(&endMs, timeoutMs);
    // The startup read's exchanges are taken and dropped, so the first timed run sees none of
    // them.
    takeExchanges();
    return read;
}

QList<LineFloor::Exchange> LinkTimingBench::takeExchanges()
{
    // A condition that never holds turns runUntil into a plain 50 ms wait that handles events,
    // letting readOutput receive the driver's last lines.
    runUntil([] { return false; }, kEventGraceMs);
    return LineFloor::exchanges(m_driver.takeEvents());
}

void LinkTimingBench::triggerAction(const char *objectName)
{
    // The action must exist under that name, since the lookup's result is used directly.
    m_window.findChild<QAction *>(QLatin1String(objectName))->trigger();
}

QString LinkTimingBench::panelSummary() const
{
    // The boxes are read at call time, so the summary shows what the next program run will write.
    const bool dim = m_window.findChild<QCheckBox *>(QStringLiteral("dimCheckBox"))->isChecked();
    const bool mtp = m_window.findChild<QCheckBox *>(QStringLiteral("MTPCheckBox"))->isChecked();
    const bool clo = m_window.findChild<QCheckBox *>(QStringLiteral("CLOCheckBox"))->isChecked();
    return QStringLiteral("%1, MTP %2, CLO %3")
        .arg(dim ? QStringLiteral("0~10V dim") : QStringLiteral("smart time dim"), mtp ? "on" : "off",
             clo ? "on" : "off");
}

bool LinkTimingBench::panelsMatchBenchSettings() const
{
    // This must match exactly the text panelSummary builds for the settings programCommands
    // assumes.
    return panelSummary() == QLatin1String("0~10V dim, MTP on, CLO on");
}

LinkTimingBench::RunResult LinkTimingBench::timeRead(int number)
{
    RunResult result;
    result.kind = QStringLiteral("read");
    result.number = number;
    if (!waitForWatchAnswer())
        return result;
    // Discards earlier events such as watch polls, so the run's exchanges begin with its own first
    // request.
    m_driver.takeEvents();
    const double startMs = nowMs();
    triggerAction("readAction");
    double endMs = 0;
    result.completed = waitForReadEnd(&endMs, kRunTimeoutMs);
    // -1 marks a run that timed out.
    result.measuredMs = endMs >= 0 ? endMs - startMs : -1;
    result.exchanges = takeExchanges();
    result.expectedCommands = LineFloor::commands(result.exchanges) == readCommands();
    return result;
}

LinkTimingBench::RunResult LinkTimingBench::timeProgram(int number)
{
    RunResult result;
    result.kind = QStringLiteral("program");
    result.number = number;
    if (!waitForWatchAnswer())
        return result;
    m_driver.takeEvents();
    const double startMs = nowMs();
    triggerAction("programAction");
    const double endMs = runUntil(
        [this] {
            const int state = m_window.currentBatchState();
            return state == Succeeded || state == Failed;
        },
        kRunTimeoutMs);
    // Failed also ends the wait, but only Succeeded counts as completed.
    result.completed = endMs >= 0 && m_window.currentBatchState() == Succeeded;
    result.measuredMs = endMs >= 0 ? endMs - startMs : -1;
    result.exchanges = withoutTrailingWatch(takeExchanges());
    result.expectedCommands = LineFloor::commands(result.exchanges)
                              == programCommands(m_window.driverSession().verifiesAfterProgramming());
    closeBatchView();
    return result;
}

void LinkTimingBench::closeBatchView()
{
    // Closed with Done when that is enabled and otherwise hidden, so the next run starts with the
    // view closed.
    QPushButton *done = m_batchView->findChild<QPushButton *>(QStringLiteral("doneBtn"));
    if (done && done->isEnabled())
        done->click();
    else
        m_batchView->hide();
}

LinkTimingBench::BatchResult LinkTimingBench::timeBatch(int drivers, int swapMs)
{
    BatchResult result;
    result.drivers = drivers;
    result.swapMs = swapMs;
    if (!waitForWatchAnswer())
        return result;
    m_driver.takeEvents();
    const double startMs = nowMs();
    DriverSession &session = m_window.driverSession();
    // Followed on the session's signal, so each moment is taken when the view is told.
    const QMetaObject::Connection follow = QObject::connect(&session, &DriverSession::batchStateChanged, [&](int state) {
        const double atMs = nowMs() - startMs;
        if (state == Programming) {
            if (!result.timings.isEmpty())
                result.watchPeriodMs = session.checkConnTimer()->interval();
            result.timings.append(DriverTiming{atMs, -1, -1});
            return;
        }
        const bool ended = state == Succeeded || state == Failed;
        // Other states, and a repeated end for a driver that already has its runEndMs, are
        // ignored.
        if (!ended || result.timings.isEmpty() || result.timings.last().runEndMs >= 0)
            return;
        DriverTiming &driver = result.timings.last();
        driver.runEndMs = atMs;
        result.finishedAtMs.append(atMs);
        ++(state == Succeeded ? result.succeeded : result.failed);
        // No swap follows the last driver.
        if (result.finishedAtMs.size() < drivers) {
            m_driver.command(QStringLiteral("swap %1").arg(swapMs));
            driver.putOnMs = atMs + swapMs;
        }
    });
    triggerAction("programAction");
    // The timeout grows with the batch: 30 s for each driver.
    const double endMs = runUntil([&] { return result.finishedAtMs.size() == drivers; },
                                  drivers * kBatchTimeoutPerDriverMs);
    QObject::disconnect(follow);
    result.measuredMs = endMs >= 0 ? endMs - startMs : -1;
    result.exchanges = takeExchanges();
    closeBatchView();
    return result;
}

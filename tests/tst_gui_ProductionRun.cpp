// Production runs through the main window: the read-back check after programming, its
// setting, and one row in the production record for every run of a batch.
#include "app/MainWindow.h"
#include "dialogs/Prompt.h"
#include "dialogs/programView.h"
#include "files/Profile.h"
#include "link/DriverSession.h"
#include "link/LinkClock.h"
#include "records/ProductionRecord.h"
#include "support-gui/Find.h"
#include "support-gui/SimulatedWindow.h"
#include "support/RecordDatabase.h"
#include "support/SettingsSandbox.h"
#include "support/SimulatedTool.h"
#include "support/TraceRecorder.h"

#include <QAction>
#include <QDir>
#include <QMessageBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Upper bound in milliseconds for the waits on window and driver state below; a wait that runs out
// returns false and the enclosing QVERIFY then fails.
const int kWaitMs = 60000;

// Polls the window's batch state until it equals state, returning false if kWaitMs passes first.
// The numbers compared are the states as the window reports them.
bool waitForBatchState(MainWindow &window, int state)
{
    return TraceRecorder::waitUntil([&] { return window.currentBatchState() == state; }, kWaitMs);
}
}

// Each test slot builds a fresh MainWindow on a SimulatedTool, drives it through its actions and
// widgets, and checks the batch view, the boxes shown and, where a ProductionRecord is linked, the
// rows it stores.
class ProductionRunTest : public QObject
{
    Q_OBJECT

private:
    // Entered once in initTestCase, before any window exists, and kept for the whole run; the
    // verify setting turned off by one window is read back by the next window through it.
    SettingsSandbox settings;
    // One temporary folder serves every slot, so each slot gives its record file its own name
    // (batch, verify, unknown).
    QTemporaryDir folder;

    // Builds record settings whose file lies in folder; the station set here is what the program
    // rows are expected to carry.
    RecordSettings recordIn(const QString &name)
    {
        RecordSettings record;
        record.file = folder.filePath(name);
        record.station = QStringLiteral("bench 3");
        record.operatorName = QStringLiteral("tester");
        return record;
    }

    // Finds a label by object name in the programView top-level; the view must already exist, as
    // it does once programAction has been triggered.
    static QLabel *batchLabel(const char *name) { return Find::child<QLabel>(*Find::topLevel<programView>(), name); }

    // Closes the view the way named: the Done button, the Escape key, or, for any other text,
    // close(), the route of the window's own close.
    static void closeView(programView &view, const QString &how)
    {
        if (how == QLatin1String("Done"))
            Find::child<QPushButton>(view, "doneBtn")->click();
        else if (how == QLatin1String("Escape"))
            QTest::keyClick(&view, Qt::Key_Escape);
        else
            view.close();
    }

private Q_SLOTS:
    // Prompts are scripted before any window opens, so the boxes a run raises are recorded for
    // Prompt::shown() and answered from the queue.
    void initTestCase()
    {
        QVERIFY(settings.enter());
        QVERIFY(folder.isValid());
        Prompt::setScripted(true);
    }

    // Clears the recorded boxes and hides a view left open, so the next slot's box counts and
    // visibility checks start fresh.
    void cleanup()
    {
        Prompt::clearShown();
        if (programView *view = Find::topLevelOrNull<programView>())
            view->hide();
    }

    void batchLeavesOneRowPerDriverWithTheValuesWrittenAndReadBack()
    {
        SimulatedTool driver({"--model", "4102"});
        ProductionRecord record(recordIn("batch.sqlite"));
        MainWindow::Link link = SimulatedWindow::linkOf(driver);
        link.record = &record;
        MainWindow window(link);
        // The window reads the driver first; programming is started only after that read has
        // ended.
        QVERIFY(TraceRecorder::waitUntil([&] { return SimulatedWindow::readEnded(window, 3); }, kWaitMs));
        // Custom current mode with 1250, the value the written and read-back profiles must both
        // hold below.
        Find::child<QRadioButton>(window, "currentRadioBtn_2")->click();
        Find::child<QSpinBox>(window, "customSpinBox")->setValue(1250);

        // The driver on the tool is programmed at once, bringing the batch to state 1.
        Find::child<QAction>(window, "programAction")->trigger();
        QVERIFY(waitForBatchState(window, 1));
        // Two more drivers: "silent on" makes the driver vanish (state 4), outputCurrent 700 makes
        // it differ from what was written, and "silent off" brings it back to be programmed,
        // returning the batch to state 1. One plus two gives the 3 pcs checked next.
        for (int next = 0; next < 2; ++next) {
            QVERIFY(driver.send("silent on"));
            QVERIFY(waitForBatchState(window, 4));
            QVERIFY(driver.send("set outputCurrent 700"));
            QVERIFY(driver.send("silent off"));
            QVERIFY(waitForBatchState(window, 1));
        }
        QCOMPARE(batchLabel("successLabel")->text(), QString("3 pcs"));

        // The record stores rows on its own thread; flush waits up to 10 s for the queued rows
        // before they are looked up.
        QVERIFY(record.flush(10000));
        RecordFilter programs;
        programs.action = QStringLiteral("program");
        // Rows filtered to the program action: one per programmed driver, three in all.
        const RecordLookup lookup = record.lookUp(programs, 0, 10000);
        QCOMPARE(lookup.runs.size(), 3);
        for (const RunRecord &run : lookup.runs) {
            QCOMPARE(run.result, QString("ok"));
            QCOMPARE(run.modelCode, 4102);
            QCOMPARE(run.modelName, QString("SL-060-1400 60W Street Light Driver"));
            QCOMPARE(run.station, QString("bench 3"));
            QCOMPARE(run.interface, QString("serial"));
            QCOMPARE(run.toolSerial, QString("VIRTUAL"));
            QCOMPARE(run.attempts, 1);
            QCOMPARE(run.fwVersion, 3);
            Profile written;
            Profile readBack;
            // parts is only a required out argument here; both parses must succeed and the
            // profiles are compared field by field.
            int parts = 0;
            QVERIFY(Profile::fromText(run.settingsWritten, &written, &parts));
            QVERIFY(Profile::fromText(run.valuesReadBack, &readBack, &parts));
            QCOMPARE(written.currentValue, 1250);
            QCOMPARE(readBack.currentValue, 1250);
            // startDimVoltage is not set by this slot, so 8.5 in both profiles shows that an
            // untouched form value is also written and read back.
            QCOMPARE(written.startDimVoltage, 8.5);
            QCOMPARE(readBack.startDimVoltage, 8.5);
            QCOMPARE(readBack.cloTimer, written.cloTimer);
        }
        // Read-backs after programming are kept inside the program rows, so the one read row is
        // the window's first read of the driver.
        RecordFilter reads;
        reads.action = QStringLiteral("read");
        QCOMPARE(record.lookUp(reads, 0, 10000).runs.size(), 1);
    }

    void valueNotKeptFailsTheDriverAndSaysWhich()
    {
        // --forget setOutputCurrent makes the driver drop the output current it is sent, so the
        // read-back after programming differs from the 900 written.
        SimulatedTool driver({"--model", "4102", "--forget", "setOutputCurrent"});
        ProductionRecord record(recordIn("verify.sqlite"));
        MainWindow::Link link = SimulatedWindow::linkOf(driver);
        link.record = &record;
        MainWindow window(link);
        QVERIFY(TraceRecorder::waitUntil([&] { return SimulatedWindow::readEnded(window, 3); }, kWaitMs));
        Find::child<QRadioButton>(window, "currentRadioBtn_2")->click();
        Find::child<QSpinBox>(window, "customSpinBox")->setValue(900);

        // The box opens once the run has ended: recorded, and the link watched again.
        int recordedWhenShown = -1;
        // Captured with recordedWhenShown inside the watcher at the moment the warning box opens;
        // -1 and false remain if no box is shown.
        bool watchingWhenShown = false;
        Prompt::setWatcher([&](const Prompt::Shown &) {
            // Read from the file itself, as after the tool was killed with the box up.
            RecordDatabase file(record.settings().file);
            // Counting program rows in the database file itself shows the failed run was already
            // stored when the box appeared, not merely queued in the record.
            recordedWhenShown = file.value("SELECT COUNT(*) FROM runs WHERE action = 'program'").toInt();
            // An active checkConnTimer at that moment shows the window was watching the link again
            // while the box was up.
            watchingWhenShown = Find::child<LinkTimer>(window, "checkConnTimer")->isActive();
        });
        Find::child<QAction>(window, "programAction")->trigger();
        // A failed verify brings the batch to state 2.
        QVERIFY(waitForBatchState(window, 2));
        QVERIFY(TraceRecorder::waitUntil([] { return !Prompt::shown().isEmpty(); }, kWaitMs));
        // The watcher captures this slot's locals by reference; clearing it keeps later boxes from
        // running it once they are gone.
        Prompt::setWatcher({});
        QCOMPARE(recordedWhenShown, 1);
        QVERIFY(watchingWhenShown);
        QCOMPARE(batchLabel("failLabel")->text(), QString("1 pcs"));
        // The failure line names the field with both values, 900 written and 700 read, and its
        // tooltip repeats it in full.
        QCOMPARE(batchLabel("subTitleLabel")->text(), QString("Verify failed: outputCurrent: wrote 900, read 700"));
        QCOMPARE(batchLabel("subTitleLabel")->toolTip(), QString("Verify failed: outputCurrent: wrote 900, read 700"));
        QCOMPARE(Prompt::shown().size(), 1);
        QCOMPARE(Prompt::shown().first().kind, QString("warning"));
        QVERIFY(Prompt::shown().first().text.contains("outputCurrent"));

        QVERIFY(record.flush(10000));
        RecordFilter programs;
        programs.action = QStringLiteral("program");
        const RecordLookup lookup = record.lookUp(programs, 0, 10000);
        QCOMPARE(lookup.runs.size(), 1);
        // verify-failed is the stored result for a run whose read-back did not match.
        QCOMPARE(lookup.runs.first().result, QString("verify-failed"));
    }

    // A read that ended early records no values: unknown is empty or NULL, never the panels'.
    // A reset is recorded with the driver and the hours it had before.
    void runsRecordOnlyWhatWasRead()
    {
        // operationHours 5000 on the driver is the ledModuleHours expected in the ok read and in
        // the reset row.
        SimulatedTool driver({"--model", "4102", "--set", "operationHours", "5000"});
        ProductionRecord record(recordIn("unknown.sqlite"));
        MainWindow::Link link = SimulatedWindow::linkOf(driver);
        link.record = &record;
        MainWindow window(link);
        QVERIFY(TraceRecorder::waitUntil([&] { return SimulatedWindow::readEnded(window, 3); }, kWaitMs));
        QVERIFY(TraceRecorder::waitUntil([&] { return window.driverSession().state() == DriverSession::State::DriverShown; },
                                         kWaitMs));

        // Answers sent so far; waiting for four more makes sure the read started next is under way
        // before the driver goes silent.
        const int answered = driver.sentAnswers().size();
        Find::child<QAction>(window, "readAction")->trigger();
        QVERIFY(TraceRecorder::waitUntil([&] { return driver.sentAnswers().size() >= answered + 4; }, kWaitMs));
        // Going silent mid-read ends the read early; the wait is for the session to leave Reading.
        QVERIFY(driver.send("silent on"));
        QVERIFY(TraceRecorder::waitUntil([&] { return window.driverSession().state() != DriverSession::State::Reading; },
                                         kWaitMs));
        // The driver answers again and the window shows it once more after reading it anew.
        QVERIFY(driver.send("silent off"));
        QVERIFY(TraceRecorder::waitUntil([&] { return window.driverSession().state() == DriverSession::State::DriverShown; },
                                         kWaitMs));
        // Ok is queued before resetAction so the reset's confirmation is answered; two boxes are
        // recorded in all by the end.
        Prompt::queueAnswer(QMessageBox::Ok);
        Find::child<QAction>(window, "resetAction")->trigger();
        QVERIFY(TraceRecorder::waitUntil([] { return Prompt::shown().size() == 2; }, kWaitMs));

        QVERIFY(record.flush(10000));
        // A default RecordFilter sets no action, so rows of every action are looked up and sorted
        // by action below.
        const RecordLookup lookup = record.lookUp(RecordFilter(), 0, 10000);
        QVERIFY2(lookup.error.isEmpty(), qPrintable(lookup.error));
        QVector<RunRecord> reads;
        RunRecord reset;
        // Reads are prepended, reversing the order lookUp returns them in; the checks expect the
        // cut read at index 1 and an ok read carrying 5000 hours first.
        for (const RunRecord &run : lookup.runs) {
            if (run.action == QLatin1String("read"))
                reads.prepend(run);
            else if (run.action == QLatin1String("reset"))
                reset = run;
        }
        QVERIFY(reads.size() >= 2);
        const RunRecord cut = reads.at(1);
        // The cut read records timeout and keeps the model code, but leaves every value it did not
        // read empty or -1 instead of the panels' values.
        QCOMPARE(cut.result, QString("timeout"));
        QCOMPARE(cut.modelCode, 4102);
        QCOMPARE(cut.valuesReadBack, QString());
        QCOMPARE(cut.fwVersion, -1);
        QCOMPARE(cut.ledModuleHours, qint64(-1));
        QCOMPARE(cut.driverHours, qint64(-1));
        QCOMPARE(reads.first().result, QString("ok"));
        QCOMPARE(reads.first().ledModuleHours, qint64(5000));

        // The reset row carries the model, firmware and hours read before the reset, while the
        // dump afterwards shows operationHours set to 0.
        QCOMPARE(reset.result, QString("ok"));
        QCOMPARE(reset.modelCode, 4102);
        QCOMPARE(reset.ledModuleHours, qint64(5000));   // before the reset
        QCOMPARE(reset.driverHours, qint64(1200));
        QCOMPARE(reset.fwVersion, 3);
        QCOMPARE(driver.dump().value("operationHours"), QString("0"));
    }

    // The record's trouble stays in the window's status line until a store takes the runs.
    void recordProblemStaysInTheStatusLine()
    {
        // blocked holds a folder created at the path the record file should take, so the record
        // cannot open its file there.
        QTemporaryDir blocked;
        const QString path = QDir(blocked.path()).filePath("record.sqlite");
        QVERIFY(QDir().mkpath(path));   // a folder where the file should be
        SimulatedTool driver({"--model", "4102"});
        // recordIn gives the usual station and operator; only the file is moved to the blocked
        // path.
        RecordSettings settings = recordIn("unused.sqlite");
        settings.file = path;
        ProductionRecord broken(settings);
        MainWindow::Link link = SimulatedWindow::linkOf(driver);
        link.record = &broken;
        MainWindow window(link);
        QVERIFY(TraceRecorder::waitUntil([&] { return SimulatedWindow::readEnded(window, 3); }, kWaitMs));
        QLabel *status = Find::child<QLabel>(window, "recordStatusLabel");
        // The record works on its own thread in real time: these waits are real ones.
        QVERIFY(!broken.flush(10000));
        QTRY_VERIFY_WITH_TIMEOUT(!status->isHidden(), 10000);
        QVERIFY2(status->text().contains(path), qPrintable(status->text()));

        // The folder goes; the next try stores the waiting run and the line clears.
        QVERIFY(QDir(path).removeRecursively());
        // Once the folder is gone, the next flush stores the run still waiting and the label hides
        // again.
        QVERIFY(broken.flush(10000));
        QTRY_VERIFY_WITH_TIMEOUT(status->isHidden(), 10000);
    }

    // Nine rows: each way of closing against states 1, 2 and 4, named like "Escape in state 2".
    void batchViewEndsTheSeriesHoweverItIsClosed_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("state");
        for (const char *how : {"Done", "Escape", "close"}) {
            for (const int state : {1, 2, 4})
                QTest::newRow(qPrintable(QStringLiteral("%1 in state %2").arg(how).arg(state))) << how << state;
        }
    }

    // Done, Escape or the window's close in any state in which the view may go: the view goes,
    // the series is over, and a driver put on afterwards is not programmed.
    void batchViewEndsTheSeriesHoweverItIsClosed()
    {
        QFETCH(QString, how);
        QFETCH(int, state);
        SimulatedTool driver({"--model", "4102"});
        MainWindow window(SimulatedWindow::linkOf(driver));
        QVERIFY(TraceRecorder::waitUntil([&] { return SimulatedWindow::readEnded(window, 3); }, kWaitMs));
        // With the driver refusing everything, programming fails and the batch reaches state 2
        // instead of 1.
        if (state == 2)
            QVERIFY(driver.send("refuse all"));
        Find::child<QAction>(window, "programAction")->trigger();
        QVERIFY(waitForBatchState(window, state == 2 ? 2 : 1));
        // State 4 is reached from state 1 by making the driver go silent.
        if (state == 4) {
            QVERIFY(driver.send("silent on"));
            QVERIFY(waitForBatchState(window, 4));
        }
        programView *view = Find::topLevel<programView>();
        QVERIFY(view->isVisible());

        closeView(*view, how);

        // Whatever the way, the view is hidden, the series is Closed and the success count is
        // reset to "------".
        QVERIFY(!view->isVisible());
        QCOMPARE(window.driverSession().series(), DriverSession::Series::Closed);
        QCOMPARE(batchLabel("successLabel")->text(), QString("------"));
        // A new driver is put on: it accepts again, vanishes, has its output current changed to
        // 700 and then returns.
        QVERIFY(driver.send("refuse none"));
        QVERIFY(driver.send("silent on"));
        QVERIFY(driver.send("set outputCurrent 700"));
        QVERIFY(TraceRecorder::waitUntil([&] { return window.driverSession().state() == DriverSession::State::Linked
                                                      || window.driverSession().state() == DriverSession::State::Searching; },
                                         kWaitMs));
        // Frames from before the return are dropped, so the check below sees only what the window
        // sent to the returned driver.
        driver.clearFrames();
        QVERIFY(driver.send("silent off"));
        QVERIFY(TraceRecorder::waitUntil([&] { return window.driverSession().state() == DriverSession::State::DriverShown; },
                                         kWaitMs));
        // No frame containing 0302 was received and outputCurrent stayed 700, so the returned
        // driver was read but not programmed.
        QVERIFY2(!driver.receivedFrames().join(' ').contains(QStringLiteral("0302")),
                 qPrintable(driver.receivedFrames().join(' ')));
        QCOMPARE(driver.dump().value("outputCurrent"), QString("700"));
        QVERIFY(!view->isVisible());
    }

    // While a driver is being programmed or retried, neither Escape nor closing takes the
    // view away: the run goes on in sight, and the view can be closed once it has ended.
    void batchViewStaysWhileADriverIsProgrammed()
    {
        // Refusing all keeps the run retrying and ending failed, which leaves time to try closing
        // in states 0 and 3.
        SimulatedTool driver({"--model", "4102", "--refuse", "all"});
        MainWindow window(SimulatedWindow::linkOf(driver));
        QVERIFY(TraceRecorder::waitUntil([&] { return SimulatedWindow::readEnded(window, 3); }, kWaitMs));
        Find::child<QAction>(window, "programAction")->trigger();
        programView *view = Find::topLevel<programView>();
        // Right after programAction the batch is in state 0.
        QCOMPARE(window.currentBatchState(), 0);
        // Neither Escape nor close takes the view away while the driver is being worked on.
        for (const char *how : {"Escape", "close"}) {
            closeView(*view, how);
            QVERIFY(view->isVisible());
        }
        QVERIFY(waitForBatchState(window, 3));
        for (const char *how : {"Escape", "close"}) {
            closeView(*view, how);
            QVERIFY(view->isVisible());
        }
        QCOMPARE(window.driverSession().series(), DriverSession::Series::Programming);
        // The failed run ends in state 2 with one failure counted and the view still shown.
        QVERIFY(waitForBatchState(window, 2));
        QVERIFY(view->isVisible());
        QCOMPARE(batchLabel("failLabel")->text(), QString("1 pcs"));
        // Once the run has ended, Escape closes the view and ends the series.
        closeView(*view, "Escape");
        QVERIFY(!view->isVisible());
        QCOMPARE(window.driverSession().series(), DriverSession::Series::Closed);
    }

    void verifyCanBeTurnedOffAndStaysOff()
    {
        {
            // --forget all would fail any read-back, so reaching state 1 below shows verification
            // was really off.
            SimulatedTool driver({"--model", "4102", "--forget", "all"});
            MainWindow window(SimulatedWindow::linkOf(driver));
            QAction *verify = Find::child<QAction>(window, "verifyAction");
            // Verify starts checked; triggering the checkable action turns it off in the session.
            QVERIFY(verify->isChecked());
            verify->trigger();
            QVERIFY(!window.driverSession().verifiesAfterProgramming());
            QVERIFY(TraceRecorder::waitUntil([&] { return SimulatedWindow::readEnded(window, 3); }, kWaitMs));
            Find::child<QAction>(window, "programAction")->trigger();
            QVERIFY(waitForBatchState(window, 1));
            // Done ends the series before the window and tool leave scope.
            Find::child<QPushButton>(*Find::topLevel<programView>(), "doneBtn")->click();
        }
        // A new window reads the stored setting, so verify stays off.
        SimulatedTool driver({"--model", "4102"});
        MainWindow window(SimulatedWindow::linkOf(driver));
        QVERIFY(!Find::child<QAction>(window, "verifyAction")->isChecked());
        QVERIFY(!window.driverSession().verifiesAfterProgramming());
        // Turning it back on stores the checked state again for any later window in the sandbox.
        Find::child<QAction>(window, "verifyAction")->trigger();
    }
};

// QTEST_MAIN creates the application object and runs each private slot as a test.
QTEST_MAIN(ProductionRunTest)
#include "tst_gui_ProductionRun.moc"

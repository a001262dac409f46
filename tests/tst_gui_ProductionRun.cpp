// Production runs through the main window: the read-back check after programming, its
// setting, and one row in the production record for every run of a batch.
#include "app/MainWindow.h"
#include "dialogs/Prompt.h"
#include "dialogs/programView.h"
#include "files/Profile.h"
#include "link/DriverSession.h"
#include "records/ProductionRecord.h"
#include "support-gui/Find.h"
#include "support-gui/SimulatedWindow.h"
#include "support/SettingsSandbox.h"
#include "support/SimulatedTool.h"
#include "support/TraceRecorder.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

namespace {
const int kWaitMs = 60000;

bool waitForBatchState(MainWindow &window, int state)
{
    return TraceRecorder::waitUntil([&] { return window.currentBatchState() == state; }, kWaitMs);
}
}

class ProductionRunTest : public QObject
{
    Q_OBJECT

private:
    SettingsSandbox settings;
    QTemporaryDir folder;

    RecordSettings recordIn(const QString &name)
    {
        RecordSettings record;
        record.file = folder.filePath(name);
        record.station = QStringLiteral("bench 3");
        record.operatorName = QStringLiteral("tester");
        return record;
    }

    static QLabel *batchLabel(const char *name) { return Find::child<QLabel>(*Find::topLevel<programView>(), name); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(settings.enter());
        QVERIFY(folder.isValid());
        Prompt::setScripted(true);
    }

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
        QVERIFY(TraceRecorder::waitUntil([&] { return window.fwRevision() == 3; }, kWaitMs));
        Find::child<QRadioButton>(window, "currentRadioBtn_2")->click();
        Find::child<QSpinBox>(window, "customSpinBox")->setValue(1250);

        Find::child<QAction>(window, "programAction")->trigger();
        QVERIFY(waitForBatchState(window, 1));
        for (int next = 0; next < 2; ++next) {
            QVERIFY(driver.send("silent on"));
            QVERIFY(waitForBatchState(window, 4));
            QVERIFY(driver.send("set outputCurrent 700"));
            QVERIFY(driver.send("silent off"));
            QVERIFY(waitForBatchState(window, 1));
        }
        QCOMPARE(batchLabel("successLabel")->text(), QString("3 pcs"));

        QVERIFY(record.flush(10000));
        RecordFilter programs;
        programs.action = QStringLiteral("program");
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
            int parts = 0;
            QVERIFY(Profile::fromText(run.settingsWritten, &written, &parts));
            QVERIFY(Profile::fromText(run.valuesReadBack, &readBack, &parts));
            QCOMPARE(written.currentValue, 1250);
            QCOMPARE(readBack.currentValue, 1250);
            QCOMPARE(written.startDimVoltage, 8.5);
            QCOMPARE(readBack.startDimVoltage, 8.5);
            QCOMPARE(readBack.cloTimer, written.cloTimer);
        }
        RecordFilter reads;
        reads.action = QStringLiteral("read");
        QCOMPARE(record.lookUp(reads, 0, 10000).runs.size(), 1);
    }

    void valueNotKeptFailsTheDriverAndSaysWhich()
    {
        SimulatedTool driver({"--model", "4102", "--forget", "setOutputCurrent"});
        ProductionRecord record(recordIn("verify.sqlite"));
        MainWindow::Link link = SimulatedWindow::linkOf(driver);
        link.record = &record;
        MainWindow window(link);
        QVERIFY(TraceRecorder::waitUntil([&] { return window.fwRevision() == 3; }, kWaitMs));
        Find::child<QRadioButton>(window, "currentRadioBtn_2")->click();
        Find::child<QSpinBox>(window, "customSpinBox")->setValue(900);

        Find::child<QAction>(window, "programAction")->trigger();
        QVERIFY(waitForBatchState(window, 2));
        QCOMPARE(batchLabel("failLabel")->text(), QString("1 pcs"));
        QCOMPARE(batchLabel("subTitleLabel")->text(), QString("Verify failed: outputCurrent"));
        QCOMPARE(Prompt::shown().size(), 1);
        QCOMPARE(Prompt::shown().first().kind, QString("warning"));
        QVERIFY(Prompt::shown().first().text.contains("outputCurrent"));

        QVERIFY(record.flush(10000));
        RecordFilter programs;
        programs.action = QStringLiteral("program");
        const RecordLookup lookup = record.lookUp(programs, 0, 10000);
        QCOMPARE(lookup.runs.size(), 1);
        QCOMPARE(lookup.runs.first().result, QString("verify-failed"));
    }

    void verifyCanBeTurnedOffAndStaysOff()
    {
        {
            SimulatedTool driver({"--model", "4102", "--forget", "all"});
            MainWindow window(SimulatedWindow::linkOf(driver));
            QAction *verify = Find::child<QAction>(window, "verifyAction");
            QVERIFY(verify->isChecked());
            verify->trigger();
            QVERIFY(!window.driverSession().verifiesAfterProgramming());
            QVERIFY(TraceRecorder::waitUntil([&] { return window.fwRevision() == 3; }, kWaitMs));
            Find::child<QAction>(window, "programAction")->trigger();
            QVERIFY(waitForBatchState(window, 1));
            Find::child<QPushButton>(*Find::topLevel<programView>(), "doneBtn")->click();
        }
        SimulatedTool driver({"--model", "4102"});
        MainWindow window(SimulatedWindow::linkOf(driver));
        QVERIFY(!Find::child<QAction>(window, "verifyAction")->isChecked());
        QVERIFY(!window.driverSession().verifiesAfterProgramming());
        Find::child<QAction>(window, "verifyAction")->trigger();
    }
};

QTEST_MAIN(ProductionRunTest)
#include "tst_gui_ProductionRun.moc"

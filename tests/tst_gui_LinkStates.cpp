// The main window's link states on a simulated tool: loss with the batch view open, port errors, spoilt answers, unidentified drivers.
#include "app/MainWindow.h"
#include "link/LinkClock.h"
#include "dialogs/Prompt.h"
#include "dialogs/programView.h"
#include "link/CommandWord.h"
#include "support-gui/Find.h"
#include "support-gui/LinkChecks.h"
#include "support-gui/LinkedWindowTest.h"
#include "support-gui/SimulatedWindow.h"
#include "support-gui/VirtualPortWindow.h"
#include "support/NfcStateFile.h"
#include "support/TraceRecorder.h"
#include "support/SimulatedTool.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMovie>
#include <QProgressDialog>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <memory>

class LinkStatesTest : public LinkedWindowTest
{
    Q_OBJECT

private Q_SLOTS:
    // The driver starts as model 4102 with MTP on and an output current of 900, so the panels have
    // known values to keep through the loss.
    void lossWithTheBatchViewOpenWaitsAndKeepsThePanels()
    {
        SimulatedTool driver({"--model", "4102", "--set", "mtpEnabled", "1", "--set", "outputCurrent", "900"});
        TraceRecorder trace;
        std::unique_ptr<MainWindow> window = SimulatedWindow::create(driver);
        QVERIFY(waitForWholeRead(*window));

        // The batch view is opened only once the driver's serial-number answer has been traced, so
        // the link is up when programAction fires.
        QVERIFY(trace.waitForNext(driverSnAnswer, linkTimeoutMs));
        Find::child<QAction>(*window, "programAction")->trigger();
        QVERIFY(TraceRecorder::waitUntil([&] { return window->currentBatchState() == 1; }, readTimeoutMs));
        programView *view = Find::topLevel<programView>();
        QVERIFY(view->isVisible());

        QVERIFY(trace.waitForNext(driverSnAnswer, linkTimeoutMs));
        driver.stop();
        QVERIFY(TraceRecorder::waitUntil([&] { return window->linkedInterface() == 0; }, linkTimeoutMs));

        // The series stays open and waits; the panels keep what the operator is programming.
        QVERIFY(view->isVisible());
        // After the loss the batch state reads 4, not 1, while the view stays open showing its
        // waiting title.
        QCOMPARE(window->currentBatchState(), 4);
        QCOMPARE(view->findChild<QLabel *>("titleLabel")->text(), QString("Wait for LED Driver ....!"));
        QCOMPARE(LinkChecks::labelText(*window, "interfaceLabel"), noLink);
        QVERIFY(LinkChecks::showsBlinkingLed(Find::child<QLabel>(*window, "driverLedLabel")));
        QVERIFY(LinkChecks::showsBlinkingLed(Find::child<QLabel>(*window, "comLedLabel")));
        QVERIFY(LinkChecks::driverActionsDisabled(*window));
        // The product index and the combo box both stay at 2, the model read before the loss.
        QCOMPARE(window->chosenProductIndex(), qint16(2));
        QCOMPARE(Find::child<QComboBox>(*window, "driverComboBox")->currentIndex(), 2);
        QCOMPARE(Find::child<QSpinBox>(*window, "customSpinBox")->value(), 900);
        QVERIFY(Find::child<QCheckBox>(*window, "MTPCheckBox")->isChecked());
        QVERIFY(Find::child<QCheckBox>(*window, "MTPCheckBox")->isEnabled());

        // The next tool, under another name, with a fresh driver of the chosen model is programmed by itself.
        QVERIFY(driver.send("set outputCurrent 700"));
        QVERIFY(driver.send("set mtpEnabled 0"));
        // Clearing old frames lets the filter below see only frames sent after the driver is
        // plugged in again.
        driver.clearFrames();
        const QString nextPath = QStringLiteral("/dev/ttySIM1");
        // The driver is plugged in again under a new device path, and the interface label must
        // show that path.
        driver.plug(nextPath);
        QVERIFY(TraceRecorder::waitUntil([&] { return window->currentBatchState() == 1; }, readTimeoutMs));
        QCOMPARE(LinkChecks::labelText(*window, "interfaceLabel"), nextPath);
        QCOMPARE(view->findChild<QLabel *>("successLabel")->text(), QString("2 pcs"));
        // At least one frame beginning "0302" has to reach the driver after it is plugged in
        // again.
        QVERIFY(!driver.receivedFrames().filter(QRegularExpression("^0302")).isEmpty());
        QCOMPARE(driver.dump().value("outputCurrent"), QString("900"));
        QCOMPARE(driver.dump().value("mtpEnabled"), QString("1"));
    }

    void portThatCannotBeOpenedIsTracedAndSearchedAgain()
    {
        // Model 0 gives a linked tool with no identified driver, so only the link itself is
        // tested.
        SimulatedTool driver({"--model", "0"});
        TraceRecorder trace;
        std::unique_ptr<MainWindow> window = SimulatedWindow::create(driver);
        QCOMPARE(window->linkedInterface(), 1);
        QVERIFY(trace.waitForNext(driverSnAnswer, linkTimeoutMs));

        // The tool vanishes between the watch's look at the port list and the next exchange.
        driver.stop();
        // The exchange is forced at once, so the port is opened after the device is gone.
        window->sendCommand(CommandWord::queryDriverSn);
        QVERIFY(TraceRecorder::waitUntil([&] { return trace.countStartingWith("Status: Not running, ") > 0; },
                                         linkTimeoutMs));
        // The trace must name the exact device path and error code 1 from the failed open.
        QVERIFY(trace.lines().contains(QString("Status: Not running, Can't open %1, error code 1.").arg(driver.devicePath())));
        QCOMPARE(window->linkedInterface(), 0);
        QCOMPARE(LinkChecks::labelText(*window, "interfaceLabel"), noLink);
        QCOMPARE(LinkChecks::labelText(*window, "toolLlabel"), noLink);
        QVERIFY(LinkChecks::showsBlinkingLed(Find::child<QLabel>(*window, "comLedLabel")));
        QVERIFY(LinkChecks::driverActionsDisabled(*window));
        // The detect timer running while the connection-check timer is stopped shows the window
        // has gone back to searching for a port.
        QVERIFY(Find::child<LinkTimer>(*window, "detectTimer")->isActive());
        QVERIFY(!Find::child<LinkTimer>(*window, "checkConnTimer")->isActive());
    }

    void unrecognisedAnswerEndsAReadAsATimeoutDoes_data()
    {
        // Each row holds a command for the simulated driver that spoils its next answer in a
        // different way.
        QTest::addColumn<QString>("fault");
        QTest::newRow("garbled key") << "garble on";
        QTest::newRow("truncated payload") << "truncate on";
    }

    void unrecognisedAnswerEndsAReadAsATimeoutDoes()
    {
        QFETCH(QString, fault);
        // No model at first, so nothing is read before Read is pressed.
        SimulatedTool driver({"--model", "0", "--set", "outputCurrent", "1150", "--set", "dimMode", "1"});
        TraceRecorder trace;
        std::unique_ptr<MainWindow> window = SimulatedWindow::create(driver);

        QVERIFY(trace.waitForNext(driverSnAnswer, linkTimeoutMs));
        QVERIFY(driver.send("model 4102"));
        driver.clearFrames();
        // Clearing the trace means the contains() check below sees only lines written after Read
        // was pressed.
        trace.clear();
        Find::child<QAction>(*window, "readAction")->trigger();
        QProgressDialog *progress = Find::topLevel<QProgressDialog>();
        QVERIFY(progress->isVisible());
        // Model code, output current and dim mode come through; the fourth answer is spoilt.
        QVERIFY(TraceRecorder::waitUntil([&] { return driver.sentAnswers().size() >= 3; }, linkTimeoutMs));
        QVERIFY(driver.send(fault));
        QVERIFY(TraceRecorder::waitUntil([&] { return !progress->isVisible(); }, linkTimeoutMs));

        // Exactly four frames reached the driver, so the spoilt answer ended the read with no
        // further query and no retry.
        QCOMPARE(driver.receivedFrames().size(), 4);
        QCOMPARE(window->readProgress(), 0);
        QVERIFY(Find::child<LinkTimer>(*window, "checkConnTimer")->isActive());
        // The values from the three good answers remain: the product index stays 0, the held
        // current is 1150, and smart dim is checked from dim mode 1.
        QCOMPARE(window->chosenProductIndex(), qint16(0));
        QCOMPARE(window->heldOutputCurrent(), qint16(1150));
        QVERIFY(Find::child<QCheckBox>(*window, "smartDimCheckBox")->isChecked());
        QVERIFY(!trace.lines().contains("queryDimFunction"));

        // The watch goes on; its spoilt answer starts nothing.
        driver.clearFrames();
        // The current count of answers is the baseline; waiting for it to grow shows the watch
        // still runs after the spoilt read.
        const int answers = trace.countStartingWith("Response size: ");
        QVERIFY(TraceRecorder::waitUntil([&] { return trace.countStartingWith("Response size: ") > answers; },
                                         linkTimeoutMs));
        QVERIFY(LinkChecks::allAreModelQueries(driver.receivedFrames()));
        QVERIFY(!progress->isVisible());
        QCOMPARE(window->chosenProductIndex(), qint16(0));
    }

    void readOfAnUnidentifiedDriverClosesItsDialog()
    {
        SimulatedTool driver({"--model", "0"});
        TraceRecorder trace;
        std::unique_ptr<MainWindow> window = SimulatedWindow::create(driver);
        QVERIFY(trace.waitForNext(driverSnAnswer, linkTimeoutMs));
        // The unidentified driver is the product already shown: the watch leaves it alone.
        QVERIFY(LinkChecks::driverActionsEnabled(*window));
        QCOMPARE(window->chosenProductIndex(), qint16(0));

        driver.clearFrames();
        Find::child<QAction>(*window, "readAction")->trigger();
        QProgressDialog *progress = Find::topLevel<QProgressDialog>();
        QVERIFY(progress->isVisible());
        QVERIFY(TraceRecorder::waitUntil([&] { return !progress->isVisible(); }, linkTimeoutMs));
        QCOMPARE(window->chosenProductIndex(), qint16(0));
        // After the read closes, the driver actions are disabled while the product combo box stays
        // usable.
        QVERIFY(LinkChecks::driverActionsDisabled(*window));
        QVERIFY(Find::child<QComboBox>(*window, "driverComboBox")->isEnabled());
        // Another serial-number answer, with only model queries received, shows the watch has
        // resumed.
        QVERIFY(trace.waitForNext(driverSnAnswer, linkTimeoutMs));
        QVERIFY(LinkChecks::allAreModelQueries(driver.receivedFrames()));
        QVERIFY(!progress->isVisible());
    }
};

QTEST_MAIN(LinkStatesTest)
#include "tst_gui_LinkStates.moc"

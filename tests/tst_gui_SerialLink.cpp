// The main window's link over the programming tool: detection, the link watch, unplug and replug, port and answer errors.
#include "app/MainWindow.h"
#include "dialogs/Prompt.h"
#include "dialogs/programView.h"
#include "link/CommandWord.h"
#include "support-gui/Find.h"
#include "support-gui/LinkChecks.h"
#include "support-gui/LinkedWindowTest.h"
#include "support-gui/VirtualPortWindow.h"
#include "support/NfcStateFile.h"
#include "support/TraceRecorder.h"
#include "support/VirtualDriverProcess.h"
#include "support/VirtualPortVariable.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMovie>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <memory>

class SerialLinkTest : public LinkedWindowTest
{
    Q_OBJECT

private Q_SLOTS:
    void linkedToolIsShownWatchedFollowedLostAndFoundAgainUnderAnotherName()
    {
        VirtualDriverProcess driver;
        const QString path = driver.start({"--model", "4102", "--set", "mtpEnabled", "1", "--set", "cloEnabled", "1"});
        QVERIFY2(!path.isEmpty(), qPrintable(driver.errorText()));
        TraceRecorder trace;
        std::unique_ptr<MainWindow> window = VirtualPortWindow::create(path);

        // Linked in the constructor: the tool's port and serial number, the steady LED, the watch running.
        QCOMPARE(window->linkedInterface(), 1);
        QCOMPARE(LinkChecks::labelText(*window, "interfaceLabel"), path);
        QCOMPARE(LinkChecks::labelText(*window, "toolLlabel"), QString("VIRTUAL"));
        QVERIFY(LinkChecks::showsStillLed(Find::child<QLabel>(*window, "comLedLabel")));
        QVERIFY(!Find::child<QTimer>(*window, "detectTimer")->isActive());
        QVERIFY(Find::child<QTimer>(*window, "checkConnTimer")->isActive());
        QVERIFY(trace.lines().contains("Stop detect timer"));
        QVERIFY(trace.lines().contains("Start checkConnTimer"));
        QVERIFY(LinkChecks::driverActionsEnabled(*window));

        // The driver of a known model is followed by itself: a read fills the panels.
        QVERIFY(waitForWholeRead(*window));
        QCOMPARE(window->chosenProductIndex(), qint16(2));
        QCOMPARE(Find::child<QComboBox>(*window, "driverComboBox")->currentIndex(), 2);
        QVERIFY(!Find::child<QComboBox>(*window, "driverComboBox")->isEnabled());
        QCOMPARE(Find::child<QSpinBox>(*window, "customSpinBox")->value(), 700);
        QVERIFY(Find::child<QCheckBox>(*window, "MTPCheckBox")->isChecked());
        QVERIFY(Find::child<QCheckBox>(*window, "CLOCheckBox")->isChecked());
        QVERIFY(LinkChecks::showsStillLed(Find::child<QLabel>(*window, "driverLedLabel")));
        const QStringList readFrames = driver.receivedFrames();
        QVERIFY(readFrames.size() >= 12);
        QCOMPARE(readFrames.at(0), QString("01002000"));
        QVERIFY(readFrames.at(1).startsWith("1300"));

        // While nothing runs, the watch asks for the model code once a period and nothing else.
        QVERIFY(trace.waitForNext(driverSnAnswer, linkTimeoutMs));
        driver.clearFrames();
        QVERIFY(driver.waitForFrames(2, linkTimeoutMs));
        const QList<VirtualDriverProcess::Event> watch = driver.receivedEvents();
        QVERIFY(LinkChecks::allAreModelQueries(driver.receivedFrames()));
        QCOMPARE(Find::child<QTimer>(*window, "checkConnTimer")->interval(), 2000);
        QVERIFY2(watch.at(1).milliseconds - watch.at(0).milliseconds >= 1800, "the watch must not ask faster than its period");

        // Program writes the panels into the driver over the real port, byte for byte as built.
        Find::child<QSpinBox>(*window, "customSpinBox")->setValue(950);
        Find::child<QRadioButton>(*window, "currentRadioBtn_2")->click();
        QVERIFY(trace.waitForNext(driverSnAnswer, linkTimeoutMs));
        driver.clearFrames();
        Find::child<QAction>(*window, "programAction")->trigger();
        QVERIFY(TraceRecorder::waitUntil([&] { return window->currentBatchState() == 1; }, readTimeoutMs));
        QStringList programCodes;
        for (const QString &frame : driver.receivedFrames())
            programCodes << frame.left(2);
        QCOMPARE(programCodes.mid(0, 7), (QStringList{"03", "02", "04", "07", "06", "08", "09"}));
        QCOMPARE(driver.receivedFrames().first(), QString("0302b603c197"));
        QCOMPARE(driver.dump().value("outputCurrent"), QString("950"));
        Find::child<QPushButton>(*Find::topLevel<programView>(), "doneBtn")->click();

        // A driver of another known model answering the watch is read at once.
        QVERIFY(driver.send("set outputCurrent 1800"));
        QVERIFY(driver.send("model 4103"));
        QVERIFY(waitForWholeRead(*window));
        QCOMPARE(window->chosenProductIndex(), qint16(3));
        QCOMPARE(Find::child<QComboBox>(*window, "driverComboBox")->currentIndex(), 3);
        QCOMPARE(Find::child<QSpinBox>(*window, "customSpinBox")->value(), 1800);
        QCOMPARE(LinkChecks::labelText(*window, "infoCurrentLabel"), QString("1050 ~ 2100"));

        // A second tool comes up under another name while the first is still there.
        VirtualDriverProcess secondDriver;
        const QString secondPath = secondDriver.start({"--model", "4102", "--set", "outputCurrent", "1000"});
        QVERIFY2(!secondPath.isEmpty(), qPrintable(secondDriver.errorText()));
        QVERIFY(secondPath != path);

        // Unplugging the first returns the window to searching by the next watch period.
        QVERIFY(trace.waitForNext(driverSnAnswer, linkTimeoutMs));
        QSignalSpy watchTicks(Find::child<QTimer>(*window, "checkConnTimer"), &QTimer::timeout);
        driver.stop();
        QVERIFY(TraceRecorder::waitUntil([&] { return window->linkedInterface() == 0 || watchTicks.count() > 0; },
                                         linkTimeoutMs));
        QCOMPARE(window->linkedInterface(), 0);
        QCOMPARE(LinkChecks::labelText(*window, "interfaceLabel"), noLink);
        QCOMPARE(LinkChecks::labelText(*window, "toolLlabel"), noLink);
        QVERIFY(LinkChecks::showsBlinkingLed(Find::child<QLabel>(*window, "comLedLabel")));
        QVERIFY(LinkChecks::showsBlinkingLed(Find::child<QLabel>(*window, "driverLedLabel")));
        QVERIFY(LinkChecks::driverActionsDisabled(*window));
        QVERIFY(Find::child<QComboBox>(*window, "driverComboBox")->isEnabled());
        QCOMPARE(Find::child<QComboBox>(*window, "driverComboBox")->currentIndex(), 0);
        QCOMPARE(window->chosenProductIndex(), qint16(0));
        QCOMPARE(LinkChecks::labelText(*window, "infoCurrentLabel"), QString("350 ~ 1400"));
        for (const char *name : {"MTPCheckBox", "CLOCheckBox"}) {
            QVERIFY(!Find::child<QCheckBox>(*window, name)->isEnabled());
            QVERIFY(!Find::child<QCheckBox>(*window, name)->isChecked());
        }
        QVERIFY(Find::child<QTimer>(*window, "detectTimer")->isActive());
        QVERIFY(!Find::child<QTimer>(*window, "checkConnTimer")->isActive());

        // The tool plugged in again under the other name is found by the search and its driver followed.
        VirtualPortVariable::set(secondPath);
        QVERIFY(TraceRecorder::waitUntil([&] { return window->linkedInterface() == 1; }, linkTimeoutMs));
        QCOMPARE(LinkChecks::labelText(*window, "interfaceLabel"), secondPath);
        QVERIFY(LinkChecks::showsStillLed(Find::child<QLabel>(*window, "comLedLabel")));
        QVERIFY(waitForWholeRead(*window));
        QCOMPARE(window->chosenProductIndex(), qint16(2));
        QCOMPARE(Find::child<QSpinBox>(*window, "customSpinBox")->value(), 1000);
        QCOMPARE(window->heldOutputCurrent(), qint16(1000));
    }

    // One answer spoilt on the line (a payload bit flipped, its CRC no longer checks) over the
    // real serial stack: the read ends there, the value is never shown, and the watch reads
    // the driver again.
    void answerSpoiltOnTheLineIsNeverShown()
    {
        VirtualDriverProcess driver;
        const QString path = driver.start({"--model", "4102"});
        QVERIFY2(!path.isEmpty(), qPrintable(driver.errorText()));
        QVERIFY(driver.send("corrupt queryOutputCurrent 1"));
        TraceRecorder trace;
        std::unique_ptr<MainWindow> window = VirtualPortWindow::create(path);
        QSignalSpy shownCurrents(Find::child<QSpinBox>(*window, "customSpinBox"), SIGNAL(valueChanged(int)));

        QVERIFY(TraceRecorder::waitUntil([&] { return trace.lines().contains("Response data: 1302ac026154"); },
                                         readTimeoutMs));
        QVERIFY(waitForWholeRead(*window));
        QCOMPARE(Find::child<QSpinBox>(*window, "customSpinBox")->value(), 700);
        for (const QList<QVariant> &shown : shownCurrents)
            QVERIFY2(shown.at(0).toInt() != 684, "a spoilt answer was shown");
        QCOMPARE(driver.receivedFrames().filter(QRegularExpression("^1300")).size(), 2);
    }

    void toolPulledOutDuringAReadIsReadAgainWhenItComesBack()
    {
        VirtualDriverProcess driver;
        const QString path = driver.start({"--model", "0", "--set", "outputCurrent", "1100"});
        QVERIFY2(!path.isEmpty(), qPrintable(driver.errorText()));
        TraceRecorder trace;
        std::unique_ptr<MainWindow> window = VirtualPortWindow::create(path);
        QVERIFY(trace.waitForNext(driverSnAnswer, linkTimeoutMs));
        QVERIFY(driver.send("model 4102"));

        // Read pressed; the tool is pulled out after the first answers, so the next exchange
        // cannot open the port, or (on a busy machine, when the exchange under way was still
        // waiting) gets no answer.
        driver.clearFrames();
        Find::child<QAction>(*window, "readAction")->trigger();
        QProgressDialog *progress = Find::topLevel<QProgressDialog>();
        QVERIFY(progress->isVisible());
        QVERIFY(TraceRecorder::waitUntil([&] { return driver.sentAnswers().size() >= 2; }, linkTimeoutMs));
        driver.stop();
        QVERIFY(TraceRecorder::waitUntil([&] { return window->linkedInterface() == 0; }, linkTimeoutMs));
        QVERIFY(trace.countStartingWith("Status: Not running, ") > 0
                || trace.countStartingWith("Status: Running, Wait read response timeout") > 0);
        QVERIFY(!progress->isVisible());
        QVERIFY(LinkChecks::driverActionsDisabled(*window));

        // Plugged in again with a driver on it: found, followed and read to the end.
        VirtualDriverProcess again;
        const QString againPath = again.start({"--model", "4102", "--set", "outputCurrent", "1150"});
        QVERIFY2(!againPath.isEmpty(), qPrintable(again.errorText()));
        VirtualPortVariable::set(againPath);
        QVERIFY(waitForWholeRead(*window));
        QCOMPARE(window->chosenProductIndex(), qint16(2));
        QCOMPARE(window->heldOutputCurrent(), qint16(1150));
        QVERIFY(LinkChecks::driverActionsEnabled(*window));
        QVERIFY(!progress->isVisible());
    }

    void listedPortThatCannotBeOpenedIsTriedAgainAtTheSearchPace()
    {
        // A path that exists but is no terminal: listed as a tool, yet every open fails.
        QTemporaryDir folder;
        QFile notATerminal(folder.filePath("tool"));
        QVERIFY(notATerminal.open(QIODevice::WriteOnly));
        notATerminal.close();
        TraceRecorder trace;
        std::unique_ptr<MainWindow> window = VirtualPortWindow::create(notATerminal.fileName());
        QSignalSpy searches(Find::child<QTimer>(*window, "detectTimer"), &QTimer::timeout);
        const QString failure = QString("Status: Not running, Can't open %1, error code ").arg(notATerminal.fileName());

        QVERIFY(TraceRecorder::waitUntil([&] { return trace.countStartingWith(failure) >= 1; }, linkTimeoutMs));
        QCOMPARE(window->linkedInterface(), 0);
        QCOMPARE(LinkChecks::labelText(*window, "interfaceLabel"), noLink);
        QVERIFY(Find::child<QTimer>(*window, "detectTimer")->isActive());

        // Each later failure needs a search tick of its own: no loop of open attempts.
        QVERIFY(TraceRecorder::waitUntil([&] { return trace.countStartingWith(failure) >= 2; }, linkTimeoutMs));
        QVERIFY(searches.count() >= 1);
        QVERIFY2(trace.countStartingWith(failure) <= searches.count() + 1,
                 qPrintable(QString("%1 failures after %2 searches").arg(trace.countStartingWith(failure)).arg(searches.count())));
        QCOMPARE(window->linkedInterface(), 0);
    }

};

QTEST_MAIN(SerialLinkTest)
#include "tst_gui_SerialLink.moc"

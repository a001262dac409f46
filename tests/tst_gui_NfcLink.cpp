// The main window over the NFC reader: detection, tag identification, read, program, reset and the watch,
// with the stand-in reader library loaded for real from beside the test program.
#include "app/MainWindow.h"
#include "link/DriverSession.h"
#include "link/LinkClock.h"
#include "base/BackgroundWork.h"
#include "base/Trace.h"
#include "dialogs/Prompt.h"
#include "dialogs/programView.h"
#include "nfc/NfcReaderLibrary.h"
#include "support-gui/Find.h"
#include "support-gui/SimulatedWindow.h"
#include "support/CopiedTestProgram.h"
#include "support/NfcStateFile.h"
#include "support/TestPaths.h"
#include "support/SimulatedTool.h"
#include "support/TraceRecorder.h"
#include "support/VirtualDriverProcess.h"
#include "support/VirtualPortVariable.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QProgressDialog>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <memory>

// Each test describes the reader and tag through an NfcStateFile, builds the window over a
// SimulatedTool link, and reads the captured Trace to see which tag commands went out and in what
// order.
class NfcLinkTest : public QObject
{
    Q_OBJECT

private:
    // Records the progress dialog's label each time it is shown, and how often it is hidden.
    class VisibilityLog : public QObject
    {
    public:
        // The filter is installed in the constructor and removed in the destructor, so a log on
        // the stack stops watching when the test returns. The dialog must outlive the log.
        explicit VisibilityLog(QProgressDialog *watched) : dialog(watched) { dialog->installEventFilter(this); }
        ~VisibilityLog() override { dialog->removeEventFilter(this); }

        QStringList labelsWhenShown;
        int hideCount = 0;

    protected:
        bool eventFilter(QObject *object, QEvent *event) override
        {
            // The label is copied at the moment of Show, so a later change to the text does not
            // alter what was recorded.
            if (object == dialog && event->type() == QEvent::Show)
                labelsWhenShown << dialog->labelText();
            if (object == dialog && event->type() == QEvent::Hide)
                ++hideCount;
            // Returning false lets the dialog still handle its own Show and Hide events.
            return false;
        }

    private:
        QProgressDialog *dialog;
    };

    // Set only in the copied child program. initTestCase and cleanup use it to tell the child run
    // from the parent run.
    static const char *childVariable() { return "LEDCONFIG_NFC_TEST_CHILD"; }
    // Upper bound for waits that rely on the periodic watch noticing a change in the reader or tag
    // state.
    static const int watchWaitMs = 15000;

    static QString labelText(MainWindow &window, const char *name)
    {
        return Find::child<QLabel>(window, QString::fromLatin1(name))->text();
    }

    static QAction *action(MainWindow &window, const char *name)
    {
        return Find::child<QAction>(window, QString::fromLatin1(name));
    }

    static LinkTimer *timer(MainWindow &window, const char *name)
    {
        return Find::child<LinkTimer>(window, QString::fromLatin1(name));
    }

    // A reader in UART mode with a tag of a 4101 driver set to 350 mA.
    static QStringList driverTag(const QString &modelBlock = QStringLiteral("05100000"),
                                 const QString &currentBlock = QStringLiteral("5e010000"))
    {
        // Read as little-endian bytes, block_22 "05100000" gives 0x1005 = 4101 and block_0
        // "5e010000" gives 0x015e = 350. Callers append further lines after these.
        return {"reader=present", "mode=uart", "idn=NFC READER 01", "tag=present",
                "block_22=" + modelBlock, "block_0=" + currentBlock};
    }

    // The tag commands of the "%1 = cmd" trace lines, in order.
    static QStringList tagCommands(const QStringList &trace)
    {
        QStringList commands;
        // Only lines ending in " = cmd" count, and the command is the first space-separated word.
        // For example, "022016 = cmd" yields "022016"; "010D = strCmd" lines are left out.
        for (const QString &line : trace)
            if (line.endsWith(QLatin1String(" = cmd")))
                commands << line.section(QLatin1Char(' '), 0, 0);
        return commands;
    }

    // The boxes a run opens come once it has ended and been recorded, at the next turn of
    // the event loop.
    // The boxes shown so far; one that tells a run's end opens once the run is in the record.
    static QStringList messages(const QString &kind)
    {
        // The result of the wait is not checked. If work is still pending after 10000 ms, the list
        // holds only the boxes that opened so far.
        TraceRecorder::waitUntil([] { return BackgroundWork::pending() == 0; }, 10000);
        QCoreApplication::processEvents();
        QStringList texts;
        for (const Prompt::Shown &shown : Prompt::shown()) {
            if (shown.kind == kind)
                texts << shown.title + QLatin1Char('|') + shown.text;
        }
        return texts;
    }

    static void verifyLinkedOverNfc(MainWindow &window)
    {
        // 2 is the NFC reader. The watch timer then replaces the search timer, and the driver
        // actions are enabled.
        QCOMPARE(window.linkedInterface(), 2);
        QVERIFY(!timer(window, "detectTimer")->isActive());
        QVERIFY(timer(window, "checkConnTimer")->isActive());
        QVERIFY(action(window, "programAction")->isEnabled());
        QVERIFY(action(window, "readAction")->isEnabled());
        QVERIFY(action(window, "resetAction")->isEnabled());
    }

    static void verifySearching(MainWindow &window)
    {
        QCOMPARE(window.linkedInterface(), 0);
        QCOMPARE(labelText(window, "interfaceLabel"), QStringLiteral("---------------"));
        QCOMPARE(labelText(window, "toolLlabel"), QStringLiteral("---------------"));
        QVERIFY(timer(window, "detectTimer")->isActive());
        QVERIFY(!timer(window, "checkConnTimer")->isActive());
        QVERIFY(!action(window, "programAction")->isEnabled());
        QVERIFY(!action(window, "readAction")->isEnabled());
        QVERIFY(!action(window, "resetAction")->isEnabled());
        // While searching, the driver can be chosen by hand, so the combo box is enabled as the
        // driver actions go off.
        QVERIFY(Find::child<QComboBox>(window, "driverComboBox")->isEnabled());
    }

    static void verifyShownCurrent(MainWindow &window, int milliampere)
    {
        // All four views of the current must show the same value, so a read or program that
        // updates only some of them fails here.
        QCOMPARE(Find::child<QProgressBar>(window, "progressBar")->format(), QStringLiteral("%1 mA").arg(milliampere));
        QCOMPARE(Find::child<QProgressBar>(window, "progressBar")->value(), milliampere);
        QCOMPARE(Find::child<QSpinBox>(window, "customSpinBox")->value(), milliampere);
        QCOMPARE(Find::child<QComboBox>(window, "currentComboBox")->currentText(), QString::number(milliampere));
    }

    static void chooseListedCurrent(MainWindow &window, int milliampere)
    {
        auto *combo = Find::child<QComboBox>(window, "currentComboBox");
        // The first radio button selects the list route. The value must be one of the combo's
        // items, because findText returns -1 otherwise.
        Find::child<QRadioButton>(window, "currentRadioBtn_1")->click();
        const int item = combo->findText(QString::number(milliampere));
        QVERIFY(item >= 0);
        combo->setCurrentIndex(item);
    }

    static void chooseCustomCurrent(MainWindow &window, int milliampere)
    {
        // The second radio button selects the typed value; customSpinBox starts disabled until
        // this is chosen.
        Find::child<QRadioButton>(window, "currentRadioBtn_2")->click();
        Find::child<QSpinBox>(window, "customSpinBox")->setValue(milliampere);
    }

    static void verifyBatchView(const QString &title, const char *countLabel)
    {
        programView *view = Find::topLevelOrNull<programView>();
        QVERIFY(view);
        QVERIFY(view->isVisible());
        QCOMPARE(Find::child<QLabel>(*view, "titleLabel")->text(), title);
        // One driver handled gives "1 pcs" in whichever count label the outcome uses.
        QCOMPARE(Find::child<QLabel>(*view, QString::fromLatin1(countLabel))->text(), QStringLiteral("1 pcs"));
    }

    // The part of the window-without-library test that runs in the copied program.
    static void runWithoutLibraryInCopiedProgram()
    {
        // The child program runs from a folder without the library file, so the reader cannot be
        // loaded there.
        QVERIFY(!QFile::exists(QDir(QCoreApplication::applicationDirPath()).filePath(NfcReaderLibrary::fileName())));
        // The port of the virtual driver is handed in by the parent process through this variable.
        const QString port = qEnvironmentVariable(VirtualPortVariable::name());
        MainWindow window;
        const QStringList trace = Trace::takeCaptured();
        QVERIFY2(trace.contains(QStringLiteral("usbConnect function fail")), qPrintable(trace.join('\n')));
        QVERIFY(!trace.contains(QStringLiteral("Detected NFC programmer")));
        QCOMPARE(window.linkedInterface(), 1);
        QCOMPARE(labelText(window, "interfaceLabel"), port);
        QCOMPARE(labelText(window, "toolLlabel"), QStringLiteral("VIRTUAL"));
        // The virtual driver reports 4101: the serial read has really taken place.
        QVERIFY(TraceRecorder::waitUntil([&] { return window.chosenProductIndex() == qint16(1); }, 30000));
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Only the parent process requires the library beside it. The child runs from a folder
        // without it, so the check is skipped there.
        const QString standin = QDir(QCoreApplication::applicationDirPath()).filePath(NfcReaderLibrary::fileName());
        if (!qEnvironmentVariableIsSet(childVariable()))
            QVERIFY2(QFile::exists(standin), qPrintable(standin));
    }

    void init()
    {
        // Runs before each test, so every test gets scripted prompts and a fresh trace capture.
        Prompt::setScripted(true);
        Trace::startCapture();
    }

    void cleanup()
    {
        Trace::stopCapture();
        // In the child, these variables came from the parent process, so only the parent unsets
        // them.
        if (!qEnvironmentVariableIsSet(childVariable())) {
            NfcStateFile::unsetVariable();
            VirtualPortVariable::unset();
        }
    }

    void readerWinsOverAPresentProgrammingTool_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("identification");
        QTest::addColumn<QString>("interfaceText");
        // The reader's mode decides the interface text, "UART Mode" or "SPI Mode". Its idn line is
        // shown in toolLlabel.
        QTest::newRow("UART") << "uart" << "NFC READER 01" << "UART Mode";
        QTest::newRow("SPI") << "spi" << "BENCH READER" << "SPI Mode";
    }

    void readerWinsOverAPresentProgrammingTool()
    {
        QFETCH(QString, mode);
        QFETCH(QString, identification);
        // A running tool offers a port, yet the reader is still the interface that gets linked.
        SimulatedTool driver;
        const QString port = driver.devicePath();
        NfcStateFile state(driverTag() + QStringList{"mode=" + mode, "idn=" + identification});

        MainWindow window(SimulatedWindow::linkOf(driver));
        const QStringList trace = Trace::takeCaptured();

        verifyLinkedOverNfc(window);
        QTEST(labelText(window, "interfaceLabel"), "interfaceText");
        QCOMPARE(labelText(window, "toolLlabel"), identification);
        QVERIFY(trace.contains(QStringLiteral("Detected NFC programmer")));
        // Protocol selection ("010D = strCmd") must come before the first tag read ("022016").
        const int selected = trace.indexOf(QStringLiteral("010D = strCmd"));
        QVERIFY2(selected >= 0, qPrintable(trace.join('\n')));
        QVERIFY(selected < trace.indexOf(QStringLiteral("022016 = cmd")));
        // Through a whole watch period the programming tool's port is never used.
        QVERIFY(!driver.waitForFrames(1, 3000));
        QCOMPARE(window.linkedInterface(), 2);
        QVERIFY(driver.receivedFrames().isEmpty());
    }

    void identificationReadsModelCodeThenCurrent_data()
    {
        QTest::addColumn<QString>("modelBlock");
        QTest::addColumn<QString>("currentBlock");
        QTest::addColumn<int>("productIndex");
        QTest::addColumn<int>("current");
        // Little-endian low two bytes: 0x1005 = 4101 gives index 1 at 0x015e = 350; 0x1007 = 4103
        // gives 3 at 0x0834 = 2100; 0x106a = 4202 gives 5 at 0x0866 = 2150 with the upper "ffff"
        // and "1234" ignored; 0x270f = 9999 is no listed model, so index 0 stays, at 0x02bc = 700.
        QTest::newRow("4101 at 350 mA") << "05100000" << "5e010000" << 1 << 350;
        QTest::newRow("4103 at 2100 mA") << "07100000" << "34080000" << 3 << 2100;
        QTest::newRow("4202 at 2150 mA, upper bytes ignored") << "6a10ffff" << "66081234" << 5 << 2150;
        QTest::newRow("model code nobody carries keeps the shown product") << "0f270000" << "bc020000" << 0 << 700;
    }

    void identificationReadsModelCodeThenCurrent()
    {
        QFETCH(QString, modelBlock);
        QFETCH(QString, currentBlock);
        QFETCH(int, productIndex);
        QFETCH(int, current);
        NfcStateFile state(driverTag(modelBlock, currentBlock));

        SimulatedTool tool;
        // Stopping the tool leaves it without a port, so only the reader can be linked.
        tool.stop();
        MainWindow window(SimulatedWindow::linkOf(tool));
        const QStringList trace = Trace::takeCaptured();

        // The model block is read first (the "16" is 0x16 = 22, matching block_22), then block 0
        // with the current.
        QCOMPARE(tagCommands(trace), (QStringList{"022016", "022000"}));
        QVERIFY(trace.contains(QStringLiteral("currentValue: %1").arg(current)));
        QCOMPARE(int(window.chosenProductIndex()), productIndex);
        QCOMPARE(Find::child<QComboBox>(window, "driverComboBox")->currentIndex(), productIndex);
        QVERIFY(!Find::child<QComboBox>(window, "driverComboBox")->isEnabled());
        auto *driverLed = Find::child<QLabel>(window, "driverLedLabel");
        // With a product identified, driverLedLabel shows a still pixmap instead of a movie. The
        // failure cases below leave the movie running.
        QVERIFY(!driverLed->movie());
        QVERIFY(!driverLed->pixmap(Qt::ReturnByValue).isNull());
        verifyShownCurrent(window, current);
        QVERIFY(Find::child<QCheckBox>(window, "MTPCheckBox")->isEnabled());
        QVERIFY(Find::child<QCheckBox>(window, "CLOCheckBox")->isEnabled());
        QVERIFY(Prompt::shown().isEmpty());
    }

    void failedProtocolSelectionKeepsTheReaderLinkedWithoutARead_data()
    {
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("reason");
        // Each select_result code yields its own trace reason, while the reader stays linked in
        // every row.
        QTest::newRow("empty argument") << 2 << "Error :  Empty argument error";
        QTest::newRow("command parameter") << 3 << "Error :  Command parameter error";
        QTest::newRow("board not connected") << 5 << "Error : board not connected";
    }

    void failedProtocolSelectionKeepsTheReaderLinkedWithoutARead()
    {
        QFETCH(int, result);
        QFETCH(QString, reason);
        NfcStateFile state(driverTag() + QStringList{QStringLiteral("select_result=%1").arg(result)});

        SimulatedTool tool;
        tool.stop();
        MainWindow window(SimulatedWindow::linkOf(tool));
        const QStringList trace = Trace::takeCaptured();

        QVERIFY(trace.contains(QStringLiteral("010D = strCmd")));
        QVERIFY2(trace.contains(reason), qPrintable(trace.join('\n')));
        // After a failed selection, no tag command is sent, so the product stays at index 0.
        QVERIFY(tagCommands(trace).isEmpty());
        verifyLinkedOverNfc(window);
        QCOMPARE(labelText(window, "interfaceLabel"), QStringLiteral("UART Mode"));
        QCOMPARE(int(window.chosenProductIndex()), 0);
        QVERIFY(Find::child<QLabel>(window, "driverLedLabel")->movie());
    }

    void currentAtOrAbove0x8000IsReadAsNegative()
    {
        // "0c800000" gives 0x800c = 32780. That is at or above 0x8000, so it is taken as signed
        // 16-bit: 32780 − 65536 = −32756.
        NfcStateFile state(driverTag(QStringLiteral("05100000"), QStringLiteral("0c800000")));
        SimulatedTool tool;
        tool.stop();
        MainWindow window(SimulatedWindow::linkOf(tool));
        const QStringList trace = Trace::takeCaptured();
        QVERIFY2(trace.contains(QStringLiteral("currentValue: -32756")), qPrintable(trace.join('\n')));
        QCOMPARE(Find::child<QProgressBar>(window, "progressBar")->format(), QStringLiteral("-32756 mA"));
    }

    void readShowsTheProgressDialogAndClosesIt()
    {
        NfcStateFile state(driverTag());
        SimulatedTool tool;
        tool.stop();
        MainWindow window(SimulatedWindow::linkOf(tool));
        QProgressDialog *progress = Find::topLevelOrNull<QProgressDialog>();
        QVERIFY(progress);
        QVERIFY(progress->isHidden());
        // The driver's current was changed elsewhere since the identification.
        state.write(driverTag(QStringLiteral("05100000"), QStringLiteral("1a040000")));
        Trace::takeCaptured();
        // The log is attached after construction, so any show or hide during start-up is not
        // counted.
        VisibilityLog log(progress);

        action(window, "readAction")->trigger();

        // Exactly one show, with the read label, and one hide: the dialog opened once for the read
        // and was closed again.
        QCOMPARE(log.labelsWhenShown, QStringList{QStringLiteral("Reading Output Current...")});
        QCOMPARE(log.hideCount, 1);
        QVERIFY(progress->isHidden());
        QCOMPARE(window.readProgress(), 0);
        // Nothing brings it back later (a progress dialog shows itself once its minimum duration has passed).
        QTest::qWait(progress->minimumDuration() + 1000);
        QVERIFY(progress->isHidden());
        QCOMPARE(log.labelsWhenShown.size(), 1);
        QCOMPARE(tagCommands(Trace::takeCaptured()), (QStringList{"022016", "022000"}));
        verifyShownCurrent(window, 1050);
        QVERIFY2(Prompt::shown().isEmpty(), qPrintable(Prompt::shown().value(0).title + ": " + Prompt::shown().value(0).text));
        verifyLinkedOverNfc(window);
    }

    void programWritesTheChosenCurrent_data()
    {
        QTest::addColumn<bool>("fromList");
        QTest::addColumn<int>("current");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("block");
        // The command is "022100" followed by the new block, little-endian: 350 = 0x015e gives
        // "5e01", 1023 = 0x03ff gives "ff03", and 1000 = 0x03e8 gives "e803".
        QTest::newRow("350 mA from the list") << true << 350 << "0221005e010000" << "5e010000";
        QTest::newRow("1023 mA typed") << false << 1023 << "022100ff030000" << "ff030000";
        QTest::newRow("1000 mA from the list") << true << 1000 << "022100e8030000" << "e8030000";
    }

    void programWritesTheChosenCurrent()
    {
        QFETCH(bool, fromList);
        QFETCH(int, current);
        QFETCH(QString, command);
        QFETCH(QString, block);
        NfcStateFile state(driverTag(QStringLiteral("05100000"), QStringLiteral("bc020000")));
        SimulatedTool tool;
        tool.stop();
        MainWindow window(SimulatedWindow::linkOf(tool));
        // With read-back turned off, the write is the only tag command in the trace.
        // readBackAfterAWriteDecidesTheOutcome covers the case with read-back on.
        window.driverSession().setVerifyAfterProgramming(false);
        verifyShownCurrent(window, 700);
        fromList ? chooseListedCurrent(window, current) : chooseCustomCurrent(window, current);
        // Discards the identification's trace, so only the program step's commands are compared.
        Trace::takeCaptured();

        action(window, "programAction")->trigger();

        const QStringList trace = Trace::takeCaptured();
        QCOMPARE(tagCommands(trace), QStringList{command});
        QVERIFY(trace.contains(QStringLiteral("outputCurrentValue: %1").arg(current)));
        QCOMPARE(messages(QStringLiteral("information")), QStringList{"Programming|Programmed Successfully"});
        QCOMPARE(state.value(QStringLiteral("block_0")), block);
        // Only block 0 is written; the model block is left as it was.
        QCOMPARE(state.value(QStringLiteral("block_22")), QStringLiteral("05100000"));
        QCOMPARE(int(window.heldOutputCurrent()), current);
        QCOMPARE(Find::child<QProgressBar>(window, "progressBar")->format(), QStringLiteral("%1 mA").arg(current));
        // Batch state 1 goes with the success view. The failure tests expect 2, and the watch test
        // expects 4 once the reader has gone.
        QCOMPARE(window.currentBatchState(), 1);
        verifyBatchView(QStringLiteral("Programmed Successfully ....!"), "successLabel");
        verifyLinkedOverNfc(window);
    }

    void readBackAfterAWriteDecidesTheOutcome_data()
    {
        QTest::addColumn<QString>("tagLine");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("note");
        // With the tag gone, the read-back fails as a communication error. With writes ignored,
        // the tag still holds 350, so the check reports wrote 500, read 350.
        QTest::newRow("tag gone before the read-back")
            << "tag_after_write=absent" << "information" << "Programming|Communication error.\nPlease check the NFC tag."
            << "** Connect the next LED driver **";
        QTest::newRow("tag kept its old current")
            << "writes=ignored" << "warning"
            << "Programming|These values did not read back as they were written: outputCurrent."
            << "Verify failed: outputCurrent: wrote 500, read 350";
    }

    // The write went out, but the read-back did not confirm it: one box that says why, never
    // "Programmed Successfully", and the driver counts as failed.
    void readBackAfterAWriteDecidesTheOutcome()
    {
        QFETCH(QString, tagLine);
        QFETCH(QString, kind);
        QFETCH(QString, message);
        QFETCH(QString, note);
        NfcStateFile state(driverTag() + QStringList{tagLine});
        SimulatedTool tool;
        tool.stop();
        MainWindow window(SimulatedWindow::linkOf(tool));
        // Read-back after programming is on by default, unlike in programWritesTheChosenCurrent.
        QVERIFY(window.driverSession().verifiesAfterProgramming());
        verifyShownCurrent(window, 350);
        chooseListedCurrent(window, 500);
        // Boxes from start-up are cleared, so the count of 1 below covers only the program step.
        Prompt::clearShown();

        action(window, "programAction")->trigger();

        QCOMPARE(messages(kind), QStringList{message});
        QCOMPARE(Prompt::shown().size(), 1);
        QCOMPARE(window.currentBatchState(), 2);
        verifyBatchView(QStringLiteral("Programmed Failed ....!"), "failLabel");
        QCOMPARE(Find::child<QLabel>(*Find::topLevelOrNull<programView>(), "subTitleLabel")->text(), note);
    }

    void watchRunsAgainAfterAProgram()
    {
        NfcStateFile state(driverTag());
        SimulatedTool tool;
        tool.stop();
        MainWindow window(SimulatedWindow::linkOf(tool));
        // A program at the identified current succeeds first, so the batch view is open when the
        // reader disappears.
        action(window, "programAction")->trigger();
        QCOMPARE(window.currentBatchState(), 1);

        state.write(driverTag() + QStringList{"reader=absent"});

        QVERIFY(TraceRecorder::waitUntil([&] { return window.linkedInterface() == 0; }, watchWaitMs));
        QVERIFY(timer(window, "detectTimer")->isActive());
        // The batch view stays open and waits for the next driver.
        QCOMPARE(window.currentBatchState(), 4);
        QCOMPARE(Find::child<QLabel>(*Find::topLevelOrNull<programView>(), "titleLabel")->text(),
                 QStringLiteral("Wait for LED Driver ....!"));
    }

    void refusedWriteShowsProgrammedFailure()
    {
        NfcStateFile state(driverTag());
        SimulatedTool tool;
        tool.stop();
        MainWindow window(SimulatedWindow::linkOf(tool));
        chooseListedCurrent(window, 500);
        // result_code=87 makes the tag refuse the write.
        state.write(driverTag() + QStringList{"result_code=87"});
        Trace::takeCaptured();

        action(window, "programAction")->trigger();

        // 500 = 0x01f4 gives the block "f4010000" after the "022100" prefix.
        QCOMPARE(tagCommands(Trace::takeCaptured()), QStringList{"022100f4010000"});
        QCOMPARE(messages(QStringLiteral("information")), QStringList{"Programming|Programmed Failure"});
        // The block still holds 350 because the write was refused.
        QCOMPARE(state.value(QStringLiteral("block_0")), QStringLiteral("5e010000"));
        // The value that was to be written is kept, but not shown as the driver's.
        QCOMPARE(int(window.heldOutputCurrent()), 500);
        QCOMPARE(Find::child<QProgressBar>(window, "progressBar")->format(), QStringLiteral("350 mA"));
        QCOMPARE(window.currentBatchState(), 2);
        verifyBatchView(QStringLiteral("Programmed Failed ....!"), "failLabel");
        verifyLinkedOverNfc(window);
    }

    void tagOutOfRangeShowsCommunicationError_data()
    {
        QTest::addColumn<QString>("actionName");
        QTest::addColumn<int>("batchState");
        // A failed Read leaves the batch state at 0, while a failed Program marks it failed with
        // 2.
        QTest::newRow("Read") << "readAction" << 0;
        QTest::newRow("Program") << "programAction" << 2;
    }

    void tagOutOfRangeShowsCommunicationError()
    {
        QFETCH(QString, actionName);
        QFETCH(int, batchState);
        NfcStateFile state(driverTag());
        SimulatedTool tool;
        tool.stop();
        MainWindow window(SimulatedWindow::linkOf(tool));
        chooseListedCurrent(window, 400);
        state.write(driverTag() + QStringList{"tag=absent"});
        Trace::takeCaptured();

        action(window, qPrintable(actionName))->trigger();

        const QStringList trace = Trace::takeCaptured();
        // One tag command is tried and fails, and nothing further is sent.
        QCOMPARE(tagCommands(trace).size(), 1);
        QVERIFY(trace.contains(QStringLiteral("Error : Communication error")));
        QCOMPARE(messages(QStringLiteral("information")),
                 QStringList{"Programming|Communication error.\nPlease check the NFC tag."});
        QCOMPARE(state.value(QStringLiteral("block_0")), QStringLiteral("5e010000"));
        // The product and the shown current stay as they were after identification.
        QCOMPARE(int(window.chosenProductIndex()), 1);
        QCOMPARE(Find::child<QProgressBar>(window, "progressBar")->format(), QStringLiteral("350 mA"));
        QVERIFY(Find::topLevelOrNull<QProgressDialog>()->isHidden());
        QCOMPARE(window.currentBatchState(), batchState);
        verifyLinkedOverNfc(window);
    }

    void tagOutOfRangeAtDetectionLinksTheReaderOnly()
    {
        // With the tag absent from the start, only the model read is tried. The reader is linked,
        // but no product is chosen.
        NfcStateFile state(driverTag() + QStringList{"tag=absent"});
        SimulatedTool tool;
        tool.stop();
        MainWindow window(SimulatedWindow::linkOf(tool));
        verifyLinkedOverNfc(window);
        QCOMPARE(tagCommands(Trace::takeCaptured()), QStringList{"022016"});
        QCOMPARE(messages(QStringLiteral("information")),
                 QStringList{"Programming|Communication error.\nPlease check the NFC tag."});
        QCOMPARE(int(window.chosenProductIndex()), 0);
        QVERIFY(Find::child<QLabel>(window, "driverLedLabel")->movie());
    }

    void withoutReaderTheProgrammingToolIsLinked_data()
    {
        QTest::addColumn<bool>("stateVariable");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("reason");
        // Without a state file, the reader is not found and the trace says "not connected".
        QTest::newRow("no state variable") << false << QStringList() << "not connected";
        QTest::newRow("reader unplugged") << true << QStringList{"reader=absent"} << "not connected";
        QTest::newRow("pin state: board not connected")
            << true << QStringList{"pinstate_result=5"} << "Error : board not connected";
        QTest::newRow("identification error code") << true << QStringList{"idn_code=87"} << "Check error code";
    }

    void withoutReaderTheProgrammingToolIsLinked()
    {
        QFETCH(bool, stateVariable);
        QFETCH(QStringList, lines);
        QFETCH(QString, reason);
        SimulatedTool driver;
        const QString port = driver.devicePath();
        // The state is created only when the row asks for one, and it is kept for the whole test.
        std::unique_ptr<NfcStateFile> state;
        if (stateVariable)
            state.reset(new NfcStateFile(driverTag() + lines));

        MainWindow window(SimulatedWindow::linkOf(driver));
        const QStringList trace = Trace::takeCaptured();

        QVERIFY2(trace.contains(reason), qPrintable(trace.join('\n')));
        QVERIFY(!trace.contains(QStringLiteral("Detected NFC programmer")));
        QVERIFY(tagCommands(trace).isEmpty());
        QCOMPARE(window.linkedInterface(), 1);
        QCOMPARE(labelText(window, "interfaceLabel"), port);
        QCOMPARE(labelText(window, "toolLlabel"), QStringLiteral("VIRTUAL"));
        // At least one frame must reach the tool within watchWaitMs, which shows the serial link
        // is in use.
        QVERIFY(driver.waitForFrames(1, watchWaitMs));
    }

    void withoutReaderOrToolTheWindowKeepsSearching()
    {
        NfcStateFile state(driverTag() + QStringList{"reader=absent"});
        SimulatedTool tool;
        tool.stop();
        MainWindow window(SimulatedWindow::linkOf(tool));
        verifySearching(window);
        QVERIFY(Trace::takeCaptured().contains(QStringLiteral("not connected")));
    }

    void windowWithoutTheLibraryFallsThroughToTheProgrammingTool()
    {
        // In the child, only the child's part runs, and it returns before any copying.
        if (qEnvironmentVariableIsSet(childVariable())) {
            runWithoutLibraryInCopiedProgram();
            return;
        }
        // The library is looked for beside the program only, so this runs in a copy of the
        // test program in a folder without it, started from the folder that has it.
        CopiedTestProgram program;
        QVERIFY(program.isValid());
        QVERIFY(program.copy());
        // The driver runs in its own process, and its port reaches the child through
        // VirtualPortVariable.
        VirtualDriverProcess driver;
        const QString port = driver.start();
        QVERIFY2(!port.isEmpty(), qPrintable(driver.errorText()));
        NfcStateFile state(driverTag());

        const QMap<QString, QString> variables{{QString::fromLatin1(childVariable()), QStringLiteral("1")},
                                               {QString::fromLatin1(VirtualPortVariable::name()), port}};
        // Runs only this test function in the child, with the marker and port variables set,
        // starting from the folder that has the library.
        QVERIFY2(program.run(QString::fromLatin1(QTest::currentTestFunction()), variables,
                             QCoreApplication::applicationDirPath()),
                 qPrintable(program.errorText()));
        const QString output = program.output();

        // The child's output is shown if it failed, so its own failure messages are visible.
        QVERIFY2(program.passed(), qPrintable(output));
        QVERIFY2(output.contains(QStringLiteral("usbConnect function fail")), qPrintable(output));
        // The driver must see a frame from the child, which confirms it fell through to the serial
        // tool.
        QVERIFY(driver.waitForFrames(1, 5000));
    }

    void handleCheckFailureReturnsToSearching()
    {
        NfcStateFile state(driverTag());
        SimulatedTool tool;
        tool.stop();
        MainWindow window(SimulatedWindow::linkOf(tool));
        verifyLinkedOverNfc(window);

        // The handle is gone and the reader cannot be connected again.
        state.write(driverTag() + QStringList{"handlecheck_result=1", "connect_result=1"});

        QVERIFY(TraceRecorder::waitUntil([&] { return window.linkedInterface() == 0; }, watchWaitMs));
        verifySearching(window);
        QCOMPARE(int(window.chosenProductIndex()), 0);
        QCOMPARE(Find::child<QComboBox>(window, "driverComboBox")->currentIndex(), 0);
        QVERIFY(!Find::child<QCheckBox>(window, "MTPCheckBox")->isEnabled());
        QVERIFY(!Find::child<QCheckBox>(window, "CLOCheckBox")->isEnabled());
    }

    void handleCheckFailureWithReaderStillThereLinksItAgainAtOnce()
    {
        NfcStateFile state(driverTag());
        SimulatedTool tool;
        tool.stop();
        MainWindow window(SimulatedWindow::linkOf(tool));
        Trace::takeCaptured();

        // Only the handle check fails, so the reader can be connected again right away.
        state.write(driverTag() + QStringList{"handlecheck_result=1"});

        QStringList trace;
        // Each call to takeCaptured empties the capture, so lines are gathered across polls.
        QVERIFY(TraceRecorder::waitUntil(
            [&] { return (trace += Trace::takeCaptured()).contains(QStringLiteral("Detected NFC programmer")); }, watchWaitMs));
        // The new detection repeats the identification order: model block, then current.
        QCOMPARE(tagCommands(trace).mid(0, 2), (QStringList{"022016", "022000"}));
        QCOMPARE(window.linkedInterface(), 2);
        QCOMPARE(labelText(window, "interfaceLabel"), QStringLiteral("UART Mode"));
        // The search timer still runs after the immediate new detection.
        QVERIFY(timer(window, "detectTimer")->isActive());
    }

    void resetOperateTimeSendsNothingAndTheWatchGoesOn()
    {
        NfcStateFile state(driverTag());
        SimulatedTool tool;
        tool.stop();
        MainWindow window(SimulatedWindow::linkOf(tool));
        const QStringList before = state.lines();
        Trace::takeCaptured();
        // The queued Ok answers the question box that the reset asks.
        Prompt::queueAnswer(QMessageBox::Ok);

        action(window, "resetAction")->trigger();

        const QStringList trace = Trace::takeCaptured();
        // The trace records the OK click, yet no tag command is sent and the state lines stay
        // unchanged.
        QVERIFY(trace.contains(QStringLiteral("click OK")));
        QVERIFY(tagCommands(trace).isEmpty());
        QCOMPARE(messages(QStringLiteral("question")),
                 QStringList{"Reset Operate Time|Do you want to reset the LED module working hours?"});
        QVERIFY(messages(QStringLiteral("information")).isEmpty());
        QCOMPARE(state.lines(), before);
        verifyLinkedOverNfc(window);

        // After the reset, the watch still notices the reader leaving.
        state.write(driverTag() + QStringList{"reader=absent"});
        QVERIFY(TraceRecorder::waitUntil([&] { return window.linkedInterface() == 0; }, watchWaitMs));
        verifySearching(window);
    }
};

// QTEST_MAIN creates the QApplication and runs every private slot, init and cleanup around each
// one.
QTEST_MAIN(NfcLinkTest)
#include "tst_gui_NfcLink.moc"

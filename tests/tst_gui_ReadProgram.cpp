// Read, program and reset runs of the main window against the virtual driver: frames, panels, retries and batch programming.
#include "app/MainWindow.h"
#include "link/DriverSession.h"
#include "link/LinkClock.h"
#include "curves/dimcurve.h"
#include "curves/mtpcurve.h"
#include "curves/smartcurve.h"
#include "dialogs/Prompt.h"
#include "dialogs/programView.h"
#include "link/CommandWord.h"
#include "link/DriverSettings.h"
#include "support-gui/Find.h"
#include "support-gui/LinkedWindowTest.h"
#include "support-gui/SimulatedWindow.h"
#include "support-gui/SimulatedWindow.h"
#include "support-gui/VirtualPortWindow.h"
#include "support/NfcStateFile.h"
#include "support/TraceRecorder.h"
#include "support/ValueMismatches.h"
#include "support/SimulatedTool.h"
#include "support/VirtualPortVariable.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {
// Bound for a whole read or program run to finish, and for batch states that follow a full run;
// single exchanges and watch answers are waited for with the shorter linkTimeoutMs instead.
const int kRunTimeoutMs = 60000;

// Requests as the driver sees them.
const QString kModelQuery = QStringLiteral("01002000");
// Reset request for the working hours, as the driver receives it; the reset test looks for it
// among the received frames to tell whether a reset went out.
const QString kResetHours = QStringLiteral("0c00b004");

// A list as the virtual driver's dump writes it.
QString commaList(const QList<int> &values)
{
    // Numbers are joined with bare commas and no spaces, so {0, 5, 15} gives "0,5,15"; an empty
    // list gives an empty string.
    QStringList parts;
    for (int value : values)
        parts << QString::number(value);
    return parts.join(QLatin1Char(','));
}
}

// The batch view after a driver of model 4103 came while it programs 4102: said in the state
// line, whole; the counts as they were.
void verifyMismatchShown(programView &view, const char *successes, const char *failures)
{
    // The title must name the wrong model, not a failure or a wait; the success and fail counts
    // are passed in because the caller knows how many runs came before.
    QCOMPARE(Find::child<QLabel>(view, "titleLabel")->text(), QString("Wrong LED Driver Model ....!"));
    QLabel *line = Find::child<QLabel>(view, "subTitleLabel");
    QCOMPARE(line->text(), QString("Model 4103, expected 4102"));
    // The state line must fit inside its label: the text's pixel width must not exceed the label's
    // content width, so a clipped message fails here even when the text itself matches.
    QVERIFY(line->fontMetrics().horizontalAdvance(line->text()) <= line->contentsRect().width());
    QCOMPARE(Find::child<QLabel>(view, "successLabel")->text(), QString(successes));
    QCOMPARE(Find::child<QLabel>(view, "failLabel")->text(), QString(failures));
    // Done stays usable while the wrong driver is on, so the operator can leave the batch view.
    QVERIFY(Find::child<QPushButton>(view, "doneBtn")->isEnabled());
}

// Each slot builds its own simulated driver and main window, so no state carries from one test to
// the next; the helpers below share only the window, the driver and the trace passed in.
class ReadProgramTest : public LinkedWindowTest
{
    Q_OBJECT

private:
    // A linked driver of a known model is read by itself; wait until that read is over.
    static bool waitForFirstRead(MainWindow &window)
    {
        // Returns false if that automatic read does not finish within the run bound, so each
        // caller can QVERIFY it before touching the panels.
        return VirtualPortWindow::waitForWholeRead(window, linkTimeoutMs, kRunTimeoutMs);
    }

    // Right after the watch's model query has been answered the link is idle for most of a period,
    // so a toolbar action started now is the only exchange under way.
    static bool waitForIdleLink(TraceRecorder &trace) { return trace.waitForNext(driverSnAnswer, linkTimeoutMs); }

    // Fails early, without pressing anything, if no watch answer comes or Read is disabled.
    // Success needs both the progress dialog to close and the read count to reach 12, the full
    // count of steps; a read that stops part way also closes the dialog but leaves a lower count.
    static bool readAndWait(MainWindow &window, TraceRecorder &trace)
    {
        if (!waitForIdleLink(trace))
            return false;
        QAction *read = Find::child<QAction>(window, "readAction");
        if (!read->isEnabled())
            return false;
        read->trigger();
        QProgressDialog *progress = Find::topLevel<QProgressDialog>();
        // The dialog is looked up after the trigger, and the wait ends as soon as it is hidden,
        // before readProgress is checked.
        return TraceRecorder::waitUntil([&] { return !progress->isVisible(); }, kRunTimeoutMs) && window.readProgress() == 12;
    }

    // Starts Program on an idle link and returns the frames of the run, without the closing model query.
    static bool programAndCollect(MainWindow &window, SimulatedTool &driver, TraceRecorder &trace,
                                  QStringList *frames)
    {
        // Frames are cleared only once the link is idle, so a watch query already under way does
        // not land in the list as part of the run.
        if (!waitForIdleLink(trace))
            return false;
        driver.clearFrames();
        Find::child<QAction>(window, "programAction")->trigger();
        // Batch state 1 follows a successful run and 2 a failed one, as the tests below check; any
        // other state means the run has not ended yet.
        if (!TraceRecorder::waitUntil([&] { return window.currentBatchState() == 1 || window.currentBatchState() == 2; },
                                      kRunTimeoutMs))
            return false;
        frames->clear();
        // The list stops at the first model query, so anything the driver received after the watch
        // resumed is left out; a run that sent the model query itself would be cut short at that
        // point.
        for (const QString &frame : driver.receivedFrames()) {
            if (frame == kModelQuery)
                break;
            frames->append(frame);
        }
        return true;
    }

    // An empty list is not counted as only model queries, so a period in which the driver received
    // nothing at all does not pass as "nothing but the watch".
    static bool onlyModelQueries(const QStringList &frames)
    {
        if (frames.isEmpty())
            return false;
        for (const QString &frame : frames)
            if (frame != kModelQuery)
                return false;
        return true;
    }

    static void closeBatchView()
    {
        programView *view = Find::topLevel<programView>();
        // Done ends the batch view; later runs open it again with their counts started afresh, as
        // the second program run checks with "1 pcs".
        Find::child<QPushButton>(*view, "doneBtn")->click();
    }

    static QLineEdit *cloEdit(MainWindow &window, const char *pattern, int column)
    {
        // The pattern's %1 is replaced by the column, so "levelEdit_%1" and 3 look up the edit
        // named "levelEdit_3".
        return Find::child<QLineEdit>(window, QString::fromLatin1(pattern).arg(column));
    }

    // Both lists need at least eight entries, since at() is used for columns 0 to 7.
    static void typeCloTable(MainWindow &window, const QList<int> &times, const QList<int> &levels)
    {
        for (int i = 0; i < 8; ++i) {
            cloEdit(window, "timerEdit_%1", i)->setText(QString::number(times.at(i)));
            cloEdit(window, "levelEdit_%1", i)->setText(QString::number(levels.at(i)));
        }
        // setText does not emit editingFinished, so the signal is emitted by hand once, for the
        // last column's time and level edits, after all eight columns hold their text.
        emit cloEdit(window, "timerEdit_%1", 7)->editingFinished();
        emit cloEdit(window, "levelEdit_%1", 7)->editingFinished();
    }

    static void setChecked(QAbstractButton *box, bool checked)
    {
        // click() toggles the box and emits clicked as a user's press would, unlike setChecked;
        // clicking only when the state differs keeps the call from undoing a box that is already
        // right.
        if (box->isChecked() != checked)
            box->click();
    }

    // Every panel and dialog value that a read fills, compared with the parameter set.
    // The derating resistances as the driver's counts read back, in kOhm.
    struct ReadBackResistance
    {
        double start;
        double end;
    };

    // Every check is recorded in one ValueMismatches instead of stopping at the first, so a
    // failing run lists all the panel and dialog values that differ.
    static ValueMismatches panelMismatches(MainWindow &window, const DriverSettings &expected,
                                           const ReadBackResistance &derating)
    {
        ValueMismatches found;
        const int current = expected.outputCurrent;
        found.expect("held current", int(window.heldOutputCurrent()), current);
        found.expect("custom current", Find::child<QSpinBox>(window, "customSpinBox")->value(), current);
        found.expect("current list", Find::child<QComboBox>(window, "currentComboBox")->currentText(),
                     QString::number(current));
        found.expect("current bar", Find::child<QProgressBar>(window, "progressBar")->format(),
                     QString("%1 mA").arg(current));
        found.expect("100% label", Find::child<QLabel>(window, "cloLevelLabel")->text(),
                     QString("100% = %1 mA").arg(current));

        // Dim mode 0 must check the 0~10V box and any other mode the smart box; the output
        // override is checked only for a smart mode, where mode 2 means override on.
        smartcurve *smart = Find::topLevel<smartcurve>();
        found.expect("0~10V dim box", Find::child<QCheckBox>(window, "dimCheckBox")->isChecked(),
                     expected.dimMode == 0);
        found.expect("smart dim box", Find::child<QCheckBox>(window, "smartDimCheckBox")->isChecked(),
                     expected.dimMode != 0);
        if (expected.dimMode != 0)
            found.expect("output override", smart->isOutputOverride(), expected.dimMode == 2);

        found.expect("min dim level", Find::child<QSpinBox>(window, "minDimSpinBox")->value(), expected.minDimLevel);
        // Voltages and schedule hours are compared within 0.001, so small floating point
        // differences from spin boxes and dialogs do not fail the check.
        found.expectNear("start voltage", Find::child<QDoubleSpinBox>(window, "startDimDoubleSpinBox")->value(),
                         expected.startDimVoltage, 0.001);
        found.expectNear("end voltage", Find::child<QDoubleSpinBox>(window, "endDimDoubleSpinBox")->value(),
                         expected.endDimVoltage, 0.001);
        found.expect("min dim radio", Find::child<QRadioButton>(window, "minDimRadioButton")->isChecked(),
                     expected.minDimMode);
        found.expect("dim off radio", Find::child<QRadioButton>(window, "dimOffRadioButton")->isChecked(),
                     !expected.minDimMode);
        const dimcurve::DimSettings dim = Find::topLevel<dimcurve>()->settings();
        found.expect("dim dialog level", dim.minDimLevel, expected.minDimLevel);
        found.expect("dim dialog mode", dim.minDimMode != 0, expected.minDimMode);
        found.expectNear("dim dialog start", dim.startDimVoltage, expected.startDimVoltage, 0.001);
        found.expectNear("dim dialog end", dim.endDimVoltage, expected.endDimVoltage, 0.001);

        const QList<SmartDimStep> steps = smart->steps();
        // A wrong step count is reported once; the loop is bounded by both the real size and 5, so
        // fewer steps than expected do not index past the end.
        found.expect("smart steps", steps.size(), 5);
        for (int i = 0; i < steps.size() && i < 5; ++i) {
            found.expectNear("smart duration", steps.at(i).duration, expected.scheduleHours.at(i), 0.001);
            found.expect("smart level", steps.at(i).level, expected.scheduleLevels.at(i));
        }

        found.expect("MTP box", Find::child<QCheckBox>(window, "MTPCheckBox")->isChecked(), expected.mtpEnabled);
        // The MTP and CLO boxes must also be enabled after a read, not just hold the right state.
        found.expect("MTP box enabled", Find::child<QCheckBox>(window, "MTPCheckBox")->isEnabled(), true);
        found.expect("CLO box", Find::child<QCheckBox>(window, "CLOCheckBox")->isChecked(), expected.cloEnabled);
        found.expect("CLO box enabled", Find::child<QCheckBox>(window, "CLOCheckBox")->isEnabled(), true);
        found.expect("EOL box", Find::child<QCheckBox>(window, "EOLCheckBox")->isChecked(), expected.eolEnabled);
        found.expect("OTP", window.isOtpEnabled(), expected.otpEnabled);

        found.expect("MTP level", Find::child<QSpinBox>(window, "MTPMinLevelSpinBox")->value(), expected.mtpMinLevel);
        const double start = derating.start;
        const double end = derating.end;
        // The panel spin boxes show two decimals of the value read back.
        found.expectNear("MTP start", Find::child<QDoubleSpinBox>(window, "MTPStartDoubleSpinBox")->value(),
                         start, 0.0051);
        found.expectNear("MTP end", Find::child<QDoubleSpinBox>(window, "MTPEndDoubleSpinBox")->value(), end, 0.0051);
        const mtpcurve::MTPSettings mtp = Find::topLevel<mtpcurve>()->settings();
        found.expect("MTP dialog level", mtp.minLevel, expected.mtpMinLevel);
        found.expectNear("MTP dialog start", mtp.deratingStart, start, 0.0051);
        found.expectNear("MTP dialog end", mtp.deratingEnd, end, 0.0051);

        found.expect("CLO times", window.cloTimes(), expected.cloTimer);
        found.expect("CLO levels", window.cloLevels(), expected.cloLevel);
        // value(i) yields 0 past the end of the expected list, so a short expected table compares
        // the missing columns with the text "0".
        for (int i = 0; i < 8; ++i) {
            found.expect("CLO time edit", cloEdit(window, "timerEdit_%1", i)->text(), QString::number(expected.cloTimer.value(i)));
            found.expect("CLO level edit", cloEdit(window, "levelEdit_%1", i)->text(), QString::number(expected.cloLevel.value(i)));
        }
        return found;
    }

    // What the driver stores in its own units, stated as the driver holds it.
    struct StoredUnits
    {
        QString scheduleMinutes;
        int deratingStartCounts;
        int deratingEndCounts;
    };

    // The stored values of the driver that a program run writes.
    static ValueMismatches dumpMismatches(const QMap<QString, QString> &dump, const DriverSettings &expected,
                                         const StoredUnits &units)
    {
        ValueMismatches found;
        // All comparisons are between strings from the driver's dump; numbers go through
        // QString::number, so 7.5 is expected as "7.5" and 8.0 as "8", and flags as "0" or "1".
        found.expect("outputCurrent", dump.value("outputCurrent"), QString::number(expected.outputCurrent));
        found.expect("dimMode", dump.value("dimMode"), QString::number(expected.dimMode));
        found.expect("minDimLevel", dump.value("minDimLevel"), QString::number(expected.minDimLevel));
        found.expect("startDimVoltage", dump.value("startDimVoltage"), QString::number(expected.startDimVoltage));
        found.expect("endDimVoltage", dump.value("endDimVoltage"), QString::number(expected.endDimVoltage));
        found.expect("minDimMode", dump.value("minDimMode"), QString::number(int(expected.minDimMode)));
        // The schedule and derating are given by the caller in stored units instead of being
        // derived from the expected settings here.
        found.expect("scheduleMinutes", dump.value("scheduleMinutes"), units.scheduleMinutes);
        found.expect("scheduleLevels", dump.value("scheduleLevels"), commaList(expected.scheduleLevels));
        found.expect("mtpMinLevel", dump.value("mtpMinLevel"), QString::number(expected.mtpMinLevel));
        found.expect("deratingStartCounts", dump.value("deratingStartCounts"), QString::number(units.deratingStartCounts));
        found.expect("deratingEndCounts", dump.value("deratingEndCounts"), QString::number(units.deratingEndCounts));
        found.expect("mtpEnabled", dump.value("mtpEnabled"), QString::number(int(expected.mtpEnabled)));
        found.expect("cloEnabled", dump.value("cloEnabled"), QString::number(int(expected.cloEnabled)));
        found.expect("eolEnabled", dump.value("eolEnabled"), QString::number(int(expected.eolEnabled)));
        found.expect("otpEnabled", dump.value("otpEnabled"), QString::number(int(expected.otpEnabled)));
        found.expect("cloTimer", dump.value("cloTimer"), commaList(expected.cloTimer));
        found.expect("cloLevel", dump.value("cloLevel"), commaList(expected.cloLevel));
        return found;
    }

    // Puts other values into the panels, so that only a read can bring the driver's back.
    static void scramblePanels(MainWindow &window)
    {
        // Each value here differs from those the driver was programmed with in the test runs, so a
        // panel that still shows the scrambled value after a read has not been filled by it.
        Find::child<QRadioButton>(window, "currentRadioBtn_2")->click();
        Find::child<QSpinBox>(window, "customSpinBox")->setValue(750);
        Find::child<QSpinBox>(window, "minDimSpinBox")->setValue(80);
        Find::child<QDoubleSpinBox>(window, "startDimDoubleSpinBox")->setValue(5.5);
        Find::child<QDoubleSpinBox>(window, "endDimDoubleSpinBox")->setValue(2.0);
        Find::child<QSpinBox>(window, "MTPMinLevelSpinBox")->setValue(100);
        Find::child<QDoubleSpinBox>(window, "MTPStartDoubleSpinBox")->setValue(20.0);
        Find::child<QDoubleSpinBox>(window, "MTPEndDoubleSpinBox")->setValue(1.0);
        Find::child<QCheckBox>(window, "EOLCheckBox")->setChecked(false);
        // The smart schedule and the CLO table are scrambled too, since a read fills them as well.
        smartcurve *smart = Find::topLevel<smartcurve>();
        smart->setDurations({4.0, 4.0, 4.0, 4.0, 4.0});
        smart->setLevels({10, 10, 10, 10, 10});
        typeCloTable(window, {0, 1, 2, 3, 4, 5, 6, 7}, {50, 50, 50, 50, 50, 50, 50, 50});
    }

private Q_SLOTS:
    // Reads every parameter group from a driver with known values and checks the exact queries
    // sent, the progress shown for each step and each panel filled afterwards.
    void completeReadAsksInOrderAndFillsEveryPanel()
    {
        // The driver first reports no model, so nothing is read until Read is pressed.
        SimulatedTool driver({"--model", "0", "--set", "outputCurrent", "1250", "--set", "dimMode", "2",
                             "--set", "minDimLevel", "30", "--set", "startDimVoltage", "7.5",
                             "--set", "endDimVoltage", "1.5", "--set", "minDimMode", "1",
                             "--set", "scheduleHours", "1,2.5,4,1.5,3",
                             "--set", "scheduleLevels", "90,70,50,30,100", "--set", "mtpMinLevel", "40",
                             "--set", "deratingStart", "10", "--set", "deratingEnd", "4",
                             "--set", "mtpEnabled", "1", "--set", "cloEnabled", "1",
                             "--set", "eolEnabled", "1", "--set", "otpEnabled", "1",
                             "--set", "cloTimer", "0,5,15,30,50,70,85,100",
                             "--set", "cloLevel", "70,75,80,85,90,95,98,100",
                             "--set", "operationHours", "12345", "--set", "driverHours", "54321",
                             "--set", "fwVersion", "17"});
        TraceRecorder trace;
        QList<QPair<int, QString>> shownSteps;
        std::unique_ptr<MainWindow> window = SimulatedWindow::create(driver);
        QProgressDialog *progress = Find::topLevel<QProgressDialog>();
        // The progress bar is the dialog's only QProgressBar child, found with an empty name; each
        // value change records the value together with the label text at that moment.
        QObject::connect(Find::child<QProgressBar>(*progress, QString()), &QProgressBar::valueChanged, progress,
                         [&](int value) { shownSteps.append({value, progress->labelText()}); });

        // The model is set only when the link is idle, so the next watch query finds a known
        // model; the frames are cleared right before Read so the first frame counted is the read's
        // own model query.
        QVERIFY(waitForIdleLink(trace));
        QVERIFY(driver.send("model 4102"));
        driver.clearFrames();
        Find::child<QAction>(*window, "readAction")->trigger();
        QVERIFY(progress->isVisible());
        QVERIFY(TraceRecorder::waitUntil([&] { return !progress->isVisible(); }, kRunTimeoutMs));

        // Twelve queries in their order, each a complete frame with its checksum.
        const QList<int> codes{0x01, 0x13, 0x12, 0x14, 0x1A, 0x1B, 0x17, 0x16, 0x18, 0x19, 0x1C, 0x1E};
        // Only the first twelve frames belong to the read; later ones are watch queries after it.
        const QStringList frames = driver.receivedFrames().mid(0, 12);
        QCOMPARE(frames.size(), 12);
        // As the driver sees them: code, length 0 and the CRC.
        QCOMPARE(frames, (QStringList{"01002000", "1300800c", "1200100d", "1400b00e", "1a00d00a", "1b00400b", "1700400e",
                                      "1600d00f", "1800b00b", "1900200a", "1c007009", "1e001008"}));
        // Checks that the first two hex digits of each frame match the expected command code, e.g.
        // "1a00d00a" begins with 0x1A.
        for (int i = 0; i < 12; ++i)
            QCOMPARE(frames.at(i).left(2).toInt(nullptr, 16), codes.at(i));

        // The dialog counts 1 to 12 with the label of what is being read, then closes.
        const QList<QPair<int, QString>> expectedSteps{
            {0, "Reading Output Current..."},
            {1, "Reading Output Current..."},
            {2, "Reading Dim Function..."},
            {3, "Reading Dim Function..."},
            {4, "Reading Dim Function..."},
            {5, "Reading Dim Function..."},
            {6, "Reading Dim Function..."},
            {7, "Reading Module Thermal Protection..."},
            {8, "Reading Constant Lumen Output..."},
            {9, "Reading Constant Lumen Output..."},
            {10, "Reading Operation Time..."},
            {11, "Reading FW Version..."},
            {12, ""}};
        QCOMPARE(shownSteps, expectedSteps);
        // After a complete read the count stays at 12, and the connection watch runs again.
        QCOMPARE(window->readProgress(), 12);
        QVERIFY(Find::child<LinkTimer>(*window, "checkConnTimer")->isActive());

        DriverSettings expected;
        expected.outputCurrent = 1250;
        expected.dimMode = 2;
        expected.minDimLevel = 30;
        expected.startDimVoltage = 7.5;
        expected.endDimVoltage = 1.5;
        expected.minDimMode = true;
        expected.scheduleHours = {1.0, 2.5, 4.0, 1.5, 3.0};
        expected.scheduleLevels = {90, 70, 50, 30, 100};
        expected.mtpMinLevel = 40;
        expected.deratingStart = 10.0;
        expected.deratingEnd = 4.0;
        expected.mtpEnabled = expected.cloEnabled = expected.eolEnabled = expected.otpEnabled = true;
        expected.cloTimer = {0, 5, 15, 30, 50, 70, 85, 100};
        expected.cloLevel = {70, 75, 80, 85, 90, 95, 98, 100};
        // 10 and 4 kOhm are stored as 512 and 293 counts, which read back as these.
        const ValueMismatches panels = panelMismatches(*window, expected, {9.9885, 4.0050});
        QVERIFY2(panels.isEmpty(), panels.text().constData());

        // Reading model 4102 selects product index 2 both in the window and in the driver combo
        // box, and the current range label follows from that product.
        QCOMPARE(window->chosenProductIndex(), qint16(2));
        QCOMPARE(Find::child<QComboBox>(*window, "driverComboBox")->currentIndex(), 2);
        QCOMPARE(Find::child<QLabel>(*window, "infoCurrentLabel")->text(), QString("700 ~ 1400"));
        QCOMPARE(window->ledModuleHours(), 12345);
        QCOMPARE(window->driverHours(), 54321);
        QCOMPARE(window->fwRevision(), 17);
        QCOMPARE(Find::child<QLabel>(*window, "cloTimeLabel")->text(), QString("Operation Time = 12345 hours"));
        QVERIFY(Find::child<QAction>(*window, "programAction")->isEnabled());
    }

    void programRunsWriteThePanelsAndAReadReturnsThem()
    {
        // The described program run alone; the read-back check has its own tests.
        SimulatedTool driver({"--model", "4102", "--set", "dimMode", "1", "--set", "otpEnabled", "1"});
        TraceRecorder trace;
        std::unique_ptr<MainWindow> window = SimulatedWindow::create(driver);
        // Verification after programming is switched off, so only the write frames go out and the
        // frame list below has exactly the writes.
        window->driverSession().setVerifyAfterProgramming(false);
        QVERIFY(waitForFirstRead(*window));

        // 0~10V dimming, thermal derating on, constant lumen off.
        DriverSettings dimmed;
        dimmed.outputCurrent = 1100;
        dimmed.dimMode = 0;
        dimmed.minDimLevel = 40;
        dimmed.startDimVoltage = 8.0;
        dimmed.endDimVoltage = 1.8;
        dimmed.minDimMode = true;
        dimmed.mtpMinLevel = 30;
        dimmed.deratingStart = 12.0;
        dimmed.deratingEnd = 3.5;
        dimmed.mtpEnabled = true;
        dimmed.cloEnabled = false;
        dimmed.eolEnabled = true;
        dimmed.otpEnabled = true;   // as read from the driver

        // Choosing the second current radio button uses the custom spin box for the current; the
        // second run uses the first button and the list instead.
        Find::child<QRadioButton>(*window, "currentRadioBtn_2")->click();
        Find::child<QSpinBox>(*window, "customSpinBox")->setValue(dimmed.outputCurrent);
        // Thermal protection and constant lumen boxes are set with the click-based helper, while
        // EOL is set directly, as in the scramble.
        setChecked(Find::child<QCheckBox>(*window, "dimCheckBox"), true);
        Find::child<QSpinBox>(*window, "minDimSpinBox")->setValue(dimmed.minDimLevel);
        Find::child<QDoubleSpinBox>(*window, "startDimDoubleSpinBox")->setValue(dimmed.startDimVoltage);
        Find::child<QDoubleSpinBox>(*window, "endDimDoubleSpinBox")->setValue(dimmed.endDimVoltage);
        Find::child<QRadioButton>(*window, "minDimRadioButton")->click();
        setChecked(Find::child<QCheckBox>(*window, "MTPCheckBox"), true);
        Find::child<QSpinBox>(*window, "MTPMinLevelSpinBox")->setValue(dimmed.mtpMinLevel);
        Find::child<QDoubleSpinBox>(*window, "MTPStartDoubleSpinBox")->setValue(dimmed.deratingStart);
        Find::child<QDoubleSpinBox>(*window, "MTPEndDoubleSpinBox")->setValue(dimmed.deratingEnd);
        setChecked(Find::child<QCheckBox>(*window, "CLOCheckBox"), false);
        Find::child<QCheckBox>(*window, "EOLCheckBox")->setChecked(true);

        QStringList frames;
        // Programs the panels' values and waits until the run ends in batch state 1 or 2; state 1
        // is required next.
        QVERIFY(programAndCollect(*window, driver, trace, &frames));
        QCOMPARE(window->currentBatchState(), 1);
        // Byte for byte as the driver must see them: 1100 mA (4c 04); 0~10V dim (00); 40 %, 100 %,
        // 8.0 V, 1.8 V, minimum dim (28 64 50 12 01); MTP, no CLO, EOL, OTP (01 00 01 01); 30 %,
        // 100 %, 12.0 and 3.5 kOhm as counts 559 and 266 (1e 64 2f02 0a01); each with its CRC.
        QCOMPARE(frames, (QStringList{"03024c04a394", "02010090d1", "04052864501201d2ec", "070401000101c031",
                                      "06061e642f020a0123ba"}));
        QCOMPARE(frames.at(0).left(2), QString("03"));
        // The trace must report the dim function write as a success by its exact text.
        QVERIFY(trace.lines().contains("setDimFunction Successfully"));
        // What the driver kept; the schedule and the table were not sent, so the driver's stay.
        dimmed.scheduleHours = {2.0, 3.0, 2.0, 3.0, 2.0};
        dimmed.scheduleLevels = {100, 80, 60, 70, 100};
        ValueMismatches stored = dumpMismatches(driver.dump(), dimmed, {"120,180,120,180,120", 559, 266});
        QVERIFY2(stored.isEmpty(), stored.text().constData());

        // The view is closed and the panels scrambled before reading, so every value checked
        // afterwards came from the read.
        closeBatchView();
        scramblePanels(*window);
        QVERIFY(readAndWait(*window, trace));
        // 12.0 and 3.5 kOhm went out as 559 and 266 counts, which read back as these.
        ValueMismatches panels = panelMismatches(*window, dimmed, {12.0063, 3.5065});
        QVERIFY2(panels.isEmpty(), panels.text().constData());

        // Smart timer dimming with output override, thermal derating off, constant lumen on.
        DriverSettings smartRun = dimmed;
        smartRun.outputCurrent = 1350;
        smartRun.dimMode = 2;
        smartRun.scheduleHours = {1.5, 2.0, 3.5, 1.0, 4.0};
        smartRun.scheduleLevels = {100, 75, 45, 20, 85};
        smartRun.mtpEnabled = false;
        smartRun.cloEnabled = true;
        smartRun.eolEnabled = false;
        smartRun.cloTimer = {0, 5, 15, 30, 50, 70, 85, 100};
        smartRun.cloLevel = {100, 98, 95, 92, 90, 85, 80, 75};

        // The first current radio button takes the current from the list; findText gives the list
        // index of "1350".
        Find::child<QRadioButton>(*window, "currentRadioBtn_1")->click();
        QComboBox *currents = Find::child<QComboBox>(*window, "currentComboBox");
        currents->setCurrentIndex(currents->findText("1350"));
        setChecked(Find::child<QCheckBox>(*window, "smartDimCheckBox"), true);
        smartcurve *smart = Find::topLevel<smartcurve>();
        smart->setDurations(smartRun.scheduleHours);
        smart->setLevels(smartRun.scheduleLevels);
        // The override box belongs to the smart curve dialog, not the main window, and corresponds
        // to dim mode 2 in the expected settings.
        Find::child<QCheckBox>(*smart, "overrideCheckBox")->setChecked(true);
        setChecked(Find::child<QCheckBox>(*window, "MTPCheckBox"), false);
        setChecked(Find::child<QCheckBox>(*window, "CLOCheckBox"), true);
        // The table is typed only after constant lumen is switched on.
        typeCloTable(*window, smartRun.cloTimer, smartRun.cloLevel);
        Find::child<QCheckBox>(*window, "EOLCheckBox")->setChecked(false);

        QVERIFY(programAndCollect(*window, driver, trace, &frames));
        QCOMPARE(window->currentBatchState(), 1);
        // Seven frames go out: the smart schedule and the CLO table are sent in this run, unlike
        // the first.
        QCOMPARE(frames, (QStringList{"03024605c353", "0201025150", "0a055a78d23cf08540", "0b05644b2d14558f98",
                                      "0704000100016c60", "080800050f1e3246556406ba", "090864625f5c5a55504ba821"}));
        // Done cleared the counts of the first run.
        QCOMPARE(Find::child<QLabel>(*Find::topLevel<programView>(), "successLabel")->text(), QString("1 pcs"));
        // Minutes are hours times 60: 1.5, 2.0, 3.5, 1.0 and 4.0 hours give 90, 120, 210, 60 and
        // 240. The derating counts stay at 559 and 266 from the first run, since only these values
        // are checked and thermal protection was switched off.
        stored = dumpMismatches(driver.dump(), smartRun, {"90,120,210,60,240", 559, 266});
        QVERIFY2(stored.isEmpty(), stored.text().constData());

        closeBatchView();
        scramblePanels(*window);
        QVERIFY(readAndWait(*window, trace));
        // The read-back resistances are the same as after the first run, since the driver still
        // holds the same counts.
        panels = panelMismatches(*window, smartRun, {12.0063, 3.5065});
        QVERIFY2(panels.isEmpty(), panels.text().constData());
    }

    // A driver that refuses every write: the first frame is sent once and then retried ten times,
    // after which the run fails and the batch view reports it.
    void refusingDriverGetsElevenAttemptsAndFails()
    {
        SimulatedTool driver({"--model", "4102", "--refuse", "all"});
        TraceRecorder trace;
        std::unique_ptr<MainWindow> window = SimulatedWindow::create(driver);
        QVERIFY(waitForFirstRead(*window));
        programView *view = Find::topLevel<programView>();

        // Each change of the batch state and of the view's second line, while the view is open.
        QList<QPair<int, QString>> batchSteps;
        QLabel *subTitle = Find::child<QLabel>(*view, "subTitleLabel");
        // Records a pair only while the view is open and only when it differs from the last pair,
        // so repeated signals with the same state and line count once.
        const auto record = [&] {
            const QPair<int, QString> step(window->currentBatchState(), subTitle->text());
            if (view->isVisible() && (batchSteps.isEmpty() || batchSteps.last() != step))
                batchSteps << step;
        };
        // Both the state change and the opening of the view are recorded, so the first entry,
        // state 0 with an empty line, comes from the view opening.
        const QMetaObject::Connection recording[] = {
            connect(&window->driverSession(), &DriverSession::batchStateChanged, view, record),
            connect(&window->driverSession(), &DriverSession::batchOpened, view, record)};
        // The trace is cleared so that the retry count below covers this run alone.
        trace.clear();
        QStringList frames;
        QVERIFY(programAndCollect(*window, driver, trace, &frames));
        // Recording stops before the second run, whose steps are not compared.
        for (const QMetaObject::Connection &connection : recording)
            disconnect(connection);
        QCOMPARE(window->currentBatchState(), 2);

        // Eleven frames, one first attempt and ten retries, all of the first write, whose frames
        // begin "0302"; nothing after it is sent once it fails.
        QCOMPARE(frames.size(), 11);
        for (const QString &frame : frames)
            QVERIFY(frame.startsWith("0302"));
        QCOMPARE(trace.count("retry"), 10);
        QList<QPair<int, QString>> expectedSteps{{0, ""}};
        // Each retry shows state 3 with its number, e.g. "Retry 1 ......" to "Retry 10 ......",
        // and the run ends in state 2 asking for the next driver.
        for (int retry = 1; retry <= 10; ++retry)
            expectedSteps << qMakePair(3, QString("Retry %1 ......").arg(retry));
        expectedSteps << qMakePair(2, QString("** Connect the next LED driver **"));
        QCOMPARE(batchSteps, expectedSteps);
        QCOMPARE(Find::child<QLabel>(*view, "failLabel")->text(), QString("1 pcs"));
        // "------" stands in the success count when no driver has succeeded.
        QCOMPARE(Find::child<QLabel>(*view, "successLabel")->text(), QString("------"));
        QCOMPARE(Find::child<QLabel>(*view, "titleLabel")->text(), QString("Programmed Failed ....!"));
        QVERIFY(Find::child<QPushButton>(*view, "doneBtn")->isEnabled());
        QVERIFY(Find::child<LinkTimer>(*window, "checkConnTimer")->isActive());

        // The next run has its ten retries again.
        trace.clear();
        QVERIFY(programAndCollect(*window, driver, trace, &frames));
        QCOMPARE(window->currentBatchState(), 2);
        QCOMPARE(frames.size(), 11);
        QCOMPARE(trace.count("retry"), 10);
        QCOMPARE(Find::child<QLabel>(*view, "failLabel")->text(), QString("2 pcs"));
    }

    // Batch programming keeps watching after a run: it waits while no driver answers, refuses a
    // driver of another model, programs the next driver of the chosen model by itself and does not
    // program the same driver twice.
    void batchProgrammingWaitsForTheNextDriverOfTheChosenModel()
    {
        SimulatedTool driver({"--model", "4102"});
        TraceRecorder trace;
        std::unique_ptr<MainWindow> window = SimulatedWindow::create(driver);
        QVERIFY(waitForFirstRead(*window));
        Find::child<QRadioButton>(*window, "currentRadioBtn_2")->click();
        // The custom current of 1200 mA is what later drivers of the chosen model must receive.
        Find::child<QSpinBox>(*window, "customSpinBox")->setValue(1200);

        QStringList frames;
        QVERIFY(programAndCollect(*window, driver, trace, &frames));
        QCOMPARE(window->currentBatchState(), 1);
        programView *view = Find::topLevel<programView>();
        QVERIFY(view->isVisible());
        QCOMPARE(Find::child<QLabel>(*view, "successLabel")->text(), QString("1 pcs"));

        // No driver on the tool: the watch times out and the view waits.
        QVERIFY(driver.send("silent on"));
        // With the driver silent the watch's query times out and the batch goes to state 4,
        // waiting; the product index chosen for the batch stays at 2.
        QVERIFY(TraceRecorder::waitUntil([&] { return window->currentBatchState() == 4; }, linkTimeoutMs));
        QCOMPARE(Find::child<QLabel>(*view, "titleLabel")->text(), QString("Wait for LED Driver ....!"));
        QCOMPARE(Find::child<QLabel>(*view, "subTitleLabel")->text(), QString("** Connect the next LED driver **"));
        QCOMPARE(window->chosenProductIndex(), qint16(2));
        QVERIFY(trace.countStartingWith("Status: Running, Wait read response timeout ") > 0);

        // A driver of another model is not programmed; the view says so in its state line,
        // and neither count moves.
        QVERIFY(driver.send("model 4103"));
        // The other model's current is set to 700, so a write to it would show as a changed value;
        // it is not checked again until after the chosen model is back.
        QVERIFY(driver.send("set outputCurrent 700"));
        QVERIFY(driver.send("silent off"));
        // Two watch answers are awaited after clearing, so at least one full watch period has
        // passed with only model queries sent.
        driver.clearFrames();
        QVERIFY(trace.waitForNext(driverSnAnswer, linkTimeoutMs));
        QVERIFY(trace.waitForNext(driverSnAnswer, linkTimeoutMs));
        QVERIFY(onlyModelQueries(driver.receivedFrames()));
        verifyMismatchShown(*view, "1 pcs", "------");

        // Taken off, and a driver of the chosen model put on: programmed by itself.
        QVERIFY(driver.send("silent on"));
        // The driver is first made silent again, so the batch is back in the wait state before the
        // chosen model appears.
        QVERIFY(TraceRecorder::waitUntil([&] { return window->currentBatchState() == 4; }, linkTimeoutMs));
        QVERIFY(driver.send("model 4102"));
        QVERIFY(driver.send("silent off"));
        // The state reaching 1 means the new driver was programmed without any action being
        // pressed, so the success count rises to 2.
        QVERIFY(TraceRecorder::waitUntil([&] { return window->currentBatchState() == 1; }, kRunTimeoutMs));
        QCOMPARE(Find::child<QLabel>(*view, "successLabel")->text(), QString("2 pcs"));
        QCOMPARE(driver.dump().value("outputCurrent"), QString("1200"));
        QVERIFY(driver.receivedFrames().contains("0302b004a3d5"));   // 1200 mA

        // The same driver after its success starts nothing more.
        QVERIFY(trace.waitForNext(driverSnAnswer, linkTimeoutMs));
        driver.clearFrames();
        QVERIFY(trace.waitForNext(driverSnAnswer, linkTimeoutMs));
        QVERIFY(trace.waitForNext(driverSnAnswer, linkTimeoutMs));
        QVERIFY(onlyModelQueries(driver.receivedFrames()));
        QCOMPARE(window->currentBatchState(), 1);
        QCOMPARE(Find::child<QLabel>(*view, "successLabel")->text(), QString("2 pcs"));

        // Swapped for a driver of another model within one watch period: noticed all the same.
        QVERIFY(driver.send("model 4103"));
        QVERIFY(TraceRecorder::waitUntil(
            [&] { return Find::child<QLabel>(*view, "titleLabel")->text() != QString("Programmed Successfully ....!"); },
            linkTimeoutMs));
        verifyMismatchShown(*view, "2 pcs", "------");
        // The current stays 1200, so nothing was written to the driver of the wrong model.
        QCOMPARE(driver.dump().value("outputCurrent"), QString("1200"));
    }

    // A read that loses the driver part way: what was read stays in the panels, what was not keeps
    // its earlier values, the count drops to 0 and the product choice is cleared.
    void timeoutInTheMiddleOfAReadKeepsTheValuesRead()
    {
        SimulatedTool driver({"--model", "4102"});
        TraceRecorder trace;
        std::unique_ptr<MainWindow> window = SimulatedWindow::create(driver);
        QVERIFY(waitForFirstRead(*window));
        // The smart steps are saved before the read, so the later comparison shows the schedule
        // set on the driver was never read in.
        const QList<SmartDimStep> stepsBefore = Find::topLevel<smartcurve>()->steps();

        // The schedule set on the driver is never read in this run, so the panels must not show
        // it.
        for (const char *line : {"set outputCurrent 1250", "set dimMode 1", "set minDimLevel 30", "set startDimVoltage 7.5",
                                 "set endDimVoltage 1.5", "set minDimMode 1", "set scheduleHours 4,4,4,4,4"})
            QVERIFY(driver.send(line));
        QVERIFY(waitForIdleLink(trace));
        driver.clearFrames();
        Find::child<QAction>(*window, "readAction")->trigger();
        QProgressDialog *progress = Find::topLevel<QProgressDialog>();
        // Model code, current, dim mode and dim function are answered; then the driver goes quiet.
        QVERIFY(TraceRecorder::waitUntil([&] { return driver.sentAnswers().size() >= 4; }, linkTimeoutMs));
        QVERIFY(driver.send("silent on"));
        QVERIFY(TraceRecorder::waitUntil([&] { return !progress->isVisible(); }, linkTimeoutMs));

        // Five frames: the four answered queries and the fifth, which got no answer.
        QCOMPARE(driver.receivedFrames().size(), 5);
        QVERIFY(trace.countStartingWith("Status: Running, Wait read response timeout ") > 0);
        QCOMPARE(window->readProgress(), 0);
        QVERIFY(Find::child<LinkTimer>(*window, "checkConnTimer")->isActive());
        QCOMPARE(window->chosenProductIndex(), qint16(0));
        // What was read stays; what was not read keeps its earlier values.
        QCOMPARE(window->heldOutputCurrent(), qint16(1250));
        // Dim mode 1 came in with the answered queries and checks the smart box.
        QVERIFY(Find::child<QCheckBox>(*window, "smartDimCheckBox")->isChecked());
        QCOMPARE(Find::child<QDoubleSpinBox>(*window, "startDimDoubleSpinBox")->value(), 7.5);
        QCOMPARE(Find::child<QDoubleSpinBox>(*window, "endDimDoubleSpinBox")->value(), 1.5);
        QVERIFY(Find::child<QRadioButton>(*window, "minDimRadioButton")->isChecked());
        QCOMPARE(Find::topLevel<dimcurve>()->settings().minDimLevel, 30);
        QCOMPARE(Find::topLevel<smartcurve>()->steps().size(), stepsBefore.size());
        for (int i = 0; i < stepsBefore.size(); ++i)
            QCOMPARE(Find::topLevel<smartcurve>()->steps().at(i).duration, stepsBefore.at(i).duration);
    }

    // An action pressed while a watch query is still waiting for its answer must start exactly one
    // run, each frame of it sent once, for both Program and Read.
    void actionPressedWhileTheWatchAsksStartsOneRun()
    {
        SimulatedTool driver({"--model", "4102"});
        TraceRecorder trace;
        std::unique_ptr<MainWindow> window = SimulatedWindow::create(driver);
        window->driverSession().setVerifyAfterProgramming(false);
        QVERIFY(waitForFirstRead(*window));
        const QString modelQuery = kModelQuery;

        // Program pressed while the watch's model query waits for its answer.
        QVERIFY(waitForIdleLink(trace));
        driver.clearFrames();
        // Waiting for one frame after clearing makes sure the watch's query has been sent, so the
        // trigger comes while its answer is still owed.
        QVERIFY(driver.waitForFrames(1, linkTimeoutMs));
        Find::child<QAction>(*window, "programAction")->trigger();
        QVERIFY(TraceRecorder::waitUntil([&] { return window->currentBatchState() == 1; }, kRunTimeoutMs));
        QVERIFY(waitForIdleLink(trace));
        QStringList runCodes;
        // Model queries are left out, whether the watch's or the read's, so only the run's own
        // frames remain; each code must appear once and in this order.
        for (const QString &frame : driver.receivedFrames())
            if (frame != modelQuery)
                runCodes << frame.left(2);
        QCOMPARE(runCodes, (QStringList{"03", "02", "04", "07"}));
        QCOMPARE(Find::child<QLabel>(*Find::topLevel<programView>(), "successLabel")->text(), QString("1 pcs"));
        closeBatchView();

        // Read pressed likewise: each query is asked once and the dialog counts once.
        QList<int> shownSteps;
        QProgressDialog *progress = Find::topLevel<QProgressDialog>();
        QObject::connect(Find::child<QProgressBar>(*progress, QString()), &QProgressBar::valueChanged, progress,
                         [&](int value) { shownSteps.append(value); });
        QVERIFY(waitForIdleLink(trace));
        driver.clearFrames();
        QVERIFY(driver.waitForFrames(1, linkTimeoutMs));
        Find::child<QAction>(*window, "readAction")->trigger();
        QVERIFY(TraceRecorder::waitUntil([&] { return !progress->isVisible(); }, kRunTimeoutMs));
        QVERIFY(waitForIdleLink(trace));
        QStringList queries;
        for (const QString &frame : driver.receivedFrames())
            if (frame != modelQuery)
                queries << frame;
        // The read's own model query is filtered out with the watch's, so eleven queries remain,
        // each asked once.
        QCOMPARE(queries, (QStringList{"1300800c", "1200100d", "1400b00e", "1a00d00a", "1b00400b", "1700400e", "1600d00f",
                                       "1800b00b", "1900200a", "1c007009", "1e001008"}));
        // The second read starts from where the first ended, 12: the dialog shows no count
        // until the model code is answered.
        QCOMPARE(shownSteps, (QList<int>{12, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    }

    // Resetting the LED module working hours: cancelled, accepted, refused by the driver, and lost
    // or spoilt on the line.
    void resetOfTheWorkingHours()
    {
        SimulatedTool driver({"--model", "4102", "--set", "operationHours", "5000"});
        TraceRecorder trace;
        std::unique_ptr<MainWindow> window = SimulatedWindow::create(driver);
        QVERIFY(waitForFirstRead(*window));
        QCOMPARE(Find::child<QLabel>(*window, "cloTimeLabel")->text(), QString("Operation Time = 5000 hours"));
        QAction *reset = Find::child<QAction>(*window, "resetAction");

        // Cancel: asked, nothing sent.
        QVERIFY(waitForIdleLink(trace));
        driver.clearFrames();
        // Shown prompts are cleared and the answer queued before the trigger, so the prompt list
        // holds only this reset's dialogs.
        Prompt::clearShown();
        Prompt::queueAnswer(QMessageBox::Cancel);
        reset->trigger();
        QCOMPARE(Prompt::shown().size(), 1);
        QCOMPARE(Prompt::shown().at(0).kind, QString("question"));
        QCOMPARE(Prompt::shown().at(0).title, QString("Reset Operate Time"));
        QCOMPARE(Prompt::shown().at(0).text, QString("Do you want to reset the LED module working hours?"));
        QVERIFY(Find::child<LinkTimer>(*window, "checkConnTimer")->isActive());
        // After a full watch answer the reset frame must still be absent, so Cancel sent nothing,
        // not just nothing yet.
        QVERIFY(trace.waitForNext(driverSnAnswer, linkTimeoutMs));
        QVERIFY(!driver.receivedFrames().contains(kResetHours));
        QVERIFY(!trace.lines().contains("click OK"));
        QCOMPARE(driver.dump().value("operationHours"), QString("5000"));

        // OK, right after the watch's answer: the reset is sent and acknowledged.
        driver.clearFrames();
        Prompt::clearShown();
        Prompt::queueAnswer(QMessageBox::Ok);
        reset->trigger();
        QVERIFY(trace.lines().contains("click OK"));
        // Right after OK the connection watch is stopped while the reset exchange runs; it must be
        // running again once the reset is acknowledged.
        QVERIFY(!Find::child<LinkTimer>(*window, "checkConnTimer")->isActive());
        // Two prompts make the whole exchange: the question and then the result as information.
        QVERIFY(TraceRecorder::waitUntil([] { return Prompt::shown().size() == 2; }, linkTimeoutMs));
        QCOMPARE(Prompt::shown().at(1).kind, QString("information"));
        QCOMPARE(Prompt::shown().at(1).title, QString("Reset Operate Time"));
        QCOMPARE(Prompt::shown().at(1).text, QString("Reset Successfully"));
        QCOMPARE(driver.receivedFrames().value(0), kResetHours);
        // The frame is compared with the constant and with its text, so a change to either is
        // caught.
        QCOMPARE(driver.receivedFrames().value(0), QString("0c00b004"));
        QCOMPARE(window->ledModuleHours(), 0);
        QCOMPARE(Find::child<QLabel>(*window, "cloTimeLabel")->text(), QString("Operation Time = 0 hours"));
        QCOMPARE(driver.dump().value("operationHours"), QString("0"));
        QVERIFY(Find::child<LinkTimer>(*window, "checkConnTimer")->isActive());

        // Refused: the failure is shown and the hours stay.
        QVERIFY(driver.send("set operationHours 4000"));
        // Only the reset request is refused here; other requests are still answered.
        QVERIFY(driver.send("refuse resetOperationTime"));
        QVERIFY(waitForIdleLink(trace));
        Prompt::clearShown();
        reset->trigger();   // no queued answer: the default button, OK
        QVERIFY(TraceRecorder::waitUntil([] { return Prompt::shown().size() == 2; }, linkTimeoutMs));
        QCOMPARE(Prompt::shown().at(1).text, QString("Reset Failure"));
        QCOMPARE(driver.dump().value("operationHours"), QString("4000"));
        QVERIFY(Find::child<LinkTimer>(*window, "checkConnTimer")->isActive());

        // No answer, or one spoilt on the line: said as a failure too; the driver stays shown
        // until the watch finds it gone.
        QVERIFY(driver.send("refuse none"));
        // Each fault is switched on after the link is idle and switched off at the end of its
        // turn, so the next turn's idle wait still gets a watch answer.
        for (const char *fault : {"silent on", "corrupt all"}) {
            QVERIFY(waitForIdleLink(trace));
            QVERIFY(driver.send(fault));
            Prompt::clearShown();
            reset->trigger();
            QVERIFY(TraceRecorder::waitUntil([] { return Prompt::shown().size() == 2; }, linkTimeoutMs));
            QCOMPARE(Prompt::shown().at(1).text, QString("Reset Failure"));
            QCOMPARE(window->chosenProductIndex(), qint16(2));
            // Each fault is undone with its own counterpart: "silent off" for silence, "corrupt
            // none" for corruption.
            QVERIFY(driver.send(QString::fromLatin1(fault).startsWith("silent") ? "silent off" : "corrupt none"));
        }
    }
};

// QTEST_MAIN builds the application object and runs each private slot as a test, in declaration
// order.
QTEST_MAIN(ReadProgramTest)
#include "tst_gui_ReadProgram.moc"

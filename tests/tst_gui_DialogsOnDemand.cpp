// The main window builds each dialog the first time it is needed, not with the window; a dialog
// built late shows what one built at start-up would: the ranges of the product shown, the values read.
#include "app/MainWindow.h"
#include "curves/clocurve.h"
#include "curves/dimcurve.h"
#include "curves/mtpcurve.h"
#include "curves/smartcurve.h"
#include "dialogs/AdvanceView.h"
#include "dialogs/LoginView.h"
#include "dialogs/programView.h"
#include "link/DriverSession.h"
#include "support-gui/Find.h"
#include "support-gui/LinkedWindowTest.h"
#include "support-gui/ModalAnswerer.h"
#include "support-gui/SimulatedWindow.h"
#include "support/SimulatedTool.h"
#include "support/TraceRecorder.h"

#include <QAction>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

#include <memory>

namespace {
// Looked for without Find::topLevel, which would build the dialog.
template<typename Dialog>
bool isBuilt()
{
    // An empty list of top-level widgets of this type means the main window has not made that
    // dialog yet.
    return !Find::topLevels<Dialog>().isEmpty();
}

// Names the built dialogs in this fixed order, whatever order they were built in. A comparison
// therefore checks both which dialogs exist and that no other one appeared; smartcurve, built last
// in one test, still lists between dimcurve and mtpcurve.
QStringList builtDialogs()
{
    QStringList built;
    if (isBuilt<dimcurve>())
        built << QStringLiteral("dimcurve");
    if (isBuilt<smartcurve>())
        built << QStringLiteral("smartcurve");
    if (isBuilt<mtpcurve>())
        built << QStringLiteral("mtpcurve");
    if (isBuilt<clocurve>())
        built << QStringLiteral("clocurve");
    if (isBuilt<programView>())
        built << QStringLiteral("programView");
    if (isBuilt<LoginView>())
        built << QStringLiteral("LoginView");
    if (isBuilt<AdvanceView>())
        built << QStringLiteral("AdvanceView");
    return built;
}

// A window with no tool attached, shown.
std::unique_ptr<MainWindow> showUnlinked(SimulatedTool &tool)
{
    // The tool is stopped before the window is created, so the window comes up with nothing to
    // talk to.
    tool.stop();
    std::unique_ptr<MainWindow> window = SimulatedWindow::create(tool);
    window->show();
    return window;
}

// Reads the dim panel into the record type the dim dialog reports, so panel and dialog can be
// compared field by field. minDimMode is 0 when the off radio button is checked and 1 otherwise.
dimcurve::DimSettings panelDimSettings(MainWindow &window)
{
    dimcurve::DimSettings settings;
    settings.minDimMode = Find::child<QRadioButton>(window, "dimOffRadioButton")->isChecked() ? 0 : 1;
    settings.minDimLevel = Find::child<QSpinBox>(window, "minDimSpinBox")->value();
    settings.startDimVoltage = Find::child<QDoubleSpinBox>(window, "startDimDoubleSpinBox")->value();
    settings.endDimVoltage = Find::child<QDoubleSpinBox>(window, "endDimDoubleSpinBox")->value();
    return settings;
}

// Reads the derating panel into the record type the MTP dialog reports, for the same
// field-by-field comparisons.
mtpcurve::MTPSettings panelMtpSettings(MainWindow &window)
{
    mtpcurve::MTPSettings settings;
    settings.minLevel = Find::child<QSpinBox>(window, "MTPMinLevelSpinBox")->value();
    settings.deratingStart = Find::child<QDoubleSpinBox>(window, "MTPStartDoubleSpinBox")->value();
    settings.deratingEnd = Find::child<QDoubleSpinBox>(window, "MTPEndDoubleSpinBox")->value();
    return settings;
}

// Opens a curve dialog with its button and returns what it showed, closed with its OK button.
template<typename Dialog, typename Settings>
Settings settingsShownBy(MainWindow &window, const char *button)
{
    // The answerer is armed before the click because the dialog runs modally. Its callback reads
    // the settings and presses OK while the click is still inside the modal run. qFatal is used
    // because QVERIFY cannot return from a function that returns a value.
    ModalAnswerer answerer;
    Settings shown;
    answerer.expect<Dialog>([&shown](Dialog *dialog) {
        shown = dialog->settings();
        Find::child<QPushButton>(dialog, "okButton")->click();
    });
    Find::child<QPushButton>(window, button)->click();
    if (answerer.pending() != 0 || !answerer.unexpected.isEmpty())
        qFatal("%s did not open its dialog", button);
    return shown;
}
}

class DialogsOnDemandTest : public LinkedWindowTest
{
    Q_OBJECT

private Q_SLOTS:
    void noDialogIsBuiltWithTheWindow()
    {
        SimulatedTool tool;
        const std::unique_ptr<MainWindow> window = showUnlinked(tool);
        // Waits until the window is exposed, so the work done on showing has run before the check
        // that no dialog exists.
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QCOMPARE(builtDialogs(), QStringList());
    }

    void eachButtonBuildsItsOwnDialogOnly()
    {
        SimulatedTool tool;
        const std::unique_ptr<MainWindow> window = showUnlinked(tool);

        settingsShownBy<dimcurve, dimcurve::DimSettings>(*window, "dimCurveButton");
        QCOMPARE(builtDialogs(), QStringList{"dimcurve"});

        // The derating and constant lumen panels take clicks once their functions are on.
        QVERIFY(QMetaObject::invokeMethod(window.get(), "mtpFuncCheckboxSelected", Q_ARG(bool, true)));
        settingsShownBy<mtpcurve, mtpcurve::MTPSettings>(*window, "MTPCurveButton");
        QCOMPARE(builtDialogs(), (QStringList{"dimcurve", "mtpcurve"}));

        QVERIFY(QMetaObject::invokeMethod(window.get(), "cloFuncCheckboxSelected", Q_ARG(bool, true)));
        {
            // The constant lumen button opens clocurve, which is hidden at once. Turning on
            // smartDimCheckBox makes the dim button open smartcurve instead of dimcurve, and OK
            // ends that dialog.
            ModalAnswerer answerer;
            answerer.expect<clocurve>([](clocurve *dialog) { dialog->hide(); });
            answerer.expect<smartcurve>([](smartcurve *dialog) { Find::child<QPushButton>(dialog, "okButton")->click(); });
            Find::child<QPushButton>(*window, "CLOCurveButton")->click();
            QCOMPARE(builtDialogs(), (QStringList{"dimcurve", "mtpcurve", "clocurve"}));
            Find::child<QCheckBox>(*window, "smartDimCheckBox")->click();
            Find::child<QPushButton>(*window, "dimCurveButton")->click();
            QCOMPARE(answerer.pending(), 0);
            QVERIFY(answerer.unexpected.isEmpty());
        }
        // smartcurve is now built and takes its place in the fixed order of builtDialogs.
        QCOMPARE(builtDialogs(), (QStringList{"dimcurve", "smartcurve", "mtpcurve", "clocurve"}));

        // Opened again: the same dialog, not another one.
        Find::child<QCheckBox>(*window, "dimCheckBox")->click();
        settingsShownBy<dimcurve, dimcurve::DimSettings>(*window, "dimCurveButton");
        // Only one dimcurve exists, so the second opening reused the dialog built first.
        QCOMPARE(Find::topLevels<dimcurve>().size(), 1);
    }

    void passwordDialogComesWithTheFifthClick()
    {
        SimulatedTool tool;
        const std::unique_ptr<MainWindow> window = showUnlinked(tool);
        auto *advance = Find::child<QPushButton>(*window, "advanceBtn");
        // Four clicks build nothing; the fifth builds LoginView, which the answerer hides to end
        // its modal run.
        for (int click = 0; click < 4; ++click)
            advance->click();
        QVERIFY(!isBuilt<LoginView>());
        ModalAnswerer answerer;
        answerer.expect<LoginView>([](LoginView *dialog) { dialog->hide(); });
        advance->click();
        QCOMPARE(answerer.pending(), 0);
        QCOMPARE(builtDialogs(), QStringList{"LoginView"});
    }

    void dimDialogBuiltAfterTheProductWasChosenHasItsVoltageLimits()
    {
        SimulatedTool tool;
        const std::unique_ptr<MainWindow> window = showUnlinked(tool);
        // SL-075-2100, of the wide 0~10V range: starts up to 9.2 V, ends down to 0.7 V.
        QVERIFY(QMetaObject::invokeMethod(window.get(), "driverBoxClicked", Q_ARG(int, 3)));
        // Both values lie just inside the product's limits. The dialog built afterwards must show
        // them and carry the same limits on its own spin boxes.
        Find::child<QDoubleSpinBox>(*window, "startDimDoubleSpinBox")->setValue(9.1);
        Find::child<QDoubleSpinBox>(*window, "endDimDoubleSpinBox")->setValue(0.8);
        QVERIFY(!isBuilt<dimcurve>());

        const dimcurve::DimSettings shown = settingsShownBy<dimcurve, dimcurve::DimSettings>(*window, "dimCurveButton");
        QCOMPARE(shown.startDimVoltage, 9.1);
        QCOMPARE(shown.endDimVoltage, 0.8);
        dimcurve *dialog = Find::topLevel<dimcurve>();
        QCOMPARE(Find::child<QDoubleSpinBox>(dialog, "startDimDoubleSpinBox")->maximum(), 9.2);
        QCOMPARE(Find::child<QDoubleSpinBox>(dialog, "endDimDoubleSpinBox")->minimum(), 0.7);
    }

    void curveDialogsOpenedAfterAReadShowTheValuesRead()
    {
        // The driver starts with these values, and a whole read brings them into the window. Both
        // curve dialogs are still unbuilt after the read, so what they show is taken when they are
        // built.
        SimulatedTool driver({"--model", "4102", "--set", "dimMode", "0", "--set", "minDimLevel", "30",
                              "--set", "startDimVoltage", "7.5", "--set", "endDimVoltage", "1.5",
                              "--set", "minDimMode", "1", "--set", "mtpEnabled", "1", "--set", "mtpMinLevel", "40",
                              "--set", "deratingStart", "10", "--set", "deratingEnd", "4"});
        const std::unique_ptr<MainWindow> window = SimulatedWindow::create(driver);
        QVERIFY(waitForWholeRead(*window));
        QVERIFY(!isBuilt<dimcurve>());
        QVERIFY(!isBuilt<mtpcurve>());

        const dimcurve::DimSettings dim = settingsShownBy<dimcurve, dimcurve::DimSettings>(*window, "dimCurveButton");
        QCOMPARE(dim.minDimMode, 1);
        QCOMPARE(dim.minDimLevel, 30);
        QCOMPARE(dim.startDimVoltage, 7.5);
        QCOMPARE(dim.endDimVoltage, 1.5);

        // The derating values are compared with what the panel shows after the read; only minLevel
        // is checked against the number given to the driver.
        const mtpcurve::MTPSettings read = panelMtpSettings(*window);
        QCOMPARE(read.minLevel, 40);
        const mtpcurve::MTPSettings mtp = settingsShownBy<mtpcurve, mtpcurve::MTPSettings>(*window, "MTPCurveButton");
        QCOMPARE(mtp.minLevel, read.minLevel);
        QCOMPARE(mtp.deratingStart, read.deratingStart);
        QCOMPARE(mtp.deratingEnd, read.deratingEnd);

        // OK brought the same values back: the panels still show what was read.
        const dimcurve::DimSettings panel = panelDimSettings(*window);
        QCOMPARE(panel.minDimLevel, 30);
        QCOMPARE(panel.startDimVoltage, 7.5);
        QCOMPARE(panelMtpSettings(*window).deratingStart, read.deratingStart);
    }

    void dialogBuiltBeforeAReadTakesTheValuesRead()
    {
        // No model at first, so nothing is read until Read is pressed.
        SimulatedTool driver({"--model", "0", "--set", "minDimLevel", "25", "--set", "startDimVoltage", "7.0",
                              "--set", "endDimVoltage", "2.0", "--set", "minDimMode", "0"});
        TraceRecorder trace;
        const std::unique_ptr<MainWindow> window = SimulatedWindow::create(driver);
        // Find::topLevel builds the dim dialog now, before any read. This checks that a dialog
        // that already exists takes the values a later read brings.
        dimcurve *dialog = Find::topLevel<dimcurve>();

        // With model 0 the window reads nothing. After the serial-number answer, the model becomes
        // 4102 and Read is triggered, and the test waits for readProgress to reach 12 before
        // checking.
        QVERIFY(trace.waitForNext(driverSnAnswer, linkTimeoutMs));
        QVERIFY(driver.send("model 4102"));
        Find::child<QAction>(*window, "readAction")->trigger();
        QVERIFY(TraceRecorder::waitUntil([&] { return window->readProgress() == 12; }, readTimeoutMs));

        QCOMPARE(dialog->settings().minDimMode, 0);
        QCOMPARE(dialog->settings().minDimLevel, 25);
        QCOMPARE(dialog->settings().startDimVoltage, 7.0);
        QCOMPARE(dialog->settings().endDimVoltage, 2.0);
    }

    void batchViewComesWithTheFirstProgramRun()
    {
        SimulatedTool driver({"--model", "4102"});
        TraceRecorder trace;
        const std::unique_ptr<MainWindow> window = SimulatedWindow::create(driver);
        QVERIFY(waitForWholeRead(*window));
        QVERIFY(!isBuilt<programView>());

        // Waits for the next serial-number answer before Program is triggered. The batch view is
        // looked for only once currentBatchState reaches 1, since it is expected to exist only
        // from then on.
        QVERIFY(trace.waitForNext(driverSnAnswer, linkTimeoutMs));
        Find::child<QAction>(*window, "programAction")->trigger();
        QVERIFY(TraceRecorder::waitUntil([&] { return window->currentBatchState() == 1; }, readTimeoutMs));
        programView *view = Find::topLevels<programView>().value(0);
        QVERIFY(view);
        QVERIFY(view->isVisible());
        QCOMPARE(Find::child<QLabel>(*view, "titleLabel")->text(), QString("Programmed Successfully ....!"));
        QCOMPARE(Find::child<QLabel>(*view, "successLabel")->text(), QString("1 pcs"));

        // Done ends the series, as with a view built at start-up.
        Find::child<QPushButton>(*view, "doneBtn")->click();
        QVERIFY(!view->isVisible());
        // Done must also close the series in the driver session, not just hide the view.
        QCOMPARE(window->driverSession().series(), DriverSession::Series::Closed);
    }
};

QTEST_MAIN(DialogsOnDemandTest)
#include "tst_gui_DialogsOnDemand.moc"

// The main window's setting panels, CLO table, Show Curve dialogs and hidden way to the advanced settings.
#include "app/MainWindow.h"
#include "base/Trace.h"
#include "curves/clocurve.h"
#include "curves/dimcurve.h"
#include "curves/mtpcurve.h"
#include "curves/smartcurve.h"
#include "dialogs/AdvanceView.h"
#include "dialogs/LoginView.h"
#include "dialogs/Prompt.h"
#include "dialogs/ServicePassword.h"
#include "dialogs/programView.h"
#include "support-gui/Find.h"
#include "support-gui/SimulatedWindow.h"
#include "support-gui/ModalAnswerer.h"
#include "support/FactoryPassword.h"
#include "support/NfcStateFile.h"
#include "support/SettingsSandbox.h"
#include "support/SimulatedTool.h"
#include "support/TraceRecorder.h"
#include "support/VirtualPortVariable.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QtCharts/QChartView>
#include <QtCharts/QLineSeries>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {
// The error label is compared with these three texts exactly, so any change of wording in the
// window must be made here too.
const QString kLevelRange = QStringLiteral("Input should be a number 50 ~ 100");
const QString kTimeRange = QStringLiteral("Input should be a number 1 ~ 100");
const QString kRepeatedTime = QStringLiteral("The number exist in table");
// kDefaultTimes and kDefaultTimeValues hold the same eight starting times, as edit texts and as
// table numbers; there is one entry for each of the columns 0 to 7 that the helpers below read.
const QStringList kDefaultTimes{"0", "10", "20", "40", "60", "80", "90", "100"};
const QList<int> kDefaultTimeValues{0, 10, 20, 40, 60, 80, 90, 100};
// Every level column of a fresh window holds 100, so a compare with this list shows that no level
// reached the table.
const QList<int> kDefaultLevelValues{100, 100, 100, 100, 100, 100, 100, 100};

// What the password and advanced dialogs showed while the gesture had them open.
struct AdvanceSeen
{
    // The callbacks of the answerer fill these fields while the dialogs are open, because both
    // dialogs are hidden again by the time the click that opened them returns.
    bool loginShown = false;
    bool loginModal = false;
    bool advanceShown = false;
    bool advanceModal = false;
    QString fwText;
    QString hoursText;
    // It starts at -1, so a callback that never ran cannot pass for a slider read at 0.
    int sliderValue = -1;
    bool otpChecked = false;
};
}

// Each test slot builds its own MainWindow on the stack; the fixture members only keep the
// settings sandbox and the working folder that initTestCase sets up once for every test.
class SettingPanelsTest : public QObject
{
    Q_OBJECT

private:
    // Entered once in initTestCase, it stays in force for all tests.
    SettingsSandbox settingsSandbox;
    // This empty folder is the current directory for the whole run.
    QTemporaryDir workDir;
    // The directory in use before the run, put back by cleanupTestCase.
    QString startDir;

    // Looks the edit up by the object name timerEdit_<column>, so columns run 0 to 7 from left to
    // right.
    static QLineEdit *timerEdit(MainWindow &window, int column)
    {
        return Find::child<QLineEdit>(&window, QStringLiteral("timerEdit_%1").arg(column));
    }

    static QLineEdit *levelEdit(MainWindow &window, int column)
    {
        return Find::child<QLineEdit>(&window, QStringLiteral("levelEdit_%1").arg(column));
    }

    // Returns texts, not numbers, so unconfirmed or written-back entries show exactly as they
    // stand in the edits.
    static QStringList timeTexts(MainWindow &window)
    {
        QStringList texts;
        for (int i = 0; i < 8; ++i)
            texts << timerEdit(window, i)->text();
        return texts;
    }

    static QStringList levelTexts(MainWindow &window)
    {
        QStringList texts;
        for (int i = 0; i < 8; ++i)
            texts << levelEdit(window, i)->text();
        return texts;
    }

    // This one label carries whichever of kLevelRange, kTimeRange or kRepeatedTime the last
    // rejected pass set.
    static QLabel *errorLabel(MainWindow &window) { return Find::child<QLabel>(&window, "cloErrorLabel"); }

    // Types over the whole text of an edit and ends the editing with Return, as a user does.
    static void typeAndReturn(QLineEdit *edit, const QString &text)
    {
        // Selecting all and deleting first makes the typed text replace the old one instead of
        // being appended to it.
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
        // Return confirms the edit; text set without it only reaches the table when a later Return
        // starts a pass, as updateCloPanelShowsHoursCurrentAndTheStoredTable relies on.
        QTest::keyClick(edit, Qt::Key_Return);
    }

    // Shows the window without an interface and with the search held, so that no failed
    // detection returns the panels to product 0 in the middle of a test.
    static void showQuiet(MainWindow &window)
    {
        Find::child<QTimer>(&window, "detectTimer")->stop();
        window.show();
        // Waiting for exposure makes the later isVisible checks on child widgets meaningful.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }

    // The CLO panel as after a read that found the function enabled.
    static void enableCloPanel(MainWindow &window)
    {
        // The box starts disabled in a window without a read, so it must be enabled before a click
        // can reach it.
        auto *box = Find::child<QCheckBox>(&window, "CLOCheckBox");
        box->setEnabled(true);
        // click() rather than setChecked(), because the window keeps its CLO flag only on the
        // click path (see cloSwitchKeepsTheFlagThatUpdateCloPanelShows).
        box->click();
        QVERIFY(box->isChecked());
    }

    static QList<QPointF> cloCurvePoints(clocurve *dialog)
    {
        // Takes the points of the first QLineSeries on the chart and skips any other series; with
        // no line series it returns an empty list, so a missing curve fails the compare.
        auto *view = Find::child<QtCharts::QChartView>(dialog, "chartView");
        for (QtCharts::QAbstractSeries *series : view->chart()->series())
            if (auto *line = qobject_cast<QtCharts::QLineSeries *>(series))
                return line->points();
        return {};
    }

    static void clickAdvance(MainWindow &window, int times)
    {
        // The clicks go back to back without waiting, so all of them fall within the one-second
        // advanceTimer that the window runs between clicks.
        auto *button = Find::child<QPushButton>(&window, "advanceBtn");
        for (int i = 0; i < times; ++i)
            QTest::mouseClick(button, Qt::LeftButton);
    }

    // Expects the password dialog and, once it takes the password, the advanced dialog;
    // the advanced dialog's OK is clicked with the OTP box set to otpChoice.
    static void answerPasswordThenAdvance(ModalAnswerer &answerer, AdvanceSeen &seen, bool otpChoice)
    {
        // The AdvanceView expectation is only registered inside the login callback, so it is armed
        // before the OK click below opens the advanced dialog and cannot match anything earlier.
        answerer.expect<LoginView>([&answerer, &seen, otpChoice](LoginView *login) {
            seen.loginShown = login->isVisible();
            seen.loginModal = login->isModal();
            answerer.expect<AdvanceView>([&seen, otpChoice](AdvanceView *advance) {
                seen.advanceShown = advance->isVisible();
                seen.advanceModal = advance->isModal();
                seen.fwText = Find::child<QLabel>(advance, "fwLabel")->text();
                seen.hoursText = Find::child<QLabel>(advance, "optLabel")->text();
                // The hours label and the slider are both recorded, since the read test checks
                // that both carry the driver hours.
                seen.sliderValue = Find::child<QSlider>(advance, "optSlider")->value();
                auto *otp = Find::child<QCheckBox>(advance, "otpCheckBox");
                // The box's state is recorded before otpChoice is set, so the test sees both the
                // flag the window passed in and the one OK sends back.
                seen.otpChecked = otp->isChecked();
                otp->setChecked(otpChoice);
                QTest::mouseClick(Find::child<QPushButton>(advance, "okButton"), Qt::LeftButton);
            });
            // The factory password is accepted because the sandbox holds no stored setting.
            QTest::keyClicks(Find::child<QLineEdit>(login, "pwdLineEdit"), FactoryPassword::text());
            QTest::mouseClick(Find::child<QPushButton>(login, "okBtn"), Qt::LeftButton);
        });
    }

private Q_SLOTS:
    void initTestCase()
    {
        // These switches are set once, before any MainWindow exists, so every test window is built
        // under them.
        Prompt::setScripted(true);
        VirtualPortVariable::unset();
        NfcStateFile::unsetVariable();
        // The factory password holds because no setting exists in this private folder.
        QVERIFY(settingsSandbox.enter());
        // An empty working folder: the window reads the product list beside this program.
        QVERIFY(workDir.isValid());
        // Saved before the folder change so cleanupTestCase can return to it.
        startDir = QDir::currentPath();
        QVERIFY(QDir::setCurrent(workDir.path()));
    }

    void cleanupTestCase()
    {
        QDir::setCurrent(startDir);
        // Capture is started in init before each test and stopped only once, here.
        Trace::stopCapture();
    }

    void init()
    {
        // init runs before every test slot; restarting capture means Trace::takeCaptured sees only
        // the current test's lines.
        Prompt::clearShown();
        Trace::startCapture();
    }

    void dialogsExistOnceWithTheirWindowFlags()
    {
        MainWindow window;
        const Qt::WindowFlags mainFlags = window.windowFlags();
        // Qt completes a bare window type with its default hints; a dialog given Qt::SplashScreen
        // alone shows what the frameless dialogs must carry.
        QDialog reference;
        reference.setWindowFlags(Qt::SplashScreen);
        // Six dialogs share the frameless flags; clocurve is checked apart because it is an
        // ordinary window.
        const QList<QWidget *> frameless{Find::topLevel<dimcurve>(), Find::topLevel<smartcurve>(),
                                         Find::topLevel<mtpcurve>(), Find::topLevel<programView>(),
                                         Find::topLevel<LoginView>(), Find::topLevel<AdvanceView>()};
        for (QWidget *dialog : frameless) {
            QCOMPARE(dialog->windowType(), Qt::SplashScreen);
            QCOMPARE(dialog->windowFlags(), reference.windowFlags());
        }
        // clocurve carries the main window's flags minus the context help hint, and its type is
        // Qt::Window.
        QCOMPARE(Find::topLevel<clocurve>()->windowFlags(), mainFlags & ~Qt::WindowContextHelpButtonHint);
        QCOMPARE(Find::topLevel<clocurve>()->windowType(), Qt::Window);
        // Of all the dialogs, only programView's application modality is checked here.
        QCOMPARE(Find::topLevel<programView>()->windowModality(), Qt::ApplicationModal);

        // No dialog has a parent, which is why Find::topLevel finds them, and none is shown before
        // it is asked for.
        for (QWidget *dialog : frameless + QList<QWidget *>{Find::topLevel<clocurve>()}) {
            QVERIFY(!dialog->parent());
            QVERIFY(dialog->isHidden());
        }
    }

    void dialogsAreKeptBetweenOpenings()
    {
        MainWindow window;
        showQuiet(window);
        dimcurve *dialog = Find::topLevel<dimcurve>();
        ModalAnswerer answerer;
        QList<dimcurve *> opened;
        // One expectation is queued for each click; hiding the dialog in the callback ends that
        // opening so the second click can run.
        for (int i = 0; i < 2; ++i)
            answerer.expect<dimcurve>([&opened](dimcurve *shown) {
                opened << shown;
                shown->hide();
            });
        Find::child<QPushButton>(&window, "dimCurveButton")->click();
        Find::child<QPushButton>(&window, "dimCurveButton")->click();
        QCOMPARE(opened, (QList<dimcurve *>{dialog, dialog}));
        QCOMPARE(Find::topLevels<dimcurve>().size(), 1);
        QVERIFY(answerer.unexpected.isEmpty());
    }

    void currentRadioButtonsChooseTheActiveInput()
    {
        MainWindow window;
        showQuiet(window);
        auto *list = Find::child<QComboBox>(&window, "currentComboBox");
        auto *custom = Find::child<QSpinBox>(&window, "customSpinBox");
        QVERIFY(list->isEnabled());
        // The list is the active input by default; each radio button enables its own input and
        // disables the other, so the two are never enabled together.
        QVERIFY(!custom->isEnabled());

        Find::child<QRadioButton>(&window, "currentRadioBtn_2")->click();
        QVERIFY(custom->isEnabled());
        QVERIFY(!list->isEnabled());

        Find::child<QRadioButton>(&window, "currentRadioBtn_1")->click();
        QVERIFY(list->isEnabled());
        QVERIFY(!custom->isEnabled());
    }

    void dimCheckBoxesActAsAPair_data()
    {
        QTest::addColumn<QStringList>("clicks");
        QTest::addColumn<bool>("tenVoltChecked");

        // Each row starts from a fresh window in which 0~10V is checked; for example, two clicks
        // on smart first check it, which unchecks 0~10V, and then uncheck it, which checks 0~10V
        // again, so the expected value is true.
        QTest::newRow("unchecking 0~10V checks smart") << QStringList{"dimCheckBox"} << false;
        QTest::newRow("checking smart unchecks 0~10V") << QStringList{"smartDimCheckBox"} << false;
        QTest::newRow("unchecking smart checks 0~10V") << QStringList{"smartDimCheckBox", "smartDimCheckBox"} << true;
        QTest::newRow("checking 0~10V again") << QStringList{"dimCheckBox", "dimCheckBox"} << true;
    }

    void dimCheckBoxesActAsAPair()
    {
        QFETCH(QStringList, clicks);
        QFETCH(bool, tenVoltChecked);
        MainWindow window;
        showQuiet(window);
        for (const QString &name : clicks)
            Find::child<QCheckBox>(&window, name)->click();
        // The two boxes always hold opposite states, and the sub group box and mask follow 0~10V:
        // the group is enabled and the mask hidden only while 0~10V is checked.
        QCOMPARE(Find::child<QCheckBox>(&window, "dimCheckBox")->isChecked(), tenVoltChecked);
        QCOMPARE(Find::child<QCheckBox>(&window, "smartDimCheckBox")->isChecked(), !tenVoltChecked);
        QCOMPARE(Find::child<QGroupBox>(&window, "dimSubGroupBox")->isEnabled(), tenVoltChecked);
        QCOMPARE(Find::child<QLabel>(&window, "dimMaskLabel")->isVisible(), !tenVoltChecked);
    }

    void functionSwitchesSetGroupBoxAndMask_data()
    {
        QTest::addColumn<QString>("checkBox");
        QTest::addColumn<QString>("groupBox");
        QTest::addColumn<QString>("mask");

        QTest::newRow("module thermal protection") << "MTPCheckBox" << "MTPGroupBox" << "mtpMaskLabel";
        QTest::newRow("constant lumen output") << "CLOCheckBox" << "CLOGroupBox" << "maskLabel";
    }

    void functionSwitchesSetGroupBoxAndMask()
    {
        QFETCH(QString, checkBox);
        QFETCH(QString, groupBox);
        QFETCH(QString, mask);
        MainWindow window;
        showQuiet(window);
        auto *box = Find::child<QCheckBox>(&window, checkBox);
        auto *group = Find::child<QGroupBox>(&window, groupBox);
        auto *maskLabel = Find::child<QLabel>(&window, mask);
        // In a fresh window the function group is disabled and covered by its mask.
        QVERIFY(!group->isEnabled());
        QVERIFY(maskLabel->isVisible());

        // The switch is disabled until a read, so it is enabled before it is clicked.
        box->setEnabled(true);
        box->click();
        QVERIFY(box->isChecked());
        QVERIFY(group->isEnabled());
        QVERIFY(!maskLabel->isVisible());

        box->click();
        QVERIFY(!box->isChecked());
        QVERIFY(!group->isEnabled());
        QVERIFY(maskLabel->isVisible());

        // The read and the profile load show a value through the same slots.
        const QString slot = checkBox == "MTPCheckBox" ? "mtpFuncCheckboxSelected" : "cloFuncCheckboxSelected";
        // The call finds the slot by name with one bool argument and returns false if no such slot
        // exists, which fails the check.
        QVERIFY(QMetaObject::invokeMethod(&window, qPrintable(slot), Q_ARG(bool, true)));
        QVERIFY(box->isChecked());
        QVERIFY(group->isEnabled());
        QVERIFY(!maskLabel->isVisible());
    }

    void cloSwitchKeepsTheFlagThatUpdateCloPanelShows()
    {
        MainWindow window;
        showQuiet(window);
        auto *box = Find::child<QCheckBox>(&window, "CLOCheckBox");
        enableCloPanel(window);
        // Unchecked behind the slot's back: the panel update shows the flag the slot kept.
        box->setChecked(false);
        // updateCloPanel redraws from the kept flag, which is still true, so the box is checked
        // again and the group stays enabled.
        window.updateCloPanel();
        QVERIFY(box->isChecked());
        QVERIFY(Find::child<QGroupBox>(&window, "CLOGroupBox")->isEnabled());

        // The click clears the flag; the later setChecked(true) is not recorded, so the update
        // shows the box unchecked with the mask visible.
        box->click();
        box->setChecked(true);
        window.updateCloPanel();
        QVERIFY(!box->isChecked());
        QVERIFY(Find::child<QLabel>(&window, "maskLabel")->isVisible());
    }

    void updateCloPanelShowsHoursCurrentAndTheStoredTable()
    {
        MainWindow window;
        showQuiet(window);
        enableCloPanel(window);
        // Column 5 held 80; after 30 replaces it and the times are sorted, 0,10,20,30,40,60,90,100
        // results, so 80 is gone and 40 and 60 move one column right.
        typeAndReturn(timerEdit(window, 5), "30");
        typeAndReturn(levelEdit(window, 2), "80");
        // Texts typed but never confirmed are not part of the table.
        timerEdit(window, 3)->setText("55");
        levelEdit(window, 6)->setText("abc");

        window.updateCloPanel();
        // With no read, both the hours and the current show 0.
        QCOMPARE(Find::child<QLabel>(&window, "cloTimeLabel")->text(), QString("Operation Time = 0 hours"));
        QCOMPARE(Find::child<QLabel>(&window, "cloLevelLabel")->text(), QString("100% = 0 mA"));
        // The unconfirmed 55 and "abc" are overwritten with the stored values.
        QCOMPARE(timeTexts(window), (QStringList{"0", "10", "20", "30", "40", "60", "90", "100"}));
        QCOMPARE(levelTexts(window), (QStringList{"100", "100", "80", "100", "100", "100", "100", "100"}));
    }

    void levelEditsAreCheckedColumnByColumn_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("error");

        // Column 3 holds 80 before each row, so a rejected entry there puts 80 back, while other
        // columns return 100. The range is 50 to 100 and decimals are cut off rather than rounded:
        // 100.9 becomes 100 and is kept, while 49.9 becomes 49 and is refused.
        QTest::newRow("45 puts the previous level back") << 3 << "45" << "80" << kLevelRange;
        QTest::newRow("100.9 is taken as 100") << 3 << "100.9" << "100" << QString();
        QTest::newRow("75.6 is taken as 75") << 6 << "75.6" << "75" << QString();
        QTest::newRow("50 is the lowest level") << 0 << "50" << "50" << QString();
        QTest::newRow("49.9 is taken as 49") << 0 << "49.9" << "100" << kLevelRange;
        QTest::newRow("101 is too high") << 7 << "101" << "100" << kLevelRange;
        QTest::newRow("empty counts as 0") << 3 << "" << "80" << kLevelRange;
        QTest::newRow("no number counts as 0") << 1 << "abc" << "100" << kLevelRange;
    }

    void levelEditsAreCheckedColumnByColumn()
    {
        QFETCH(int, column);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(QString, error);
        MainWindow window;
        showQuiet(window);
        enableCloPanel(window);
        // Setting 80 first gives a rejection in column 3 a non-default value to restore.
        typeAndReturn(levelEdit(window, 3), "80");
        QList<int> levels{100, 100, 100, 80, 100, 100, 100, 100};
        QCOMPARE(window.cloLevels(), levels);

        typeAndReturn(levelEdit(window, column), typed);
        QCOMPARE(levelEdit(window, column)->text(), shown);
        if (error.isEmpty()) {
            // An accepted entry changes only its own column of the expected table; a rejected one
            // leaves the table unchanged.
            levels[column] = shown.toInt();
            QVERIFY(!errorLabel(window)->isVisible());
        } else {
            QVERIFY(errorLabel(window)->isVisible());
            QCOMPARE(errorLabel(window)->text(), error);
        }
        QCOMPARE(window.cloLevels(), levels);
        // Level edits never change the times.
        QCOMPARE(window.cloTimes(), kDefaultTimeValues);
    }

    void rejectedLevelPassStopsAtTheFirstBadColumn()
    {
        MainWindow window;
        showQuiet(window);
        enableCloPanel(window);
        // These texts are set without Return, so they only take part in the pass that the Return
        // in column 3 starts.
        levelEdit(window, 1)->setText("75.6");
        levelEdit(window, 5)->setText("60");
        typeAndReturn(levelEdit(window, 3), "45");
        // Columns before the bad one were already written back; the ones after it stay as typed.
        QCOMPARE(levelTexts(window), (QStringList{"100", "75", "100", "100", "100", "60", "100", "100"}));
        QCOMPARE(window.cloLevels(), kDefaultLevelValues);
        QCOMPARE(errorLabel(window)->text(), kLevelRange);
    }

    void timeEditsAreCheckedAndSorted_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QString>("error");

        // Times must lie between 1 and 100; text with no number counts as 0 and so is too low, and
        // any rejection leaves the default times in place.
        QTest::newRow("120 is too high") << 4 << "120" << kDefaultTimes << kTimeRange;
        QTest::newRow("-5 is too low") << 3 << "-5" << kDefaultTimes << kTimeRange;
        QTest::newRow("no number is too low") << 2 << "abc" << kDefaultTimes << kTimeRange;
        // 20 is already stored in column 2, so typing it into column 5 is refused as a repeat.
        QTest::newRow("20 exists in column 2") << 5 << "20" << kDefaultTimes << kRepeatedTime;
        QTest::newRow("100 exists in column 7") << 1 << "100" << kDefaultTimes << kRepeatedTime;
        QTest::newRow("30 is sorted into column 3")
            << 5 << "30" << QStringList{"0", "10", "20", "30", "40", "60", "90", "100"} << QString();
        // 85.9 is cut to 85 and replaces column 4's 60; sorting 0,10,20,40,85,80,90,100 gives the
        // shown row.
        QTest::newRow("85.9 is taken as 85")
            << 4 << "85.9" << QStringList{"0", "10", "20", "40", "80", "85", "90", "100"} << QString();
        // 1 replaces column 3's 40; after sorting it moves to column 1.
        QTest::newRow("1 is the lowest time")
            << 3 << "1" << QStringList{"0", "1", "10", "20", "60", "80", "90", "100"} << QString();
    }

    void timeEditsAreCheckedAndSorted()
    {
        QFETCH(int, column);
        QFETCH(QString, typed);
        QFETCH(QStringList, shown);
        QFETCH(QString, error);
        MainWindow window;
        showQuiet(window);
        enableCloPanel(window);

        typeAndReturn(timerEdit(window, column), typed);
        QCOMPARE(timeTexts(window), shown);
        QList<int> times;
        // The expected numbers are built from the expected texts, so the table and the edits must
        // agree.
        for (const QString &text : shown)
            times << text.toInt();
        QCOMPARE(window.cloTimes(), times);
        QCOMPARE(errorLabel(window)->isVisible(), !error.isEmpty());
        if (!error.isEmpty())
            QCOMPARE(errorLabel(window)->text(), error);
        // A time pass, accepted or not, never changes the levels.
        QCOMPARE(window.cloLevels(), kDefaultLevelValues);
    }

    void repeatedTimeRestoresTheWholeRow()
    {
        MainWindow window;
        showQuiet(window);
        enableCloPanel(window);
        // The unconfirmed 15 and 95 are also reset when the repeat is refused: a refused time pass
        // restores every column, unlike the level pass, which keeps the columns it has already
        // written back.
        timerEdit(window, 1)->setText("15");
        timerEdit(window, 6)->setText("95");
        typeAndReturn(timerEdit(window, 5), "20");
        QCOMPARE(timeTexts(window), kDefaultTimes);
        QCOMPARE(errorLabel(window)->text(), kRepeatedTime);
        QCOMPARE(window.cloTimes(), kDefaultTimeValues);
    }

    void sortedTimesLeaveTheLevelsInTheirColumns()
    {
        MainWindow window;
        showQuiet(window);
        enableCloPanel(window);
        // Each level is different, so any level that moved with its time would show.
        const QStringList levels{"100", "95", "90", "85", "80", "75", "70", "65"};
        for (int i = 0; i < 8; ++i)
            levelEdit(window, i)->setText(levels.at(i));
        // A single Return in column 7 confirms all eight level edits in one pass.
        QTest::keyClick(levelEdit(window, 7), Qt::Key_Return);
        QCOMPARE(window.cloLevels(), (QList<int>{100, 95, 90, 85, 80, 75, 70, 65}));

        typeAndReturn(timerEdit(window, 5), "30");
        QCOMPARE(window.cloTimes(), (QList<int>{0, 10, 20, 30, 40, 60, 90, 100}));
        QCOMPARE(timeTexts(window), (QStringList{"0", "10", "20", "30", "40", "60", "90", "100"}));
        // 30 is sorted into column 3, but column 3's level is still 85: levels stay in their
        // columns and do not follow their times.
        QCOMPARE(window.cloLevels(), (QList<int>{100, 95, 90, 85, 80, 75, 70, 65}));
        QCOMPARE(levelTexts(window), levels);
    }

    void errorLabelStaysUntilAPassIsAcceptedInFull()
    {
        MainWindow window;
        showQuiet(window);
        enableCloPanel(window);
        typeAndReturn(levelEdit(window, 3), "45");
        QVERIFY(errorLabel(window)->isVisible());
        // The time error replaces the level message in the same label.
        typeAndReturn(timerEdit(window, 4), "120");
        QVERIFY(errorLabel(window)->isVisible());
        QCOMPARE(errorLabel(window)->text(), kTimeRange);

        // A time pass accepted in full also ends the message of a level pass.
        typeAndReturn(levelEdit(window, 3), "45");
        QCOMPARE(errorLabel(window)->text(), kLevelRange);
        // 50 replaces 60 in column 4 and keeps the order, so nothing moves; the accepted pass
        // hides the label even though the level 45 was refused just before.
        typeAndReturn(timerEdit(window, 4), "50");
        QVERIFY(!errorLabel(window)->isVisible());
        QCOMPARE(window.cloTimes(), (QList<int>{0, 10, 20, 40, 50, 80, 90, 100}));
    }

    void dimCurveButtonOpensTheSmartDialogWhileSmartTimerDimIsChecked()
    {
        MainWindow window;
        showQuiet(window);
        // One click on smart checks it and unchecks 0~10V.
        Find::child<QCheckBox>(&window, "smartDimCheckBox")->click();
        ModalAnswerer answerer;
        bool dimDialogVisible = true;
        answerer.expect<smartcurve>([&dimDialogVisible](smartcurve *dialog) {
            // While the smart dialog is open the plain dim dialog is not visible, so the button
            // opens only one of the two.
            dimDialogVisible = Find::topLevel<dimcurve>()->isVisible();
            QTest::mouseClick(Find::child<QPushButton>(dialog, "okButton"), Qt::LeftButton);
        });
        Find::child<QPushButton>(&window, "dimCurveButton")->click();
        // A pending count of 0 means the expected smart dialog did appear and its callback ran.
        QCOMPARE(answerer.pending(), 0);
        QVERIFY(answerer.unexpected.isEmpty());
        QVERIFY(answerer.leftOpen.isEmpty());
        QVERIFY(!dimDialogVisible);
        QVERIFY(Find::topLevel<smartcurve>()->isHidden());
    }

    void dimDialogTakesThePanelValuesAndOkBringsThemBack()
    {
        MainWindow window;
        showQuiet(window);
        // Choosing the Min. Dim radio button is what the dialog reports as minDimMode 1.
        Find::child<QRadioButton>(&window, "minDimRadioButton")->click();
        Find::child<QSpinBox>(&window, "minDimSpinBox")->setValue(30);
        Find::child<QDoubleSpinBox>(&window, "startDimDoubleSpinBox")->setValue(7.5);
        Find::child<QDoubleSpinBox>(&window, "endDimDoubleSpinBox")->setValue(1.6);

        ModalAnswerer answerer;
        dimcurve::DimSettings given;
        answerer.expect<dimcurve>([&given](dimcurve *dialog) {
            given = dialog->settings();
            Find::child<QRadioButton>(dialog, "dimOffRadioButton")->click();
            Find::child<QSpinBox>(dialog, "minDimSpinBox")->setValue(60);
            Find::child<QDoubleSpinBox>(dialog, "startDimDoubleSpinBox")->setValue(6.0);
            Find::child<QDoubleSpinBox>(dialog, "endDimDoubleSpinBox")->setValue(1.9);
            QTest::mouseClick(Find::child<QPushButton>(dialog, "okButton"), Qt::LeftButton);
        });
        Find::child<QPushButton>(&window, "dimCurveButton")->click();
        QCOMPARE(answerer.pending(), 0);
        QVERIFY(answerer.leftOpen.isEmpty());
        QCOMPARE(given.minDimMode, 1);
        QCOMPARE(given.minDimLevel, 30);
        QCOMPARE(given.startDimVoltage, 7.5);
        QCOMPARE(given.endDimVoltage, 1.6);

        QVERIFY(Find::child<QRadioButton>(&window, "dimOffRadioButton")->isChecked());
        QCOMPARE(Find::child<QSpinBox>(&window, "minDimSpinBox")->value(), 60);
        QCOMPARE(Find::child<QDoubleSpinBox>(&window, "startDimDoubleSpinBox")->value(), 6.0);
        QCOMPARE(Find::child<QDoubleSpinBox>(&window, "endDimDoubleSpinBox")->value(), 1.9);

        // And back to "Min. Dim" through the dialog's signal alone.
        dimcurve::DimSettings minDim{1, 40, 8.0, 1.3};
        // Emitting hideDialog without OK still updates the panel, so the window applies whatever
        // this signal carries.
        emit Find::topLevel<dimcurve>()->hideDialog(minDim);
        QVERIFY(Find::child<QRadioButton>(&window, "minDimRadioButton")->isChecked());
        QCOMPARE(Find::child<QSpinBox>(&window, "minDimSpinBox")->value(), 40);
    }

    void deratingDialogTakesThePanelValuesAndOkBringsThemBack()
    {
        MainWindow window;
        showQuiet(window);
        auto *enable = Find::child<QCheckBox>(&window, "MTPCheckBox");
        // The switch is enabled and clicked as a read would leave it, in the same way
        // enableCloPanel does for CLO.
        enable->setEnabled(true);
        enable->click();
        Find::child<QDoubleSpinBox>(&window, "MTPStartDoubleSpinBox")->setValue(7.25);
        Find::child<QDoubleSpinBox>(&window, "MTPEndDoubleSpinBox")->setValue(4.5);
        Find::child<QSpinBox>(&window, "MTPMinLevelSpinBox")->setValue(30);

        ModalAnswerer answerer;
        mtpcurve::MTPSettings given;
        answerer.expect<mtpcurve>([&given](mtpcurve *dialog) {
            given = dialog->settings();
            Find::child<QDoubleSpinBox>(dialog, "MTPStartDoubleSpinBox")->setValue(8.1);
            Find::child<QDoubleSpinBox>(dialog, "MTPEndDoubleSpinBox")->setValue(5.5);
            Find::child<QSpinBox>(dialog, "MTPMinLevelSpinBox")->setValue(60);
            QTest::mouseClick(Find::child<QPushButton>(dialog, "okButton"), Qt::LeftButton);
        });
        Find::child<QPushButton>(&window, "MTPCurveButton")->click();
        QCOMPARE(answerer.pending(), 0);
        QVERIFY(answerer.leftOpen.isEmpty());
        // The dialog opened with the panel values; after OK the panel shows the dialog's values
        // instead.
        QCOMPARE(given.deratingStart, 7.25);
        QCOMPARE(given.deratingEnd, 4.5);
        QCOMPARE(given.minLevel, 30);

        QCOMPARE(Find::child<QDoubleSpinBox>(&window, "MTPStartDoubleSpinBox")->value(), 8.1);
        QCOMPARE(Find::child<QDoubleSpinBox>(&window, "MTPEndDoubleSpinBox")->value(), 5.5);
        QCOMPARE(Find::child<QSpinBox>(&window, "MTPMinLevelSpinBox")->value(), 60);
    }

    void cloCurveButtonDrawsTheEditTextsAsTheyStand()
    {
        MainWindow window;
        showQuiet(window);
        enableCloPanel(window);
        // None of these texts is confirmed; the curve uses them as they stand.
        levelEdit(window, 2)->setText("abc");
        timerEdit(window, 4)->setText("55");
        levelEdit(window, 6)->setText("72.5");

        ModalAnswerer answerer;
        QList<QPointF> drawn;
        answerer.expect<clocurve>([&drawn](clocurve *dialog) {
            drawn = cloCurvePoints(dialog);
            // reject() closes the dialog without OK, which ends this opening.
            dialog->reject();
        });
        Find::child<QPushButton>(&window, "CLOCurveButton")->click();
        QCOMPARE(answerer.pending(), 0);
        QVERIFY(answerer.leftOpen.isEmpty());
        // Each point is (time, level) for one column: "abc" is drawn as level 0, the time text 55
        // as x 55, and 72.5 keeps its decimal, unlike a confirmed level.
        const QList<QPointF> expected{{0, 100}, {10, 100}, {20, 0},  {40, 100},
                                      {55, 100}, {80, 100}, {90, 72.5}, {100, 100}};
        QCOMPARE(drawn, expected);
        // Drawing takes nothing into the table.
        QCOMPARE(window.cloTimes(), kDefaultTimeValues);
        QCOMPARE(window.cloLevels(), kDefaultLevelValues);
    }

    void fourQuickClicksOnTheLogoDoNothingVisible()
    {
        MainWindow window;
        showQuiet(window);
        ModalAnswerer answerer;
        // Emptying the capture first leaves only the clicks' own trace lines to compare.
        Trace::takeCaptured();
        clickAdvance(window, 4);
        QCOMPARE(Trace::takeCaptured(),
                 (QStringList{"advanceBtnClicked", "advanceBtnClicked", "advanceBtnClicked", "advanceBtnClicked"}));
        QVERIFY(answerer.unexpected.isEmpty());
        QVERIFY(Find::topLevel<LoginView>()->isHidden());
        auto *timer = Find::child<QTimer>(&window, "advanceTimer");
        // After four clicks the one-second timer is still running and the password dialog stays
        // closed.
        QVERIFY(timer->isActive());
        QCOMPARE(timer->interval(), 1000);
    }

    void fifthQuickClickOpensThePasswordDialog()
    {
        MainWindow window;
        showQuiet(window);
        ModalAnswerer answerer;
        bool loginModal = false;
        answerer.expect<LoginView>([&loginModal](LoginView *login) {
            loginModal = login->isModal();
            QTest::mouseClick(Find::child<QPushButton>(login, "cancelBtn"), Qt::LeftButton);
        });
        Trace::takeCaptured();
        clickAdvance(window, 5);
        QCOMPARE(answerer.pending(), 0);
        QVERIFY(answerer.unexpected.isEmpty());
        QVERIFY(loginModal);
        QVERIFY(Find::topLevel<AdvanceView>()->isHidden());
        const QStringList traced = Trace::takeCaptured();
        QCOMPARE(traced.count("advanceBtnClicked"), 5);
        // The password dialog is shown after the fifth click, so its trace line comes last.
        QCOMPARE(traced.last(), QString("loginView show"));
        // The series starts again once the password dialog has closed.
        QVERIFY(Find::child<QTimer>(&window, "advanceTimer")->isActive());
        // The count starts again after the dialog closes, so four more clicks do not open it.
        clickAdvance(window, 4);
        QVERIFY(answerer.unexpected.isEmpty());
        QVERIFY(Find::topLevel<LoginView>()->isHidden());
    }

    void pauseStartsTheSeriesAgain()
    {
        MainWindow window;
        showQuiet(window);
        ModalAnswerer answerer;
        Trace::takeCaptured();
        clickAdvance(window, 4);
        QStringList traced;
        // The condition is polled for up to 15 seconds, and each capture is appended so that a
        // line taken in an earlier poll is not lost; once the handler has run, the timer is
        // stopped.
        QTRY_VERIFY_WITH_TIMEOUT((traced << Trace::takeCaptured()).contains("advanceTimerHandler"), 15000);
        QVERIFY(!Find::child<QTimer>(&window, "advanceTimer")->isActive());

        // Without the reset this click would be the fifth.
        clickAdvance(window, 4);
        QVERIFY(answerer.unexpected.isEmpty());
        QVERIFY(!Trace::takeCaptured().contains("loginView show"));

        bool opened = false;
        answerer.expect<LoginView>([&opened](LoginView *login) {
            opened = true;
            QTest::mouseClick(Find::child<QPushButton>(login, "cancelBtn"), Qt::LeftButton);
        });
        // This single click is the fifth one since the reset, so the password dialog opens.
        clickAdvance(window, 1);
        QVERIFY(opened);
        QVERIFY(answerer.unexpected.isEmpty());
    }

    void correctPasswordOpensAdvancedDialogWhoseOkSetsOtp()
    {
        MainWindow window;
        showQuiet(window);
        // OTP is off in a fresh window.
        QVERIFY(!window.isOtpEnabled());

        ModalAnswerer answerer;
        AdvanceSeen first;
        answerPasswordThenAdvance(answerer, first, true);
        clickAdvance(window, 5);
        QCOMPARE(answerer.pending(), 0);
        QVERIFY(answerer.unexpected.isEmpty());
        QVERIFY(answerer.leftOpen.isEmpty());
        QVERIFY(first.loginShown && first.loginModal);
        QVERIFY(first.advanceShown && first.advanceModal);
        // Without a read, the firmware and hours labels show "0" and the slider is at 0.
        QCOMPARE(first.fwText, QString("0"));
        QCOMPARE(first.hoursText, QString("0"));
        QCOMPARE(first.sliderValue, 0);
        QVERIFY(!first.otpChecked);
        QVERIFY(window.isOtpEnabled());
        QVERIFY(Find::topLevel<LoginView>()->isHidden());
        QVERIFY(Find::topLevel<AdvanceView>()->isHidden());

        // The next opening shows the kept flag; OK with the box cleared clears it.
        AdvanceSeen second;
        answerPasswordThenAdvance(answerer, second, false);
        clickAdvance(window, 5);
        QCOMPARE(answerer.pending(), 0);
        // The second opening shows the box checked because the window kept the flag that the first
        // OK set.
        QVERIFY(second.otpChecked);
        QVERIFY(!window.isOtpEnabled());
    }

    void wrongPasswordKeepsTheAdvancedDialogClosed()
    {
        MainWindow window;
        showQuiet(window);
        ModalAnswerer answerer;
        QString refusal;
        bool stillOpen = false;
        answerer.expect<LoginView>([&refusal, &stillOpen](LoginView *login) {
            // Lowering the first character only gives a wrong password if FactoryPassword::text()
            // starts with a character that toLower changes.
            QString wrong = FactoryPassword::text();
            wrong[0] = wrong.at(0).toLower();
            QTest::keyClicks(Find::child<QLineEdit>(login, "pwdLineEdit"), wrong);
            QTest::mouseClick(Find::child<QPushButton>(login, "okBtn"), Qt::LeftButton);
            // After a refused OK the dialog stays open; its label is read before Cancel closes it
            // and ends the opening.
            stillOpen = login->isVisible();
            refusal = Find::child<QLabel>(login, "errorLabel")->text();
            QTest::mouseClick(Find::child<QPushButton>(login, "cancelBtn"), Qt::LeftButton);
        });
        clickAdvance(window, 5);
        QCOMPARE(answerer.pending(), 0);
        QVERIFY(answerer.unexpected.isEmpty());
        QVERIFY(stillOpen);
        QCOMPARE(refusal, QString("Incorrect password"));
        QVERIFY(!window.isOtpEnabled());
    }

    void readValuesReachTheCloPanelAndTheAdvancedDialog()
    {
        // The simulated driver answers with these values; cloTimer and cloLevel give the eight
        // columns in order.
        SimulatedTool driver({"--model", "4101", "--set", "fwVersion", "7", "--set", "driverHours", "12000", "--set",
                              "operationHours", "3456", "--set", "outputCurrent", "1050", "--set", "cloEnabled", "1",
                              "--set", "cloTimer", "0,5,15,30,50,70,85,100", "--set", "cloLevel",
                              "70,75,80,85,90,95,100,100"});
        // The detect timer keeps running here, since this test needs the window to find and read
        // the driver.
        MainWindow window(SimulatedWindow::linkOf(driver));
        window.show();
        // The firmware revision is the last value of the read the driver's answer starts.
        QVERIFY(TraceRecorder::waitUntil([&] { return SimulatedWindow::readEnded(window, 7); }, 60000));
        // driverHours comes from the driver's driverHours, the time label from operationHours, and
        // the 100% label from outputCurrent.
        QCOMPARE(window.driverHours(), 12000);
        QCOMPARE(Find::child<QLabel>(&window, "cloTimeLabel")->text(), QString("Operation Time = 3456 hours"));
        QCOMPARE(Find::child<QLabel>(&window, "cloLevelLabel")->text(), QString("100% = 1050 mA"));
        QVERIFY(Find::child<QCheckBox>(&window, "CLOCheckBox")->isChecked());
        QVERIFY(Find::child<QGroupBox>(&window, "CLOGroupBox")->isEnabled());
        // The read fills the edits with the driver's table as given, without re-sorting it.
        QCOMPARE(timeTexts(window), (QStringList{"0", "5", "15", "30", "50", "70", "85", "100"}));
        QCOMPARE(levelTexts(window), (QStringList{"70", "75", "80", "85", "90", "95", "100", "100"}));

        ModalAnswerer answerer;
        AdvanceSeen seen;
        answerPasswordThenAdvance(answerer, seen, false);
        clickAdvance(window, 5);
        QCOMPARE(answerer.pending(), 0);
        QVERIFY(answerer.unexpected.isEmpty());
        QCOMPARE(seen.fwText, QString("7"));
        QCOMPARE(seen.hoursText, QString("12000"));
        // The slider shows the same driver hours as the hours label.
        QCOMPARE(seen.sliderValue, 12000);
        QVERIFY(!seen.otpChecked);
    }
};

QTEST_MAIN(SettingPanelsTest)
#include "tst_gui_SettingPanels.moc"

// The main window as it stands after start-up: toolbar, timers, form states and masks.
#include "app/MainWindow.h"
#include "dialogs/Prompt.h"
#include "support-gui/Find.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

class MainWindowFrameTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Gathers every action text first so their order is compared as one list, then checks each
    // action's button on its own.
    void toolbarShowsItsActionsInOrderWithTextUnderIcons()
    {
        MainWindow window;
        auto *toolBar = Find::child<QToolBar>(window, "toolBar");
        QStringList texts;
        for (QAction *action : toolBar->actions())
            texts << action->text();
        // The five described actions, then the settings menu placed after Program.
        QCOMPARE(texts, (QStringList{"Save Profile", "Load Profile", "Read", "Reset Operate Time", "Program", "Settings"}));
        for (QAction *action : toolBar->actions()) {
            // widgetForAction returns the widget the toolbar made for that action, and the cast
            // fails unless it is a QToolButton. A null result fails the QVERIFY below before its
            // style is read.
            auto *button = qobject_cast<QToolButton *>(toolBar->widgetForAction(action));
            QVERIFY(button);
            QCOMPARE(button->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
            QVERIFY(!action->icon().isNull());
        }
        QVERIFY(!toolBar->isMovable());
    }

    // Qt Test calls initTestCase before any other slot, wherever it is declared, so every window
    // built in this class starts with Prompt in scripted mode.
    void initTestCase()
    {
        Prompt::setScripted(true);
    }

    void onlyTheSearchRunsAfterStartUpWithoutInterface()
    {
        MainWindow window;
        QStringList timerNames;
        // Timers without an object name are left out, so only the window's own named timers are
        // compared and any internal ones do not change the list.
        for (const QTimer *timer : window.findChildren<QTimer *>())
            if (!timer->objectName().isEmpty())
                timerNames << timer->objectName();
        // findChildren returns timers in creation order; sorting makes the comparison independent
        // of that order.
        timerNames.sort();
        QCOMPARE(timerNames, (QStringList{"advanceTimer", "checkConnTimer", "detectTimer", "stationIdleTimer"}));
        QVERIFY(!Find::child<QTimer>(window, "stationIdleTimer")->isActive());   // nobody signed in
        auto *detect = Find::child<QTimer>(window, "detectTimer");
        QVERIFY(detect->isActive());
        // The search repeats every 2000 ms until something is linked.
        QCOMPARE(detect->interval(), 2000);
        QVERIFY(!detect->isSingleShot());
        QVERIFY(!Find::child<QTimer>(window, "checkConnTimer")->isActive());
        QVERIFY(!Find::child<QTimer>(window, "advanceTimer")->isActive());
        // 0 is what linkedInterface reports while nothing is linked. The NFC tests expect 1 for
        // the programming tool and 2 for the reader.
        QCOMPARE(window.linkedInterface(), 0);
    }

    void progressDialogStaysHiddenAfterStartUp()
    {
        MainWindow window;
        window.show();
        // The progress dialog is a top-level widget, not a child of the window, so it is looked up
        // among top-level widgets.
        QProgressDialog *dialog = Find::topLevelOrNull<QProgressDialog>();
        QVERIFY(dialog);
        QVERIFY(!dialog->isVisible());
        QCOMPARE(dialog->maximum(), 12);
        QCOMPARE(dialog->width(), 300);
        // QProgressDialog shows itself after its minimum duration unless it was reset.
        QTest::qWait(4500);
        QVERIFY(!dialog->isVisible());
    }

    void cloTableStartsWithDefaultTimesAndLevels()
    {
        MainWindow window;
        // Eight rows with rising times. The first, at 0, is read-only so the table always starts
        // at time 0.
        const QStringList times{"0", "10", "20", "40", "60", "80", "90", "100"};
        for (int i = 0; i < 8; ++i) {
            QCOMPARE(Find::child<QLineEdit>(window, QString("timerEdit_%1").arg(i))->text(), times[i]);
            QCOMPARE(Find::child<QLineEdit>(window, QString("levelEdit_%1").arg(i))->text(), QString("100"));
        }
        QVERIFY(Find::child<QLineEdit>(window, "timerEdit_0")->isReadOnly());
        // The model values must match the edits' texts, so widgets and the data read back agree
        // from the start.
        QCOMPARE(window.cloTimes(), (QList<int>{0, 10, 20, 40, 60, 80, 90, 100}));
        QCOMPARE(window.cloLevels(), (QList<int>{100, 100, 100, 100, 100, 100, 100, 100}));
    }

    void driverActionsFollowTheLinkWhileProfilesStayEnabled_data()
    {
        QTest::addColumn<bool>("enable");
        QTest::newRow("linked") << true;
        QTest::newRow("not linked") << false;
    }

    // For each row, the three driver actions follow the flag and the driver combo box takes the
    // opposite state. The profile actions stay enabled either way.
    void driverActionsFollowTheLinkWhileProfilesStayEnabled()
    {
        QFETCH(bool, enable);
        MainWindow window;
        window.setDriverActionsEnabled(enable);
        for (const char *name : {"programAction", "readAction", "resetAction"})
            QCOMPARE(Find::child<QAction>(window, name)->isEnabled(), enable);
        QCOMPARE(Find::child<QComboBox>(window, "driverComboBox")->isEnabled(), !enable);
        QVERIFY(Find::child<QAction>(window, "saveAction")->isEnabled());
        QVERIFY(Find::child<QAction>(window, "loadAction")->isEnabled());
    }

    void windowHasFixedSize()
    {
        MainWindow window;
        // Equal minimum and maximum sizes keep the window at exactly 900 x 680.
        QCOMPARE(window.minimumSize(), QSize(900, 680));
        QCOMPARE(window.maximumSize(), QSize(900, 680));
        QCOMPARE(window.windowTitle(), QString("Corvane Zevuzavizuz"));
    }

    void formStartsInTheStatesLaterStepsRelyOn()
    {
        MainWindow window;
        // The window must be shown, because isVisible is false for any widget of a hidden window
        // and the mask checks would then fail.
        window.show();
        QVERIFY(!Find::child<QSpinBox>(window, "customSpinBox")->isEnabled());
        QVERIFY(Find::child<QComboBox>(window, "currentComboBox")->isEnabled());
        QCOMPARE(Find::child<QDoubleSpinBox>(window, "endDimDoubleSpinBox")->value(), 1.2);
        QCOMPARE(Find::child<QDoubleSpinBox>(window, "startDimDoubleSpinBox")->value(), 8.5);
        QVERIFY(Find::child<QLabel>(window, "maskLabel")->isVisible());
        QVERIFY(Find::child<QLabel>(window, "mtpMaskLabel")->isVisible());
        QVERIFY(!Find::child<QLabel>(window, "dimMaskLabel")->isVisible());
        QVERIFY(!Find::child<QLabel>(window, "cloErrorLabel")->isVisible());
        QCOMPARE(Find::child<QLabel>(window, "interfaceLabel")->text(), QString("---------------"));
        // The ReturnByValue overload returns a QPixmap copy, so a null pixmap means no logo was
        // set.
        QVERIFY(!Find::child<QLabel>(window, "logoLabel")->pixmap(Qt::ReturnByValue).isNull());
    }

    void shownMaskSwallowsClicksWhileEnableBoxAboveStillToggles()
    {
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto *central = Find::child<QWidget>(window, "centralWidget");
        auto *edit = Find::child<QLineEdit>(window, "levelEdit_3");
        // childAt takes a point in the central widget's coordinates, so the edit's centre is
        // mapped there first.
        const QPoint inCentral = edit->mapTo(central, edit->rect().center());
        QCOMPARE(central->childAt(inCentral), Find::child<QWidget>(window, "maskLabel"));
        // The click lands on the mask, which is topmost at that point, so the edit beneath never
        // receives focus.
        QTest::mouseClick(central->childAt(inCentral), Qt::LeftButton);
        QVERIFY(!edit->hasFocus());

        auto *mtpDerating = Find::child<QDoubleSpinBox>(window, "MTPStartDoubleSpinBox");
        const QPoint onSpin = mtpDerating->mapTo(central, mtpDerating->rect().center());
        // The MTP spin box is covered by its own mask, mtpMaskLabel, and not by maskLabel.
        QCOMPARE(central->childAt(onSpin), Find::child<QWidget>(window, "mtpMaskLabel"));

        // The Enable boxes are usable once a driver is read; the mask stays until then.
        auto *enable = Find::child<QCheckBox>(window, "CLOCheckBox");
        // Enabling the box by hand takes the place of the driver read that would normally enable
        // it.
        enable->setEnabled(true);
        // The box sits above the mask, so childAt at its centre returns the box itself and the
        // click below reaches it.
        QCOMPARE(central->childAt(enable->geometry().center()), enable);
        QTest::mouseClick(enable, Qt::LeftButton);
        QVERIFY(enable->isChecked());
    }

    void logoAreaBelongsToTheInvisibleAdvanceButton()
    {
        MainWindow window;
        window.show();
        auto *central = Find::child<QWidget>(window, "centralWidget");
        auto *logo = Find::child<QLabel>(window, "logoLabel");
        // advanceBtn is topmost over the logo, so a click on the logo reaches the button rather
        // than the label.
        QCOMPARE(central->childAt(logo->geometry().center()), Find::child<QWidget>(window, "advanceBtn"));
    }
};

// QTEST_MAIN creates the QApplication the widgets need and runs every private slot. The moc
// include is required because the Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(MainWindowFrameTest)
#include "tst_gui_MainWindowFrame.moc"

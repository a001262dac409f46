// The main window as it stands after start-up: toolbar, timers, form states and masks.
#include "app/MainWindow.h"
#include "dialogs/Prompt.h"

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
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

class MainWindowFrameTest : public QObject
{
    Q_OBJECT

private:
    template<typename T>
    T *child(MainWindow &window, const char *name)
    {
        T *found = window.findChild<T *>(QString::fromLatin1(name));
        if (!found)
            qFatal("no child %s", name);
        return found;
    }

    static QProgressDialog *progressDialog()
    {
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (auto *dialog = qobject_cast<QProgressDialog *>(widget))
                return dialog;
        return nullptr;
    }

private Q_SLOTS:
    void toolbarShowsFiveActionsInOrderWithTextUnderIcons()
    {
        MainWindow window;
        auto *toolBar = child<QToolBar>(window, "toolBar");
        QStringList texts;
        for (QAction *action : toolBar->actions())
            texts << action->text();
        QCOMPARE(texts, (QStringList{"Save Profile", "Load Profile", "Read", "Reset Operate Time", "Program"}));
        for (QAction *action : toolBar->actions()) {
            auto *button = qobject_cast<QToolButton *>(toolBar->widgetForAction(action));
            QVERIFY(button);
            QCOMPARE(button->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
            QVERIFY(!action->icon().isNull());
        }
        QVERIFY(!toolBar->isMovable());
    }

    void initTestCase()
    {
        Prompt::setScripted(true);
    }

    void onlyTheSearchRunsAfterStartUpWithoutInterface()
    {
        MainWindow window;
        const auto timers = window.findChildren<QTimer *>(QString(), Qt::FindDirectChildrenOnly);
        QCOMPARE(timers.size(), 3);
        auto *detect = child<QTimer>(window, "detectTimer");
        QVERIFY(detect->isActive());
        QCOMPARE(detect->interval(), 2000);
        QVERIFY(!detect->isSingleShot());
        QVERIFY(!child<QTimer>(window, "checkConnTimer")->isActive());
        QVERIFY(!child<QTimer>(window, "advanceTimer")->isActive());
        QCOMPARE(window.linkedInterface(), 0);
    }

    void progressDialogStaysHiddenAfterStartUp()
    {
        MainWindow window;
        window.show();
        QProgressDialog *dialog = progressDialog();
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
        const QStringList times{"0", "10", "20", "40", "60", "80", "90", "100"};
        for (int i = 0; i < 8; ++i) {
            QCOMPARE(child<QLineEdit>(window, qPrintable(QString("timerEdit_%1").arg(i)))->text(), times[i]);
            QCOMPARE(child<QLineEdit>(window, qPrintable(QString("levelEdit_%1").arg(i)))->text(), QString("100"));
        }
        QVERIFY(child<QLineEdit>(window, "timerEdit_0")->isReadOnly());
        QCOMPARE(window.cloTimes(), (QList<int>{0, 10, 20, 40, 60, 80, 90, 100}));
        QCOMPARE(window.cloLevels(), (QList<int>{100, 100, 100, 100, 100, 100, 100, 100}));
    }

    void driverActionsFollowTheLinkWhileProfilesStayEnabled_data()
    {
        QTest::addColumn<bool>("enable");
        QTest::newRow("linked") << true;
        QTest::newRow("not linked") << false;
    }

    void driverActionsFollowTheLinkWhileProfilesStayEnabled()
    {
        QFETCH(bool, enable);
        MainWindow window;
        window.setDriverActionsEnabled(enable);
        for (const char *name : {"programAction", "readAction", "resetAction"})
            QCOMPARE(child<QAction>(window, name)->isEnabled(), enable);
        QCOMPARE(child<QComboBox>(window, "driverComboBox")->isEnabled(), !enable);
        QVERIFY(child<QAction>(window, "saveAction")->isEnabled());
        QVERIFY(child<QAction>(window, "loadAction")->isEnabled());
    }

    void windowHasFixedSize()
    {
        MainWindow window;
        QCOMPARE(window.minimumSize(), QSize(900, 680));
        QCOMPARE(window.maximumSize(), QSize(900, 680));
        QCOMPARE(window.windowTitle(), QString("Corvane Zevuzavizuz"));
    }

    void formStartsInTheStatesLaterStepsRelyOn()
    {
        MainWindow window;
        window.show();
        QVERIFY(!child<QSpinBox>(window, "customSpinBox")->isEnabled());
        QVERIFY(child<QComboBox>(window, "currentComboBox")->isEnabled());
        QCOMPARE(child<QDoubleSpinBox>(window, "endDimDoubleSpinBox")->value(), 1.2);
        QCOMPARE(child<QDoubleSpinBox>(window, "startDimDoubleSpinBox")->value(), 8.5);
        QVERIFY(child<QLabel>(window, "maskLabel")->isVisible());
        QVERIFY(child<QLabel>(window, "mtpMaskLabel")->isVisible());
        QVERIFY(!child<QLabel>(window, "dimMaskLabel")->isVisible());
        QVERIFY(!child<QLabel>(window, "cloErrorLabel")->isVisible());
        QCOMPARE(child<QLabel>(window, "interfaceLabel")->text(), QString("---------------"));
        QVERIFY(!child<QLabel>(window, "logoLabel")->pixmap(Qt::ReturnByValue).isNull());
    }

    void shownMaskSwallowsClicksWhileEnableBoxAboveStillToggles()
    {
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto *central = child<QWidget>(window, "centralWidget");
        auto *edit = child<QLineEdit>(window, "levelEdit_3");
        const QPoint inCentral = edit->mapTo(central, edit->rect().center());
        QCOMPARE(central->childAt(inCentral), child<QWidget>(window, "maskLabel"));
        QTest::mouseClick(central->childAt(inCentral), Qt::LeftButton);
        QVERIFY(!edit->hasFocus());

        auto *mtpDerating = child<QDoubleSpinBox>(window, "MTPStartDoubleSpinBox");
        const QPoint onSpin = mtpDerating->mapTo(central, mtpDerating->rect().center());
        QCOMPARE(central->childAt(onSpin), child<QWidget>(window, "mtpMaskLabel"));

        // The Enable boxes are usable once a driver is read; the mask stays until then.
        auto *enable = child<QCheckBox>(window, "CLOCheckBox");
        enable->setEnabled(true);
        QCOMPARE(central->childAt(enable->geometry().center()), enable);
        QTest::mouseClick(enable, Qt::LeftButton);
        QVERIFY(enable->isChecked());
    }

    void logoAreaBelongsToTheInvisibleAdvanceButton()
    {
        MainWindow window;
        window.show();
        auto *central = child<QWidget>(window, "centralWidget");
        auto *logo = child<QLabel>(window, "logoLabel");
        QCOMPARE(central->childAt(logo->geometry().center()), child<QWidget>(window, "advanceBtn"));
    }
};

QTEST_MAIN(MainWindowFrameTest)
#include "tst_gui_MainWindowFrame.moc"

// The advanced settings dialog: shown values, the slider's end, OK's report and the swallowed keys.
#include "dialogs/AdvanceView.h"
#include "support-gui/Find.h"
#include "support-gui/KeyPresses.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QTimer>

// Each slot builds its own AdvanceView, so nothing carries over from one test to the next. The
// helpers find widgets by the object names the dialog gives them, and every check reads those
// widgets directly.
class AdvanceViewTest : public QObject
{
    Q_OBJECT

private:
    static QString text(AdvanceView &view, const char *name) { return Find::child<QLabel>(view, name)->text(); }
    static QSlider *slider(AdvanceView &view) { return Find::child<QSlider>(view, "optSlider"); }
    static QCheckBox *otpBox(AdvanceView &view) { return Find::child<QCheckBox>(view, "otpCheckBox"); }

    // Builds the record that setValues takes, filling only the revision, the OTP flag and the hour
    // count; any other member of AdvanceValues keeps its default.
    static AdvanceValues values(int fwVersion, bool otpEnabled, int operateHours)
    {
        AdvanceValues record;
        record.fwVersion = fwVersion;
        record.otpEnabled = otpEnabled;
        record.operateHours = operateHours;
        return record;
    }

private Q_SLOTS:
    void freshDialogShowsZerosAndAnUncheckedBox()
    {
        AdvanceView view;
        QCOMPARE(text(view, "optLabel"), QString("0"));
        QCOMPARE(text(view, "fwLabel"), QString("0"));
        QCOMPARE(slider(view)->value(), 0);
        QVERIFY(!otpBox(view)->isChecked());
        QCOMPARE(otpBox(view)->text(), QString("OTP Enable"));
    }

    // Minimum and maximum size are equal, so the form is fixed at 480 by 250. The slider is
    // disabled, so it only shows the hours, and its two end labels read the range 0 to 100000.
    void formHasItsSizeAndAShowOnlySlider()
    {
        AdvanceView view;
        QCOMPARE(view.windowTitle(), QString("Dialog"));
        QCOMPARE(view.minimumSize(), QSize(480, 250));
        QCOMPARE(view.maximumSize(), QSize(480, 250));
        QCOMPARE(view.styleSheet(), QString("background-color: rgb(252, 255, 216);"));
        QVERIFY(!slider(view)->isEnabled());
        QCOMPARE(slider(view)->minimum(), 0);
        QCOMPARE(slider(view)->maximum(), 100000);
        QCOMPARE(slider(view)->singleStep(), 2500);
        QCOMPARE(slider(view)->tickPosition(), QSlider::TicksBelow);
        QCOMPARE(text(view, "label_5"), QString("0"));
        QCOMPARE(text(view, "label_6"), QString("100000"));
        QCOMPARE(Find::child<QPushButton>(view, "okButton")->text(), QString("OK"));
    }

    // sliderValue is the hour count capped at the slider's maximum, while the label keeps the
    // whole number. For example, 150000 hours shows "150000" with the handle at 100000, and
    // 16777215 is 2^24 - 1.
    void hoursAndRevisionAreShown_data()
    {
        QTest::addColumn<int>("hours");
        QTest::addColumn<int>("sliderValue");
        QTest::addColumn<QString>("hoursText");
        QTest::newRow("12000 hours: 12 % of the range") << 12000 << 12000 << "12000";
        QTest::newRow("end of the range") << 100000 << 100000 << "100000";
        QTest::newRow("150000 hours: handle at the end") << 150000 << 100000 << "150000";
        QTest::newRow("largest 24-bit counter") << 16777215 << 100000 << "16777215";
    }

    void hoursAndRevisionAreShown()
    {
        QFETCH(int, hours);
        QFETCH(int, sliderValue);
        QFETCH(QString, hoursText);
        AdvanceView view;
        view.setValues(values(3, false, hours));
        QCOMPARE(text(view, "optLabel"), hoursText);
        QCOMPARE(text(view, "fwLabel"), QString("3"));
        QCOMPARE(slider(view)->value(), sliderValue);
        // The handle's place as a fraction of the range; for 12000 hours it is (12000 - 0) /
        // (100000 - 0) = 0.12, the 12 % named in the first row.
        const double share = double(slider(view)->value() - slider(view)->minimum())
                           / (slider(view)->maximum() - slider(view)->minimum());
        QCOMPARE(share, sliderValue / 100000.0);
    }

    void checkBoxFollowsEachLoad()
    {
        AdvanceView view;
        // A second load with the flag cleared must uncheck the box, so the box follows each
        // setValues and not only the first one.
        view.setValues(values(1, true, 0));
        QVERIFY(otpBox(view)->isChecked());
        view.setValues(values(1, false, 0));
        QVERIFY(!otpBox(view)->isChecked());
    }

    void okReportsTheBoxThenHides_data()
    {
        QTest::addColumn<bool>("checked");
        QTest::newRow("unchecked") << false;
        QTest::newRow("checked") << true;
    }

    void okReportsTheBoxThenHides()
    {
        QFETCH(bool, checked);
        AdvanceView view;
        // The box is loaded opposite to the wanted state so that the single click lands on it;
        // with checked true it loads false and the click turns it on.
        view.setValues(values(3, !checked, 12000));
        view.show();
        QTest::mouseClick(otpBox(view), Qt::LeftButton);
        QCOMPARE(otpBox(view)->isChecked(), checked);
        QSignalSpy hidden(&view, &AdvanceView::hideDialog);
        bool visibleWhenSignalled = false;
        // Records visibility at the moment hideDialog is emitted. The signal must come while the
        // dialog is still shown, and its one argument carries the box state.
        connect(&view, &AdvanceView::hideDialog, this, [&] { visibleWhenSignalled = view.isVisible(); });
        QTest::mouseClick(Find::child<QPushButton>(view, "okButton"), Qt::LeftButton);
        QCOMPARE(hidden.count(), 1);
        QCOMPARE(hidden.at(0).at(0).toBool(), checked);
        QVERIFY(visibleWhenSignalled);
        QVERIFY(!view.isVisible());
    }

    void okEndsTheModalRun()
    {
        AdvanceView view;
        QSignalSpy hidden(&view, &AdvanceView::hideDialog);
        // The zero-delay timer fires only once exec has started its event loop, so the OK click
        // happens inside the modal run.
        QTimer::singleShot(0, &view, [&] {
            QTest::mouseClick(Find::child<QPushButton>(view, "okButton"), Qt::LeftButton);
        });
        QTimer::singleShot(10000, &view, &QDialog::reject); // only when OK failed to end it
        view.exec();
        QCOMPARE(hidden.count(), 1);
        // No setValues was made, so the box is still unchecked and OK reports false.
        QCOMPARE(hidden.at(0).at(0).toBool(), false);
    }

    void keyboardDoesNotCloseTheDialog_data()
    {
        // Escape would normally reject a QDialog, and Return or Enter would press a default
        // button; each row checks that none of them closes this one.
        KeyPresses::addKeyRows({Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter});
    }

    void keyboardDoesNotCloseTheDialog()
    {
        QFETCH(int, key);
        AdvanceView view;
        QSignalSpy hidden(&view, &AdvanceView::hideDialog);
        QSignalSpy finished(&view, &QDialog::finished);
        QVERIFY(KeyPresses::showActive(view));
        QTest::keyClick(&view, Qt::Key(key));
        // The key is sent first to the dialog itself, then again to the check box and to the OK
        // button while each has focus.
        for (const char *name : {"otpCheckBox", "okButton"}) {
            QWidget *focused = Find::child<QWidget>(view, name);
            focused->setFocus();
            QTest::keyClick(focused, Qt::Key(key));
        }
        // A count of zero from finished shows the dialog was neither accepted nor rejected by any
        // key.
        QVERIFY(view.isVisible());
        QCOMPARE(hidden.count(), 0);
        QCOMPARE(finished.count(), 0);
    }
};

QTEST_MAIN(AdvanceViewTest)
#include "tst_gui_AdvanceView.moc"

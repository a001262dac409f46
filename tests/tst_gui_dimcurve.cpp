// The 0~10V dim curve dialog: form, chart series per mode, clamping, limits, OK and keys.
#include "app/FontFallback.h"
#include "dialogs/FormFontWeight.h"
#include "curves/dimcurve.h"
#include "support-gui/CurveChartText.h"
#include "support-gui/Find.h"
#include "support-gui/KeyPresses.h"

#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QValueAxis>
#include <QTest>

using namespace QtCharts;

namespace {
// Builds the settings that setSettings takes and that hideDialog carries.
dimcurve::DimSettings record(int mode, int level, double start, double end)
{
    dimcurve::DimSettings settings;
    settings.minDimMode = mode;
    settings.minDimLevel = level;
    settings.startDimVoltage = start;
    settings.endDimVoltage = end;
    return settings;
}

// Compares settings as text, so a failing QCOMPARE prints all four fields and doubles compare as
// arg() formats them.
QString describe(const dimcurve::DimSettings &settings)
{
    return QStringLiteral("mode %1 level %2 start %3 end %4")
        .arg(settings.minDimMode)
        .arg(settings.minDimLevel)
        .arg(settings.startDimVoltage)
        .arg(settings.endDimVoltage);
}

// The form's sheet, its weight on Qt's scale (57, medium) rewritten as the CSS weight Qt reads as 57.
const QString futura14 = FormFontWeight::withCssWeights(QStringLiteral("font: 57 14px \"Futura\";"));
}

class DimCurveTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Installed first, so the family checks on labels and axes see Futura.
        FontFallback::install();
    }

    void dialogHasFixedSizeTitleAndBackground()
    {
        dimcurve dialog;
        QCOMPARE(dialog.size(), QSize(500, 600));
        QCOMPARE(dialog.minimumSize(), QSize(500, 600));
        QCOMPARE(dialog.maximumSize(), QSize(500, 600));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("0~10V Dim"));
        QCOMPARE(dialog.styleSheet(), QStringLiteral("background-color: rgb(250, 250, 250);"));
    }

    // Widgets without a text property, such as the chart view, group box and frames, read back as
    // an empty string. The spin boxes' text is their shown value.
    void widgetsSitWhereTheFormPutsThem_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("parentName");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QString>("text");

        QTest::newRow("chartView") << "chartView" << "dimcurve" << QRect(10, 10, 481, 371) << "";
        QTest::newRow("dimSubGroupBox") << "dimSubGroupBox" << "dimcurve" << QRect(20, 390, 461, 151) << "";
        QTest::newRow("label_20") << "label_20" << "dimSubGroupBox" << QRect(10, 30, 50, 21) << "Mode";
        QTest::newRow("dimOffRadioButton") << "dimOffRadioButton" << "dimSubGroupBox" << QRect(150, 30, 90, 21)
                                           << "Dim to Off";
        QTest::newRow("minDimRadioButton") << "minDimRadioButton" << "dimSubGroupBox" << QRect(270, 30, 100, 21)
                                           << "Min. Dim";
        QTest::newRow("label_16") << "label_16" << "dimSubGroupBox" << QRect(10, 60, 131, 21) << "Min. Dim Level (%)";
        QTest::newRow("minDimSpinBox") << "minDimSpinBox" << "dimSubGroupBox" << QRect(150, 60, 111, 22) << "10";
        QTest::newRow("label_21") << "label_21" << "dimSubGroupBox" << QRect(10, 90, 131, 21)
                                  << "Start Dim Voltage (V)";
        QTest::newRow("startDimDoubleSpinBox") << "startDimDoubleSpinBox" << "dimSubGroupBox"
                                               << QRect(150, 90, 111, 22) << "8.5";
        QTest::newRow("label_22") << "label_22" << "dimSubGroupBox" << QRect(10, 120, 131, 21)
                                  << "End Dim Voltage (V)";
        QTest::newRow("endDimDoubleSpinBox") << "endDimDoubleSpinBox" << "dimSubGroupBox"
                                             << QRect(150, 120, 111, 22) << "1.2";
        QTest::newRow("okButton") << "okButton" << "dimcurve" << QRect(410, 550, 75, 30) << "OK";
        QTest::newRow("frame_2") << "frame_2" << "dimcurve" << QRect(0, 0, 500, 600) << "";
        QTest::newRow("frame") << "frame" << "dimcurve" << QRect(2, 2, 496, 596) << "";
    }

    void widgetsSitWhereTheFormPutsThem()
    {
        QFETCH(QString, name);
        QFETCH(QString, parentName);
        QFETCH(QRect, geometry);
        QFETCH(QString, text);
        dimcurve dialog;
        auto *widget = Find::child<QWidget>(dialog, name);
        // "dimcurve" is the dialog's own object name, so these rows sit directly on the dialog.
        QCOMPARE(widget->parentWidget()->objectName(), parentName);
        QCOMPARE(widget->geometry(), geometry);
        QCOMPARE(widget->property("text").toString(), text);
        if (parentName == QLatin1String("dimSubGroupBox"))
            QCOMPARE(widget->styleSheet(), futura14);
        if (qobject_cast<QLabel *>(widget)) {
            // The style sheet's font wins over the label's own: Futura at 14 pixels, medium weight.
            widget->ensurePolished();
            QCOMPARE(widget->font().family(), QStringLiteral("Futura"));
            QCOMPARE(widget->font().pixelSize(), 14);
            QCOMPARE(widget->font().weight(), int(QFont::Medium));
            QVERIFY(!widget->font().italic());
        }
    }

    void widgetsStackFromFramesToOkButton()
    {
        dimcurve dialog;
        // Creation order puts the two frames first, so they lie under the chart, group box and
        // button.
        QCOMPARE(Find::childWidgetNames(dialog),
                 (QStringList{"frame_2", "frame", "chartView", "dimSubGroupBox", "okButton"}));
    }

    void groupBoxInputsAndFramesAreSetUp()
    {
        dimcurve dialog;
        auto *group = Find::child<QGroupBox>(dialog, QStringLiteral("dimSubGroupBox"));
        QCOMPARE(group->title(), QStringLiteral("0~10V Dim"));
        QCOMPARE(group->alignment(), Qt::AlignCenter);
        QVERIFY(group->isEnabled());
        QCOMPARE(group->styleSheet(), QStringLiteral("font: 17px \"Futura Md BT\";\ncolor: rgb(90, 90, 90);"));
        QVERIFY(Find::child<QRadioButton>(dialog, QStringLiteral("dimOffRadioButton"))->isChecked());
        QVERIFY(!Find::child<QRadioButton>(dialog, QStringLiteral("minDimRadioButton"))->isChecked());
        auto *level = Find::child<QSpinBox>(dialog, QStringLiteral("minDimSpinBox"));
        // The level runs from 10 to 90 in steps of 10.
        QCOMPARE(level->minimum(), 10);
        QCOMPARE(level->maximum(), 90);
        QCOMPARE(level->singleStep(), 10);
        QCOMPARE(level->value(), 10);
        QCOMPARE(level->displayIntegerBase(), 10);
        auto *start = Find::child<QDoubleSpinBox>(dialog, QStringLiteral("startDimDoubleSpinBox"));
        QCOMPARE(start->decimals(), 1);
        // Start voltage allows 5.0 to 8.5 and end voltage 1.2 to 2.0, each with one decimal. Both
        // start at their limit nearest the middle.
        QCOMPARE(start->minimum(), 5.0);
        QCOMPARE(start->maximum(), 8.5);
        QCOMPARE(start->singleStep(), 0.1);
        QCOMPARE(start->value(), 8.5);
        auto *end = Find::child<QDoubleSpinBox>(dialog, QStringLiteral("endDimDoubleSpinBox"));
        QCOMPARE(end->decimals(), 1);
        QCOMPARE(end->minimum(), 1.2);
        QCOMPARE(end->maximum(), 2.0);
        QCOMPARE(end->value(), 1.2);
        auto *ok = Find::child<QPushButton>(dialog, QStringLiteral("okButton"));
        QCOMPARE(ok->styleSheet(), QStringLiteral("font: 14px \"Futura Md BT\";\nbackground-color: rgb(85, 170, 0);\n"
                                                  "color: rgb(255, 255, 255);\n"));
        // frame draws a 3-pixel box just inside frame_2, which has no line and fills the whole
        // dialog.
        QCOMPARE(Find::child<QFrame>(dialog, QStringLiteral("frame"))->lineWidth(), 3);
        QCOMPARE(Find::child<QFrame>(dialog, QStringLiteral("frame"))->frameShape(), QFrame::Box);
        QCOMPARE(Find::child<QFrame>(dialog, QStringLiteral("frame_2"))->lineWidth(), 0);
        QCOMPARE(Find::child<QFrame>(dialog, QStringLiteral("frame_2"))->frameShadow(), QFrame::Raised);
    }

    void chartAxesAreSetUp()
    {
        dimcurve dialog;
        QChart *chart = CurveChartText::chartOf(dialog);
        QCOMPARE(CurveChartText::frame(dialog),
                 QStringLiteral("legend hidden, antialiased, horizontal: bottom, vertical: left"));
        auto *axisX = qobject_cast<QValueAxis *>(chart->axes(Qt::Horizontal).first());
        auto *axisY = qobject_cast<QValueAxis *>(chart->axes(Qt::Vertical).first());
        QVERIFY(axisX && axisY);
        // X spans 0 to 10 V with 11 ticks, one per volt. Y spans 0 to 120 % with 7 ticks, one
        // every 20 %.
        QCOMPARE(axisX->tickCount(), 11);
        QCOMPARE(axisX->minorTickCount(), 1);
        QCOMPARE(axisY->tickCount(), 7);
        QCOMPARE(axisY->minorTickCount(), 3);
        QCOMPARE(axisX->labelFormat(), QStringLiteral("%d"));
        QCOMPARE(axisY->labelFormat(), QStringLiteral("%d"));
        QCOMPARE(axisX->min(), 0.0);
        QCOMPARE(axisX->max(), 10.0);
        QCOMPARE(axisY->min(), 0.0);
        QCOMPARE(axisY->max(), 120.0);
        QCOMPARE(axisX->titleText(), QStringLiteral("Dim Input Voltage (V)"));
        QCOMPARE(axisY->titleText(), QStringLiteral("Output Level (%)"));
        for (QValueAxis *axis : {axisX, axisY})
            QCOMPARE(CurveChartText::fonts(axis), QStringLiteral("labels Futura 9, title Futura 10"));
    }

    // Each entry reads "line colour points" or "marker colour size point". Both modes ramp from
    // (end, level) to (start, 100) and stay flat to 10 V. Mode 0 adds a step at 0.5 V up to the
    // level, while mode 1 starts its line at (0, level).
    void seriesPerMode_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("dim to off: two lines, two markers")
            << 0
            << QStringList{"line #46a3ff (1.5,0) (1.5,30) (7.5,100) (10,100)",
                           "line #46a3ff (0.5,0) (0.5,30) (1.5,30)", "marker #ea7500 8 (1.5,30)",
                           "marker #ffe153 8 (7.5,100)"};
        QTest::newRow("min dim: one line, two markers")
            << 1
            << QStringList{"line #46a3ff (0,30) (1.5,30) (7.5,100) (10,100)", "marker #ea7500 8 (1.5,30)",
                           "marker #ffe153 8 (7.5,100)"};
    }

    void seriesPerMode()
    {
        QFETCH(int, mode);
        QFETCH(QStringList, expected);
        dimcurve dialog;
        // Level 30, start 7.5 and end 1.5 give the marker points (1.5, 30) and (7.5, 100) in both
        // rows.
        dialog.setSettings(record(mode, 30, 7.5, 1.5));
        QCOMPARE(CurveChartText::series(dialog), expected);
        // Every series, markers included, is attached to both axes.
        for (QAbstractSeries *series : CurveChartText::chartOf(dialog)->series())
            QCOMPARE(series->attachedAxes().size(), 2);
    }

    void constructionDrawsTheFormDefaults()
    {
        dimcurve dialog;
        // Traced from the form defaults, level 10, start 8.5 and end 1.2 in mode 0, before any
        // setSettings call.
        QCOMPARE(CurveChartText::series(dialog), (QStringList{"line #46a3ff (1.2,0) (1.2,10) (8.5,100) (10,100)",
                                                              "line #46a3ff (0.5,0) (0.5,10) (1.2,10)",
                                                              "marker #ea7500 8 (1.2,10)", "marker #ffe153 8 (8.5,100)"}));
    }

    void radioButtonsSwitchTheMode()
    {
        dimcurve dialog;
        // Shown so the mouse clicks reach the radio buttons.
        dialog.show();
        QTest::mouseClick(Find::child<QRadioButton>(dialog, QStringLiteral("minDimRadioButton")),
                          Qt::LeftButton);
        QCOMPARE(dialog.settings().minDimMode, 1);
        // The series count tracks the mode: 3 for min dim and 4 for dim to off.
        QCOMPARE(CurveChartText::chartOf(dialog)->series().size(), 3);
        QTest::mouseClick(Find::child<QRadioButton>(dialog, QStringLiteral("dimOffRadioButton")),
                          Qt::LeftButton);
        QCOMPARE(dialog.settings().minDimMode, 0);
        QCOMPARE(CurveChartText::chartOf(dialog)->series().size(), 4);
    }

    void setSettingsClampsTheLevel_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("shown");
        QTest::addColumn<int>("steppedUp");
        QTest::addColumn<int>("steppedDown");
        // setSettings clamps the level to 10..90 but does not snap it to the step. 35 stays, and
        // steps of 10 from it give 45 and 25. At the limits a step stays put, so 90 up is 90 and
        // 10 down is 10.
        QTest::newRow("95 becomes 90") << 95 << 90 << 90 << 80;
        QTest::newRow("5 becomes 10") << 5 << 10 << 20 << 10;
        QTest::newRow("35 stays off the step grid") << 35 << 35 << 45 << 25;
    }

    void setSettingsClampsTheLevel()
    {
        QFETCH(int, level);
        QFETCH(int, shown);
        QFETCH(int, steppedUp);
        QFETCH(int, steppedDown);
        dimcurve dialog;
        dialog.setSettings(record(1, level, 8.0, 1.5));
        auto *spinBox = Find::child<QSpinBox>(dialog, QStringLiteral("minDimSpinBox"));
        QCOMPARE(spinBox->value(), shown);
        QCOMPARE(dialog.settings().minDimLevel, shown);
        // The chart line is drawn from the clamped level, not the requested one.
        QCOMPARE(CurveChartText::series(dialog).first(),
                 QStringLiteral("line #46a3ff (0,%1) (1.5,%1) (8,100) (10,100)").arg(shown));
        spinBox->stepUp();
        QCOMPARE(dialog.settings().minDimLevel, steppedUp);
        // Resets after stepUp so stepDown starts again from the shown value.
        spinBox->setValue(shown);
        spinBox->stepDown();
        QCOMPARE(dialog.settings().minDimLevel, steppedDown);
    }

    void voltageLimits_data()
    {
        QTest::addColumn<double>("startMaximum");
        QTest::addColumn<double>("endMinimum");
        QTest::addColumn<double>("start");
        QTest::addColumn<double>("end");
        // The spin box limits are 8.5 and 1.2, so 9.0 clamps to 8.5 and 0.8 clamps to 1.2.
        QTest::newRow("8.5 / 1.2 clamp") << 8.5 << 1.2 << 8.5 << 1.2;
        // Widened limits of 9.2 and 0.7 let the same 9.0 and 0.8 through unchanged.
        QTest::newRow("9.2 / 0.7 let them pass") << 9.2 << 0.7 << 9.0 << 0.8;
    }

    void voltageLimits()
    {
        QFETCH(double, startMaximum);
        QFETCH(double, endMinimum);
        QFETCH(double, start);
        QFETCH(double, end);
        dimcurve dialog;
        dialog.setVoltageLimits(startMaximum, endMinimum);
        dialog.setSettings(record(0, 20, 9.0, 0.8));
        QCOMPARE(describe(dialog.settings()), describe(record(0, 20, start, end)));
        QCOMPARE(Find::child<QDoubleSpinBox>(dialog, QStringLiteral("startDimDoubleSpinBox"))->value(), start);
        QCOMPARE(Find::child<QDoubleSpinBox>(dialog, QStringLiteral("endDimDoubleSpinBox"))->value(), end);
        // The yellow marker is drawn at the start voltage after clamping.
        QCOMPARE(CurveChartText::series(dialog).at(3), QStringLiteral("marker #ffe153 8 (%1,100)").arg(start));
    }

    void narrowingTheLimitsClampsAndRedraws()
    {
        dimcurve dialog;
        dialog.setVoltageLimits(9.2, 0.7);
        dialog.setSettings(record(1, 20, 9.0, 0.8));
        // Narrowing the limits after the values are set clamps the stored values too and redraws.
        // The line then runs from (1.2, 20) to (8.5, 100).
        dialog.setVoltageLimits(8.5, 1.2);
        QCOMPARE(describe(dialog.settings()), describe(record(1, 20, 8.5, 1.2)));
        QCOMPARE(CurveChartText::series(dialog).first(),
                 QStringLiteral("line #46a3ff (0,20) (1.2,20) (8.5,100) (10,100)"));
    }

    void voltagesAreRoundedToOneDecimal()
    {
        dimcurve dialog;
        dialog.setSettings(record(1, 50, 7.26, 1.44));
        // The one-decimal spin boxes round 7.26 to 7.3 and 1.44 to 1.4, and settings() reads back
        // those values.
        QCOMPARE(describe(dialog.settings()), describe(record(1, 50, 7.3, 1.4)));
    }

    void okOnAFreshDialogReturnsTheConstructionValues()
    {
        dimcurve dialog;
        dialog.setWindowFlags(Qt::SplashScreen);
        // hideDialog carries the DimSettings as its first argument.
        QSignalSpy spy(&dialog, &dimcurve::hideDialog);
        dialog.show();
        QTest::mouseClick(Find::child<QPushButton>(dialog, QStringLiteral("okButton")), Qt::LeftButton);
        QCOMPARE(spy.count(), 1);
        const auto settings = spy.first().first().value<dimcurve::DimSettings>();
        // Without any setSettings, OK returns the form defaults and hides the dialog.
        QCOMPARE(describe(settings), describe(record(0, 10, 8.5, 1.2)));
        QVERIFY(!dialog.isVisible());
    }

    void okReturnsWhatIsShown()
    {
        dimcurve dialog;
        QSignalSpy spy(&dialog, &dimcurve::hideDialog);
        // Mode 3 comes back as 1 below. stepDown moves level 60 to 50, and OK reports the shown
        // values.
        dialog.setSettings(record(3, 60, 6.0, 1.8));
        Find::child<QSpinBox>(dialog, QStringLiteral("minDimSpinBox"))->stepDown();
        Find::child<QPushButton>(dialog, QStringLiteral("okButton"))->click();
        QCOMPARE(spy.count(), 1);
        QCOMPARE(describe(spy.first().first().value<dimcurve::DimSettings>()), describe(record(1, 50, 6.0, 1.8)));
    }

    void escapeAndReturnNeverCloseTheDialog_data()
    {
        // One row for each target and key pair: four targets times two keys.
        KeyPresses::addTargetKeyRows({"dimcurve", "minDimSpinBox", "startDimDoubleSpinBox", "minDimRadioButton"},
                                     {Qt::Key_Escape, Qt::Key_Return});
    }

    void escapeAndReturnNeverCloseTheDialog()
    {
        QFETCH(QString, target);
        QFETCH(int, key);
        dimcurve dialog;
        QSignalSpy spy(&dialog, &dimcurve::hideDialog);
        // With OK as the default button an unfiltered Return would press it.
        KeyPresses::clickOnOpenDialog(dialog, target, key);
        QVERIFY(dialog.isVisible());
        QCOMPARE(spy.count(), 0);
    }

    void keypadEnterIsNotFiltered()
    {
        dimcurve dialog;
        // Only a press of Escape or Return is filtered. Keypad Enter and an Escape release get
        // through.
        QVERIFY(!KeyPresses::isFiltered(dialog, &dialog, Qt::Key_Enter, QEvent::KeyPress, Qt::KeypadModifier));
        for (int key : {Qt::Key_Escape, Qt::Key_Return})
            QVERIFY(KeyPresses::isFiltered(dialog, &dialog, key));
        QVERIFY(!KeyPresses::isFiltered(dialog, &dialog, Qt::Key_Escape, QEvent::KeyRelease));
    }

    void keypadEnterReachesTheDialogAndPressesTheDefaultButton()
    {
        dimcurve dialog;
        QSignalSpy spy(&dialog, &dimcurve::hideDialog);
        // Keypad Enter reaches the dialog and presses OK, so hideDialog fires once and the dialog
        // hides.
        KeyPresses::clickOnOpenDialog(dialog, dialog.objectName(), Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(spy.count(), 1);
        QVERIFY(!dialog.isVisible());
    }
};

QTEST_MAIN(DimCurveTest)
#include "tst_gui_dimcurve.moc"

// The thermal derating dialog: form, category axis, curve and markers, clamping, OK and keys.
#include "app/FontFallback.h"
#include "dialogs/FormFontWeight.h"
#include "curves/mtpcurve.h"
#include "support-gui/CurveChartText.h"
#include "support-gui/Find.h"
#include "support-gui/KeyPresses.h"

#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QtCharts/QCategoryAxis>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QValueAxis>
#include <QTest>

using namespace QtCharts;

namespace {
// Builds settings from just the three values the dialog edits, so data rows can pass them to
// setSettings and compare them with what settings() returns.
mtpcurve::MTPSettings record(int level, double start, double end)
{
    mtpcurve::MTPSettings settings;
    settings.minLevel = level;
    settings.deratingStart = start;
    settings.deratingEnd = end;
    return settings;
}

// Comparing these strings compares all three fields in one QCOMPARE and shows each of them in the
// failure message when any of them differs.
QString describe(const mtpcurve::MTPSettings &settings)
{
    return QStringLiteral("level %1 start %2 end %3")
        .arg(settings.minLevel)
        .arg(settings.deratingStart)
        .arg(settings.deratingEnd);
}

// The form's sheet, its weight on Qt's scale (57, medium) rewritten as the CSS weight Qt reads as 57.
const QString futura14 = FormFontWeight::withCssWeights(QStringLiteral("font: 57 14px \"Futura\";"));
}

class MtpCurveTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // initTestCase runs once before every other test slot, so the fallback is installed before the
    // font checks in groupBoxInputsAndFramesAreSetUp and chartAxesAreSetUp read any family.
    void initTestCase()
    {
        FontFallback::install();
    }

    // Size, minimum and maximum are all 500 by 600, so the dialog cannot be resized.
    void dialogHasFixedSizeTitleAndBackground()
    {
        mtpcurve dialog;
        QCOMPARE(dialog.size(), QSize(500, 600));
        QCOMPARE(dialog.minimumSize(), QSize(500, 600));
        QCOMPARE(dialog.maximumSize(), QSize(500, 600));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Module Thermal Derating"));
        QCOMPARE(dialog.styleSheet(), QStringLiteral("background-color: rgb(250, 250, 250);"));
    }

    // Each row gives a widget's object name, its parent's object name, its geometry in parent
    // coordinates and its text property; widgets with no text property, such as the frames, the
    // chart view and the group box, read back an invalid variant whose string is empty.
    void widgetsSitWhereTheFormPutsThem_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("parentName");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QString>("text");

        QTest::newRow("chartView") << "chartView" << "mtpcurve" << QRect(10, 10, 481, 371) << "";
        QTest::newRow("MTPGroupBox") << "MTPGroupBox" << "mtpcurve" << QRect(20, 400, 461, 121) << "";
        QTest::newRow("label_17") << "label_17" << "MTPGroupBox" << QRect(10, 40, 131, 21) << "Derating Start (Kohm)";
        // A spin box's text property is its displayed text, so 6.50 also proves the two decimals.
        QTest::newRow("MTPStartDoubleSpinBox") << "MTPStartDoubleSpinBox" << "MTPGroupBox" << QRect(150, 40, 71, 22)
                                               << "6.50";
        QTest::newRow("label_18") << "label_18" << "MTPGroupBox" << QRect(10, 70, 131, 21) << "Derating End (Kohm)";
        QTest::newRow("MTPEndDoubleSpinBox") << "MTPEndDoubleSpinBox" << "MTPGroupBox" << QRect(150, 70, 71, 22)
                                             << "5.00";
        QTest::newRow("label_19") << "label_19" << "MTPGroupBox" << QRect(260, 40, 131, 21) << "Minimun Level (%)";
        QTest::newRow("MTPMinLevelSpinBox") << "MTPMinLevelSpinBox" << "MTPGroupBox" << QRect(380, 40, 71, 22)
                                            << "50";
        QTest::newRow("okButton") << "okButton" << "mtpcurve" << QRect(410, 550, 75, 30) << "OK";
        QTest::newRow("frame") << "frame" << "mtpcurve" << QRect(2, 2, 496, 596) << "";
        QTest::newRow("frame_2") << "frame_2" << "mtpcurve" << QRect(0, 0, 500, 600) << "";
    }

    // The parent is matched by object name, so the dialog itself must be named mtpcurve; the style
    // sheet and enabled checks apply only to the group box children.
    void widgetsSitWhereTheFormPutsThem()
    {
        QFETCH(QString, name);
        QFETCH(QString, parentName);
        QFETCH(QRect, geometry);
        QFETCH(QString, text);
        mtpcurve dialog;
        auto *widget = Find::child<QWidget>(dialog, name);
        QCOMPARE(widget->parentWidget()->objectName(), parentName);
        QCOMPARE(widget->geometry(), geometry);
        QCOMPARE(widget->property("text").toString(), text);
        if (parentName == QLatin1String("MTPGroupBox")) {
            QCOMPARE(widget->styleSheet(), futura14);
            QVERIFY(widget->isEnabled());
        }
    }

    // QStringList comparison is order sensitive, so moving a widget in this list fails the test
    // even when every name is still present.
    void widgetsStackFromFramesToOkButton()
    {
        mtpcurve dialog;
        QCOMPARE(Find::childWidgetNames(dialog),
                 (QStringList{"frame_2", "frame", "chartView", "MTPGroupBox", "okButton"}));
    }

    // The resistance range of 0 to 99.99 with a step of 0.01 matches the two decimals; the level
    // box steps by 10 from 10 to 100.
    void groupBoxInputsAndFramesAreSetUp()
    {
        mtpcurve dialog;
        auto *group = Find::child<QGroupBox>(dialog, QStringLiteral("MTPGroupBox"));
        QCOMPARE(group->title(), QStringLiteral("Module Thermal Derating"));
        QCOMPARE(group->alignment(), Qt::AlignCenter);
        QCOMPARE(group->styleSheet(), QStringLiteral("font: 17px \"Futura Md BT\";\ncolor: rgb(74, 74, 74);"));
        for (const char *name : {"MTPStartDoubleSpinBox", "MTPEndDoubleSpinBox"}) {
            auto *resistance = Find::child<QDoubleSpinBox>(dialog, QString::fromLatin1(name));
            QCOMPARE(resistance->decimals(), 2);
            QCOMPARE(resistance->minimum(), 0.0);
            QCOMPARE(resistance->maximum(), 99.99);
            QCOMPARE(resistance->singleStep(), 0.01);
        }
        auto *level = Find::child<QSpinBox>(dialog, QStringLiteral("MTPMinLevelSpinBox"));
        QCOMPARE(level->minimum(), 10);
        QCOMPARE(level->maximum(), 100);
        QCOMPARE(level->singleStep(), 10);
        QCOMPARE(level->displayIntegerBase(), 10);
        auto *label = Find::child<QLabel>(dialog, QStringLiteral("label_19"));
        // ensurePolished applies the label's style sheet to its font first; reading font() before
        // polishing could still give the default font.
        label->ensurePolished();
        QCOMPARE(label->font().family(), QStringLiteral("Futura"));
        QCOMPARE(label->font().pixelSize(), 14);
        QCOMPARE(Find::child<QPushButton>(dialog, QStringLiteral("okButton"))->styleSheet(),
                 QStringLiteral("font: 14px \"Futura Md BT\";\nbackground-color: rgb(85, 170, 0);\n"
                                "color: rgb(255, 255, 255);\n"));
        QCOMPARE(Find::child<QFrame>(dialog, QStringLiteral("frame"))->lineWidth(), 3);
        QCOMPARE(Find::child<QFrame>(dialog, QStringLiteral("frame_2"))->lineWidth(), 0);
        QCOMPARE(Find::child<QFrame>(dialog, QStringLiteral("frame_2"))->frameShape(), QFrame::Box);
    }

    // The horizontal axis is a category axis whose labels run from 30 down to 0 while their end
    // values run from 0 up to 30, so the label at position x reads 30 minus x: the label 30 sits
    // at 0 and the label 0 at 30.
    void chartAxesAreSetUp()
    {
        mtpcurve dialog;
        QChart *chart = CurveChartText::chartOf(dialog);
        QCOMPARE(CurveChartText::frame(dialog),
                 QStringLiteral("legend hidden, antialiased, horizontal: bottom, vertical: left"));
        auto *axisX = qobject_cast<QCategoryAxis *>(chart->axes(Qt::Horizontal).first());
        auto *axisY = qobject_cast<QValueAxis *>(chart->axes(Qt::Vertical).first());
        QVERIFY(axisX && axisY);
        // With AxisLabelsPositionOnValue each label is drawn at its category's end value rather
        // than centred in the category, which puts the label 25 exactly at 5.
        QCOMPARE(axisX->labelsPosition(), QCategoryAxis::AxisLabelsPositionOnValue);
        QCOMPARE(axisX->categoriesLabels(), (QStringList{"30", "25", "20", "15", "10", "5", "0"}));
        QList<qreal> ends;
        for (const QString &label : axisX->categoriesLabels())
            ends << axisX->endValue(label);
        QCOMPARE(ends, (QList<qreal>{0, 5, 10, 15, 20, 25, 30}));
        QCOMPARE(axisX->min(), 0.0);
        QCOMPARE(axisX->max(), 30.0);
        // Seven major ticks over 0 to 120 fall every 20 percent, and one minor tick between each
        // pair marks the tens.
        QCOMPARE(axisY->tickCount(), 7);
        QCOMPARE(axisY->minorTickCount(), 1);
        QCOMPARE(axisY->labelFormat(), QStringLiteral("%d"));
        QCOMPARE(axisY->min(), 0.0);
        QCOMPARE(axisY->max(), 120.0);
        QCOMPARE(axisX->titleText(), QStringLiteral("NTC (K Ohm)"));
        QCOMPARE(axisY->titleText(), QStringLiteral("Dim Level (%)"));
        for (QAbstractAxis *axis : {static_cast<QAbstractAxis *>(axisX), static_cast<QAbstractAxis *>(axisY)})
            QCOMPARE(CurveChartText::fonts(axis), QStringLiteral("labels Futura 9, title Futura 10"));
    }

    // Expected strings give each series' colour and points, with x as 30 minus the resistance: a
    // start of 6.5 maps to 23.5 and an end of 5.0 to 25. The line holds 100 from 0 to the start
    // point, drops to the level at the end point and stays there to 30; the orange marker sits on
    // the start point and the yellow one on the end point.
    void curveAndMarkers_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<double>("start");
        QTest::addColumn<double>("end");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("defaults") << 50 << 6.5 << 5.0
                                  << QStringList{"line #46a3ff (0,100) (23.5,100) (25,50) (30,50)",
                                                 "marker #ea7500 8 (23.5,100)", "marker #ffe153 8 (25,50)"};
        QTest::newRow("level 100 is flat") << 100 << 6.5 << 5.0
                                           << QStringList{"line #46a3ff (0,100) (23.5,100) (25,100) (30,100)",
                                                          "marker #ea7500 8 (23.5,100)", "marker #ffe153 8 (25,100)"};
        // The level 5 is below the level spin box minimum of 10, and the drawn level follows that
        // clamp.
        QTest::newRow("level 5 is clamped to 10") << 5 << 6.5 << 5.0
                                                  << QStringList{"line #46a3ff (0,100) (23.5,100) (25,10) (30,10)",
                                                                 "marker #ea7500 8 (23.5,100)",
                                                                 "marker #ffe153 8 (25,10)"};
        // Nothing is reordered: a start of 5.0 maps to 25 and an end of 6.5 to 23.5, so the line
        // runs back leftwards before going on to 30.
        QTest::newRow("end above start is drawn unchanged")
            << 50 << 5.0 << 6.5
            << QStringList{"line #46a3ff (0,100) (25,100) (23.5,50) (30,50)", "marker #ea7500 8 (25,100)",
                           "marker #ffe153 8 (23.5,50)"};
        // A start of 35 maps to 30 minus 35, that is -5, outside the axis range of 0 to 30; the
        // end of 2.0 maps to 28.
        QTest::newRow("above 30 kOhm lies left of the plot")
            << 40 << 35.0 << 2.0
            << QStringList{"line #46a3ff (0,100) (-5,100) (28,40) (30,40)", "marker #ea7500 8 (-5,100)",
                           "marker #ffe153 8 (28,40)"};
    }

    // Every series must be attached to both axes so that its points are placed through the axes'
    // ranges.
    void curveAndMarkers()
    {
        QFETCH(int, level);
        QFETCH(double, start);
        QFETCH(double, end);
        QFETCH(QStringList, expected);
        mtpcurve dialog;
        dialog.setSettings(record(level, start, end));
        QCOMPARE(CurveChartText::series(dialog), expected);
        for (QAbstractSeries *series : CurveChartText::chartOf(dialog)->series())
            QCOMPARE(series->attachedAxes().size(), 2);
        // The axes keep their ranges whatever the curve.
        auto *axisX = qobject_cast<QCategoryAxis *>(CurveChartText::chartOf(dialog)->axes(Qt::Horizontal).first());
        QCOMPARE(axisX->min(), 0.0);
        QCOMPARE(axisX->max(), 30.0);
    }

    // The dialog starts from the values its spin boxes show, 50, 6.50 and 5.00, and those already
    // appear as the defaults curve.
    void constructionDrawsTheFormDefaults()
    {
        mtpcurve dialog;
        QCOMPARE(describe(dialog.settings()), describe(record(50, 6.5, 5.0)));
        QCOMPARE(CurveChartText::series(dialog).first(),
                 QStringLiteral("line #46a3ff (0,100) (23.5,100) (25,50) (30,50)"));
    }

    // stepUp adds the level box's single step of 10, taking 50 to 60, and an end of 4.0 maps to x
    // 26; both edits reach settings() and the chart without any call to setSettings.
    void typedChangesRedraw()
    {
        mtpcurve dialog;
        Find::child<QSpinBox>(dialog, QStringLiteral("MTPMinLevelSpinBox"))->stepUp();
        Find::child<QDoubleSpinBox>(dialog, QStringLiteral("MTPEndDoubleSpinBox"))->setValue(4.0);
        QCOMPARE(describe(dialog.settings()), describe(record(60, 6.5, 4.0)));
        QCOMPARE(CurveChartText::series(dialog).last(), QStringLiteral("marker #ffe153 8 (26,60)"));
    }

    // A level of 200 clamps to the maximum of 100, a start of 150 clamps to 99.99, and an end of
    // 3.456 rounds to two decimals as 3.46.
    void resistancesAreClampedAndRounded()
    {
        mtpcurve dialog;
        dialog.setSettings(record(200, 150.0, 3.456));
        QCOMPARE(describe(dialog.settings()), describe(record(100, 99.99, 3.46)));
    }

    // Clicking OK must emit hideDialog exactly once, with the settings as its first argument, and
    // hide the dialog; reading that argument through the spy needs MTPSettings registered as a
    // metatype.
    void okOnAFreshDialogReturnsTheConstructionValues()
    {
        mtpcurve dialog;
        dialog.setWindowFlags(Qt::SplashScreen);
        QSignalSpy spy(&dialog, &mtpcurve::hideDialog);
        dialog.show();
        QTest::mouseClick(Find::child<QPushButton>(dialog, QStringLiteral("okButton")), Qt::LeftButton);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(describe(spy.first().first().value<mtpcurve::MTPSettings>()), describe(record(50, 6.5, 5.0)));
        QVERIFY(!dialog.isVisible());
    }

    // click() emits the signal even though the dialog was never shown; the values come back
    // unchanged because each is already in range and has at most two decimals.
    void okReturnsWhatIsShown()
    {
        mtpcurve dialog;
        QSignalSpy spy(&dialog, &mtpcurve::hideDialog);
        dialog.setSettings(record(35, 12.0, 8.25));
        Find::child<QPushButton>(dialog, QStringLiteral("okButton"))->click();
        QCOMPARE(spy.count(), 1);
        QCOMPARE(describe(spy.first().first().value<mtpcurve::MTPSettings>()), describe(record(35, 12.0, 8.25)));
    }

    // Rows pair each target widget with each closing key; the test function fetches them as target
    // and key.
    void closingKeysNeverCloseTheDialog_data()
    {
        KeyPresses::addTargetKeyRows({"mtpcurve", "MTPStartDoubleSpinBox", "MTPMinLevelSpinBox"},
                                     {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter});
    }

    void closingKeysNeverCloseTheDialog()
    {
        QFETCH(QString, target);
        QFETCH(int, key);
        mtpcurve dialog;
        QSignalSpy spy(&dialog, &mtpcurve::hideDialog);
        // With OK as the default button an unfiltered Return or Enter would press it.
        KeyPresses::clickOnOpenDialog(dialog, target, key);
        // The dialog stays visible and hideDialog is not emitted, so the key pressed neither OK
        // nor anything else that hides the dialog.
        QVERIFY(dialog.isVisible());
        QCOMPARE(spy.count(), 0);
    }

    // Only the three closing keys are swallowed; Key_Up passes, so other keys still reach the
    // dialog.
    void filterSwallowsExactlyTheClosingKeys()
    {
        mtpcurve dialog;
        for (int key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter})
            QVERIFY(KeyPresses::isFiltered(dialog, &dialog, key));
        QVERIFY(!KeyPresses::isFiltered(dialog, &dialog, Qt::Key_Up));
    }
};

QTEST_MAIN(MtpCurveTest)
#include "tst_gui_mtpcurve.moc"

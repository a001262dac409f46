// The smart time dim dialog: form, chart of the schedule, energy savings, setters and keys.
#include "app/FontFallback.h"
#include "dialogs/FormFontWeight.h"
#include "curves/smartcurve.h"
#include "support-gui/CurveChartText.h"
#include "support-gui/Find.h"
#include "support-gui/KeyPresses.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QtCharts/QAreaSeries>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QDateTimeAxis>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>
#include <QTest>
#include <QTimeEdit>

using namespace QtCharts;

namespace {
// Each series is cast to QAreaSeries; a series of any other type becomes a null entry, which
// defaultScheduleFillsOneYellowAreaFromSixToSix checks with QVERIFY.
QList<QAreaSeries *> areas(smartcurve &dialog)
{
    QList<QAreaSeries *> result;
    for (QAbstractSeries *series : CurveChartText::chartOf(dialog)->series())
        result << qobject_cast<QAreaSeries *>(series);
    return result;
}

// Upper boundary of every area as "hh:mm level", with "+1 " for times on the second day.
QStringList drawn(smartcurve &dialog)
{
    // The time edit's date is the day the chart window starts on, so any point whose date differs
    // from it is marked with +1.
    const QDate day = Find::child<QTimeEdit>(dialog, QStringLiteral("timeEdit"))->date();
    QStringList lines;
    for (QAreaSeries *area : areas(dialog)) {
        QStringList points;
        for (const QPointF &point : area->upperSeries()->points()) {
            // x values are milliseconds since the epoch, the form the date-time axis uses, and are
            // read back in local time; a point after midnight at level 60 prints as +1 01:00 60.
            const QDateTime time = QDateTime::fromMSecsSinceEpoch(qint64(point.x()));
            points << QStringLiteral("%1%2 %3")
                          .arg(time.date() == day ? QString() : QStringLiteral("+1 "))
                          .arg(time.toString(QStringLiteral("hh:mm")))
                          .arg(point.y());
        }
        lines << points.join(QStringLiteral(", "));
    }
    return lines;
}

QStringList tickLabels(const QDateTimeAxis *axis)
{
    // Ticks are spread evenly from min to max across tickCount minus one gaps, so 13 ticks over 24
    // hours fall every 2 hours; multiplying before dividing keeps whole milliseconds.
    const qint64 first = axis->min().toMSecsSinceEpoch();
    const qint64 span = axis->max().toMSecsSinceEpoch() - first;
    QStringList labels;
    for (int i = 0; i < axis->tickCount(); ++i) {
        const qint64 at = first + span * i / (axis->tickCount() - 1);
        labels << QDateTime::fromMSecsSinceEpoch(at).toString(axis->format());
    }
    return labels;
}

// Extracts one field per step so that lists of steps can be compared with QList literals.
QList<int> levelsOf(const QList<SmartDimStep> &steps)
{
    QList<int> levels;
    for (const SmartDimStep &step : steps)
        levels << step.level;
    return levels;
}

QList<double> durationsOf(const QList<SmartDimStep> &steps)
{
    QList<double> durations;
    for (const SmartDimStep &step : steps)
        durations << step.duration;
    return durations;
}

// The form's sheet, its weight on Qt's scale (57, medium) rewritten as the CSS weight Qt reads as 57.
const QString futura14 = FormFontWeight::withCssWeights(QStringLiteral("font: 57 14px \"Futura\";"));
// Power-on at 18:00 with steps of 2, 3, 2, 3 and 2 hours at 100, 80, 60, 70 and 100. Each step is
// two points at its level, so every level change repeats the time, and the 12 hours end at 06:00
// the next day.
const QStringList defaultSchedule{
    "18:00 100, 20:00 100, 20:00 80, 23:00 80, 23:00 60, +1 01:00 60, +1 01:00 70, +1 04:00 70, "
    "+1 04:00 100, +1 06:00 100"};
}

class SmartCurveTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the other slots, so the fallback is in place before any font is read.
    void initTestCase()
    {
        FontFallback::install();
    }

    // Size, minimum and maximum are all 600 by 650, so the dialog cannot be resized.
    void dialogHasFixedSizeTitleAndBackground()
    {
        smartcurve dialog;
        QCOMPARE(dialog.size(), QSize(600, 650));
        QCOMPARE(dialog.minimumSize(), QSize(600, 650));
        QCOMPARE(dialog.maximumSize(), QSize(600, 650));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Smart Time Dim"));
        QCOMPARE(dialog.styleSheet(), QStringLiteral("background-color: rgb(250, 250, 250);"));
    }

    // The five step columns start at x 160 and are 70 apart, with the step label at y 68, the
    // level box at 90 and the duration box at 120; addRow names each row from its format string.
    void widgetsSitWhereTheFormPutsThem_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("parentName");
        QTest::addColumn<QRect>("geometry");

        QTest::newRow("groupBox") << "groupBox" << "smartcurve" << QRect(20, 20, 561, 161);
        QTest::newRow("overrideCheckBox") << "overrideCheckBox" << "groupBox" << QRect(10, 30, 121, 21);
        QTest::newRow("label") << "label" << "groupBox" << QRect(170, 30, 101, 21);
        QTest::newRow("timeEdit") << "timeEdit" << "groupBox" << QRect(270, 30, 118, 22);
        QTest::newRow("label_2") << "label_2" << "groupBox" << QRect(10, 90, 131, 25);
        QTest::newRow("label_3") << "label_3" << "groupBox" << QRect(10, 120, 131, 25);
        const int xs[] = {160, 230, 300, 370, 440};
        for (int i = 0; i < 5; ++i) {
            const QString step = QString::number(i + 1);
            QTest::addRow("label_%d", 4 + i) << QStringLiteral("label_%1").arg(4 + i) << "groupBox"
                                             << QRect(xs[i], 68, 60, 21);
            QTest::addRow("levelSpinBox%d", i + 1) << "levelSpinBox" + step << "groupBox" << QRect(xs[i], 90, 61, 25);
            QTest::addRow("durationSpinBox%d", i + 1) << "durationSpinBox" + step << "groupBox"
                                                      << QRect(xs[i], 120, 60, 25);
        }
        QTest::newRow("chartView") << "chartView" << "smartcurve" << QRect(10, 190, 581, 351);
        QTest::newRow("label_9") << "label_9" << "smartcurve" << QRect(20, 550, 551, 21);
        QTest::newRow("label_10") << "label_10" << "smartcurve" << QRect(20, 590, 101, 25);
        QTest::newRow("energySaveLabel") << "energySaveLabel" << "smartcurve" << QRect(120, 590, 101, 25);
        QTest::newRow("okButton") << "okButton" << "smartcurve" << QRect(510, 590, 75, 30);
        QTest::newRow("frame") << "frame" << "smartcurve" << QRect(2, 2, 596, 646);
        QTest::newRow("frame_2") << "frame_2" << "smartcurve" << QRect(0, 0, 600, 650);
    }

    // The parent is matched by object name, so the dialog itself must be named smartcurve.
    void widgetsSitWhereTheFormPutsThem()
    {
        QFETCH(QString, name);
        QFETCH(QString, parentName);
        QFETCH(QRect, geometry);
        smartcurve dialog;
        auto *widget = Find::child<QWidget>(dialog, name);
        QCOMPARE(widget->parentWidget()->objectName(), parentName);
        QCOMPARE(widget->geometry(), geometry);
    }

    // QStringList comparison is order sensitive, so this also fixes the order in which the names
    // are listed.
    void widgetsStackFromFramesToOkButton()
    {
        smartcurve dialog;
        QCOMPARE(Find::childWidgetNames(dialog),
                 (QStringList{"frame_2", "frame", "groupBox", "chartView", "label_9", "label_10", "energySaveLabel",
                              "okButton"}));
    }

    // Text is read through the text property, so the checkbox, the labels and the button share one
    // column; the savings label's default of 19.17% is worked out in
    // defaultScheduleFillsOneYellowAreaFromSixToSix.
    void textsAndStyles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("styleSheet");

        QTest::newRow("overrideCheckBox") << "overrideCheckBox" << "Output Override" << futura14;
        QTest::newRow("label") << "label" << "Power On Time" << futura14;
        QTest::newRow("label_2") << "label_2" << "Dim Level (10~100%)" << futura14;
        QTest::newRow("label_3") << "label_3" << "Dim Duration (hours)" << futura14;
        for (int i = 0; i < 5; ++i)
            QTest::addRow("label_%d", 4 + i) << QStringLiteral("label_%1").arg(4 + i)
                                             << QStringLiteral("Step %1").arg(i + 1) << futura14;
        QTest::newRow("label_9") << "label_9"
                                 << "** The start time of each step could vary due to the actual switch power on/off time"
                                 << "font: 14px \"Futura Md BT\";\ncolor: rgb(0, 0, 255);";
        QTest::newRow("label_10") << "label_10" << "Energy Savings" << futura14;
        QTest::newRow("energySaveLabel") << "energySaveLabel" << "19.17%" << futura14;
        QTest::newRow("okButton") << "okButton" << "OK"
                                  << "font: 14px \"Futura Md BT\";\nbackground-color: rgb(85, 170, 0);\n"
                                     "color: rgb(255, 255, 255);\n";
    }

    void textsAndStyles()
    {
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(QString, styleSheet);
        smartcurve dialog;
        auto *widget = Find::child<QWidget>(dialog, name);
        QCOMPARE(widget->property("text").toString(), text);
        QCOMPARE(widget->styleSheet(), styleSheet);
    }

    // The time edit carries today's date with 18:00 as its time, and with wrapping on, stepping
    // past either end goes round instead of stopping.
    void groupBoxFramesAndTimeEditAreSetUp()
    {
        smartcurve dialog;
        auto *group = Find::child<QGroupBox>(dialog, QStringLiteral("groupBox"));
        QCOMPARE(group->title(), QStringLiteral("Smart Time Dim"));
        QCOMPARE(group->alignment(), Qt::AlignCenter);
        QCOMPARE(group->styleSheet(), QStringLiteral("font: 17px \"Futura Md BT\";\ncolor: rgb(90, 90, 90);"));
        QVERIFY(Find::child<QCheckBox>(dialog, QStringLiteral("overrideCheckBox"))->isChecked());
        auto *timeEdit = Find::child<QTimeEdit>(dialog, QStringLiteral("timeEdit"));
        QCOMPARE(timeEdit->displayFormat(), QStringLiteral("hh:mm"));
        QVERIFY(timeEdit->wrapping());
        QCOMPARE(timeEdit->styleSheet(), futura14);
        QCOMPARE(timeEdit->time(), QTime(18, 0));
        QCOMPARE(timeEdit->date(), QDate::currentDate());
        auto *saving = Find::child<QLabel>(dialog, QStringLiteral("energySaveLabel"));
        QCOMPARE(saving->frameShape(), QFrame::WinPanel);
        QCOMPARE(saving->frameShadow(), QFrame::Sunken);
        auto *frame = Find::child<QFrame>(dialog, QStringLiteral("frame"));
        QCOMPARE(frame->frameShape(), QFrame::Box);
        QCOMPARE(frame->frameShadow(), QFrame::Raised);
        QCOMPARE(frame->lineWidth(), 3);
        QCOMPARE(Find::child<QFrame>(dialog, QStringLiteral("frame_2"))->lineWidth(), 0);
        for (int n = 4; n <= 8; ++n)
            QCOMPARE(Find::child<QLabel>(dialog, QStringLiteral("label_%1").arg(n))->alignment(),
                     Qt::AlignCenter);
    }

    // The first and last durations may not go below 1.0 hour while the middle three allow 0.5;
    // every level steps by 5 between 10 and 100.
    void spinBoxesHaveTheirRangesAndDefaults()
    {
        smartcurve dialog;
        const int levels[] = {100, 80, 60, 70, 100};
        const double durations[] = {2.0, 3.0, 2.0, 3.0, 2.0};
        for (int n = 1; n <= 5; ++n) {
            auto *level = Find::child<QSpinBox>(dialog, QStringLiteral("levelSpinBox%1").arg(n));
            QCOMPARE(level->minimum(), 10);
            QCOMPARE(level->maximum(), 100);
            QCOMPARE(level->singleStep(), 5);
            QCOMPARE(level->value(), levels[n - 1]);
            QCOMPARE(level->alignment(), Qt::AlignCenter);
            QCOMPARE(level->styleSheet(), futura14);
            auto *duration = Find::child<QDoubleSpinBox>(dialog, QStringLiteral("durationSpinBox%1").arg(n));
            QCOMPARE(duration->decimals(), 1);
            QCOMPARE(duration->minimum(), (n == 1 || n == 5) ? 1.0 : 0.5);
            QCOMPARE(duration->maximum(), 4.0);
            QCOMPARE(duration->singleStep(), 0.5);
            QCOMPARE(duration->value(), durations[n - 1]);
            QCOMPARE(duration->alignment(), Qt::AlignCenter);
        }
    }

    // stepUp adds 5 to step 3, taking 60 to 65, and stepDown takes 0.5 from step 4, taking 3.0 to
    // 2.5; steps() and the savings follow both edits without any setter.
    void stepsFollowTheSpinBoxes()
    {
        smartcurve dialog;
        QCOMPARE(levelsOf(dialog.steps()), (QList<int>{100, 80, 60, 70, 100}));
        QCOMPARE(durationsOf(dialog.steps()), (QList<double>{2.0, 3.0, 2.0, 3.0, 2.0}));
        Find::child<QSpinBox>(dialog, QStringLiteral("levelSpinBox3"))->stepUp();
        Find::child<QDoubleSpinBox>(dialog, QStringLiteral("durationSpinBox4"))->stepDown();
        QCOMPARE(levelsOf(dialog.steps()), (QList<int>{100, 80, 65, 70, 100}));
        QCOMPARE(durationsOf(dialog.steps()), (QList<double>{2.0, 3.0, 2.0, 2.5, 2.0}));
        // total 1150, saved 60 + 70 + 75 = 205
        QCOMPARE(Find::child<QLabel>(dialog, QStringLiteral("energySaveLabel"))->text(),
                 QStringLiteral("17.83%"));
        // Sections 4 and 5 of the first area are the two points of step 3, from 23:00 to 01:00 the
        // next day, now at 65.
        QCOMPARE(drawn(dialog).first().section(", ", 4, 5), QStringLiteral("23:00 65, +1 01:00 65"));
    }

    // Thirteen ticks over the 24-hour window mark every 2 hours with labels turned upright, and
    // eleven ticks from 0 to 100 mark every 10 percent.
    void chartAxesAreSetUp()
    {
        smartcurve dialog;
        QChart *chart = CurveChartText::chartOf(dialog);
        QCOMPARE(CurveChartText::frame(dialog),
                 QStringLiteral("legend hidden, antialiased, horizontal: bottom, vertical: left"));

        auto *axisX = qobject_cast<QDateTimeAxis *>(chart->axes(Qt::Horizontal).first());
        QVERIFY(axisX);
        QCOMPARE(axisX->tickCount(), 13);
        QCOMPARE(axisX->format(), QStringLiteral("hh:mm"));
        QCOMPARE(axisX->labelsAngle(), -90);
        // The window starts at noon of the day the dialog was built, the day its time edit carries.
        const QDate day = Find::child<QTimeEdit>(dialog, QStringLiteral("timeEdit"))->date();
        QCOMPARE(axisX->min(), QDateTime(day, QTime(12, 0)));
        QCOMPARE(axisX->max(), QDateTime(day.addDays(1), QTime(12, 0)));
        QCOMPARE(axisX->titleText(), QStringLiteral("Operation Time (HH:MM)"));
        QCOMPARE(CurveChartText::fonts(axisX), QStringLiteral("labels Futura 9, title Futura 10"));

        auto *axisY = qobject_cast<QValueAxis *>(chart->axes(Qt::Vertical).first());
        QVERIFY(axisY);
        QCOMPARE(axisY->tickCount(), 11);
        QCOMPARE(axisY->labelFormat(), QStringLiteral("%d"));
        QCOMPARE(axisY->min(), 0.0);
        QCOMPARE(axisY->max(), 100.0);
        QCOMPARE(axisY->titleText(), QStringLiteral("Output Level (%)"));
        QCOMPARE(CurveChartText::fonts(axisY), QStringLiteral("labels Futura 9, title Futura 10"));
    }

    // Savings are the share of full-power energy not used: at 100 the 12 hours give 1200, and the
    // lower levels save 20 times 3, 40 times 2 and 30 times 3, which is 230 in all; 230 over 1200
    // is 19.17%.
    void defaultScheduleFillsOneYellowAreaFromSixToSix()
    {
        smartcurve dialog;
        QCOMPARE(drawn(dialog), defaultSchedule);
        const auto drawnAreas = areas(dialog);
        QCOMPARE(drawnAreas.size(), 1);
        QAreaSeries *area = drawnAreas.first();
        QVERIFY(area);
        QCOMPARE(area->brush().color(), QColor(255, 230, 111));
        QCOMPARE(area->brush().style(), Qt::SolidPattern);
        // The lower series has the same x values at level 0, so the area fills from the curve down
        // to the axis.
        QCOMPARE(area->lowerSeries()->count(), area->upperSeries()->count());
        for (int i = 0; i < area->lowerSeries()->count(); ++i) {
            QCOMPARE(area->lowerSeries()->at(i).x(), area->upperSeries()->at(i).x());
            QCOMPARE(area->lowerSeries()->at(i).y(), 0.0);
        }
        QCOMPARE(area->attachedAxes().size(), 2);
        QCOMPARE(Find::child<QLabel>(dialog, QStringLiteral("energySaveLabel"))->text(),
                 QStringLiteral("19.17%"));
    }

    // Power-on at 11:59 runs the schedule from 11:59 to 23:59, but the window runs from noon to
    // noon. The first minute is therefore drawn as a separate area at the right edge on the next
    // day, from +1 11:59 to +1 12:00, and the rest starts at the left edge at 12:00; both pieces
    // get the same colour.
    void morningPowerOnSplitsAtTheRightEdge()
    {
        smartcurve dialog;
        dialog.setPowerOnTime(11, 59);
        QCOMPARE(drawn(dialog),
                 (QStringList{"+1 11:59 100, +1 12:00 100",
                              "12:00 100, 13:59 100, 13:59 80, 16:59 80, 16:59 60, 18:59 60, 18:59 70, 21:59 70, "
                              "21:59 100, 23:59 100"}));
        auto *axisX = qobject_cast<QDateTimeAxis *>(CurveChartText::chartOf(dialog)->axes(Qt::Horizontal).first());
        QCOMPARE(areas(dialog).at(0)->upperSeries()->points().last().x(), double(axisX->max().toMSecsSinceEpoch()));
        QCOMPARE(areas(dialog).at(1)->upperSeries()->points().first().x(), double(axisX->min().toMSecsSinceEpoch()));
        QCOMPARE(areas(dialog).at(1)->brush().color(), QColor(255, 230, 111));
    }

    // At exactly noon the schedule begins on the left edge, so one area is enough; the tick labels
    // worked out from the axis run every 2 hours from 12:00 round to 12:00.
    void noonStartsAtTheLeftEdgeUnderTheFirstTick()
    {
        smartcurve dialog;
        dialog.setPowerOnTime(12, 0);
        QCOMPARE(areas(dialog).size(), 1);
        auto *axisX = qobject_cast<QDateTimeAxis *>(CurveChartText::chartOf(dialog)->axes(Qt::Horizontal).first());
        QCOMPARE(areas(dialog).first()->upperSeries()->points().first().x(),
                 double(axisX->min().toMSecsSinceEpoch()));
        QCOMPARE(tickLabels(axisX), (QStringList{"12:00", "14:00", "16:00", "18:00", "20:00", "22:00", "00:00",
                                                 "02:00", "04:00", "06:00", "08:00", "10:00", "12:00"}));
    }

    // The hour and minute follow the time edit's value, and setting them shifts the whole curve,
    // here by 30 minutes.
    void powerOnTimeIsReadBackAndRedraws()
    {
        smartcurve dialog;
        QCOMPARE(dialog.powerOnHour(), 18);
        QCOMPARE(dialog.powerOnMinute(), 0);
        dialog.setPowerOnTime(18, 30);
        QCOMPARE(dialog.powerOnHour(), 18);
        QCOMPARE(dialog.powerOnMinute(), 30);
        QCOMPARE(Find::child<QTimeEdit>(dialog, QStringLiteral("timeEdit"))->time(), QTime(18, 30, 0));
        QVERIFY(drawn(dialog).first().startsWith(QStringLiteral("18:30 100, 20:30 100")));
        // Moving the power-on time changes neither the steps nor the savings.
        QCOMPARE(Find::child<QLabel>(dialog, QStringLiteral("energySaveLabel"))->text(),
                 QStringLiteral("19.17%"));
    }

    // Each row gives all five levels; all at 10 save 90 of every 100, the same share whatever the
    // durations are.
    void energySavingsFollowTheLevels_data()
    {
        QTest::addColumn<QList<int>>("levels");
        QTest::addColumn<QString>("expected");
        QTest::newRow("all 100") << QList<int>{100, 100, 100, 100, 100} << "0.00%";
        QTest::newRow("all 10") << QList<int>{10, 10, 10, 10, 10} << "90.00%";
        QTest::newRow("defaults") << QList<int>{100, 80, 60, 70, 100} << "19.17%";
    }

    void energySavingsFollowTheLevels()
    {
        QFETCH(QList<int>, levels);
        QFETCH(QString, expected);
        smartcurve dialog;
        // Setting 50 everywhere first makes each row's levels a change, so the savings must be
        // recomputed.
        dialog.setLevels({50, 50, 50, 50, 50});
        dialog.setLevels(levels);
        QCOMPARE(Find::child<QLabel>(dialog, QStringLiteral("energySaveLabel"))->text(), expected);
        QCOMPARE(levelsOf(dialog.steps()), levels);
    }

    void truncatedDurationShowsInTheSavings()
    {
        smartcurve dialog;
        // 2.3 h at 50 %: total 229 + 300 + 200 + 300 + 200 = 1229, saved 115 + 60 + 80 + 90 = 345.
        dialog.setLevels({50, 80, 60, 70, 100});
        // The one-element list changes only step 1's duration; 345 over 1229 is 28.07% to two
        // decimals.
        dialog.setDurations({2.3});
        QCOMPARE(Find::child<QLabel>(dialog, QStringLiteral("energySaveLabel"))->text(),
                 QStringLiteral("28.07%"));
    }

    // Lists shorter than five change only the leading steps. With 3.0 and 1.5 hours at 40 and 80,
    // the curve runs from 18:00 to 21:00 at 40 and then from 21:00 to 22:30 at 80, all on the
    // first day, which is why the +1 is removed from the expected text.
    void shortListsChangeOnlyTheFirstSteps()
    {
        smartcurve dialog;
        dialog.setDurations({3.0, 1.5});
        QCOMPARE(durationsOf(dialog.steps()), (QList<double>{3.0, 1.5, 2.0, 3.0, 2.0}));
        dialog.setLevels({40});
        QCOMPARE(levelsOf(dialog.steps()), (QList<int>{40, 80, 60, 70, 100}));
        QCOMPARE(Find::child<QSpinBox>(dialog, QStringLiteral("levelSpinBox1"))->value(), 40);
        QVERIFY(drawn(dialog).first().startsWith(QStringLiteral("18:00 40, 21:00 40, 21:00 80, +1 22:30 80")
                                                     .remove(QStringLiteral("+1 "))));
    }

    // Values past the fifth have no step to go to and are dropped.
    void extraValuesBeyondFiveStepsAreIgnored()
    {
        smartcurve dialog;
        dialog.setDurations({1.0, 1.0, 1.0, 1.0, 1.0, 4.0, 4.0});
        dialog.setLevels({10, 20, 30, 40, 50, 60});
        QCOMPARE(durationsOf(dialog.steps()), (QList<double>{1.0, 1.0, 1.0, 1.0, 1.0}));
        QCOMPARE(levelsOf(dialog.steps()), (QList<int>{10, 20, 30, 40, 50}));
    }

    // Clamping follows each spin box's own limits: levels of 150 and 5 become 100 and 10. A
    // duration of 0.2 becomes 1.0 for step 1 but 0.5 for step 2, 9.0 becomes 4.0, 2.26 rounds to
    // one decimal as 2.3, and 0.0 rises to step 5's minimum of 1.0.
    void outOfRangeValuesAreClampedByTheSpinBoxes()
    {
        smartcurve dialog;
        dialog.setLevels({150, 5, 100, 100, 100});
        QCOMPARE(Find::child<QSpinBox>(dialog, QStringLiteral("levelSpinBox1"))->value(), 100);
        QCOMPARE(levelsOf(dialog.steps()), (QList<int>{100, 10, 100, 100, 100}));
        dialog.setDurations({0.2, 0.2, 9.0, 2.26, 0.0});
        QCOMPARE(durationsOf(dialog.steps()), (QList<double>{1.0, 0.5, 4.0, 2.3, 1.0}));
    }

    // The override flag follows the checkbox both ways, but the chart keeps the same series object
    // and points, and the savings stay as they were.
    void outputOverrideChangesNeitherChartNorSavings()
    {
        smartcurve dialog;
        dialog.setLevels({30, 40, 50, 60, 70});
        const QStringList before = drawn(dialog);
        const QString saving = Find::child<QLabel>(dialog, QStringLiteral("energySaveLabel"))->text();
        QAbstractSeries *series = CurveChartText::chartOf(dialog)->series().first();
        QVERIFY(dialog.isOutputOverride());
        dialog.setOutputOverride(false);
        QVERIFY(!dialog.isOutputOverride());
        QVERIFY(!Find::child<QCheckBox>(dialog, QStringLiteral("overrideCheckBox"))->isChecked());
        Find::child<QCheckBox>(dialog, QStringLiteral("overrideCheckBox"))->click();
        QVERIFY(dialog.isOutputOverride());
        QCOMPARE(CurveChartText::chartOf(dialog)->series().first(), series);
        QCOMPARE(drawn(dialog), before);
        QCOMPARE(Find::child<QLabel>(dialog, QStringLiteral("energySaveLabel"))->text(), saving);
    }

    void closingKeysNeverCloseTheDialog_data()
    {
        KeyPresses::addTargetKeyRows({"smartcurve", "levelSpinBox2", "durationSpinBox5", "timeEdit"},
                                     {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter});
    }

    void closingKeysNeverCloseTheDialog()
    {
        QFETCH(QString, target);
        QFETCH(int, key);
        smartcurve dialog;
        // With OK as the default button an unfiltered Return or Enter would press it.
        KeyPresses::clickOnOpenDialog(dialog, target, key);
        QVERIFY(dialog.isVisible());
        // A dialog's result starts as Rejected, so its still being Rejected shows that the key did
        // not accept the dialog.
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }

    // Whether a key is swallowed depends on the key, the event type and the target: only key
    // presses of Escape, Return and Enter addressed to the dialog itself are filtered, while
    // Space, an Escape release and an Escape aimed at a spin box pass on.
    void filterSwallowsExactlyTheClosingKeys()
    {
        smartcurve dialog;
        for (int key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter})
            QVERIFY(KeyPresses::isFiltered(dialog, &dialog, key));
        QVERIFY(!KeyPresses::isFiltered(dialog, &dialog, Qt::Key_Space));
        QVERIFY(!KeyPresses::isFiltered(dialog, &dialog, Qt::Key_Escape, QEvent::KeyRelease));
        auto *spinBox = Find::child<QSpinBox>(dialog, QStringLiteral("levelSpinBox1"));
        QVERIFY(!KeyPresses::isFiltered(dialog, spinBox, Qt::Key_Escape));
    }

    // OK hides the dialog without touching the steps, and showing it again finds the spin boxes
    // still at the values that were set.
    void okHidesTheDialogAndKeepsTheValues()
    {
        smartcurve dialog;
        dialog.setWindowFlags(Qt::SplashScreen);
        dialog.show();
        dialog.setLevels({20, 30, 40, 50, 60});
        QTest::mouseClick(Find::child<QPushButton>(dialog, QStringLiteral("okButton")), Qt::LeftButton);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(levelsOf(dialog.steps()), (QList<int>{20, 30, 40, 50, 60}));
        dialog.show();
        QCOMPARE(Find::child<QSpinBox>(dialog, QStringLiteral("levelSpinBox5"))->value(), 60);
    }
};

QTEST_MAIN(SmartCurveTest)
#include "tst_gui_smartcurve.moc"

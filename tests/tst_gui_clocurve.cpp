// The constant lumen curve dialog: form, axes, the table drawn as one line, and Escape.
#include "app/FontFallback.h"
#include "curves/clocurve.h"
#include "support-gui/CurveChartText.h"
#include "support-gui/Find.h"

#include <QLabel>
#include <QMainWindow>
#include <QtCharts/QCategoryAxis>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>
#include <QTest>

using namespace QtCharts;

namespace {
// Returns an empty list unless the chart has exactly one series, so a stale extra series makes
// every point comparison fail.
QList<QPointF> drawnPoints(clocurve &dialog)
{
    const auto series = CurveChartText::chartOf(dialog)->series();
    if (series.size() != 1)
        return {};
    return qobject_cast<QLineSeries *>(series.first())->points();
}

// The flags the main window gives the dialog: its own, without the help button.
void giveMainWindowFlags(clocurve &dialog)
{
    // A temporary main window, built only to read its default flags. It is destroyed on return.
    QMainWindow window;
    dialog.setWindowFlags(window.windowFlags() & ~Qt::WindowContextHelpButtonHint);
}

// Eight table rows. Each row i is drawn as the point (tableTimes[i], tableLevels[i]).
const QList<double> tableLevels{100, 102, 104, 106, 108, 110, 112, 115};
const QList<double> tableTimes{0, 10, 20, 30, 40, 50, 60, 70};
}

// Each slot builds its own dialog, so no state carries over between tests.
class CloCurveTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Installed before any dialog is built, so the font family checks see the fallback font.
        FontFallback::install();
    }

    void formHasItsSizeTitleAndWidgets()
    {
        clocurve dialog;
        QCOMPARE(dialog.size(), QSize(450, 450));
        QCOMPARE(dialog.minimumSize(), QSize(450, 450));
        QCOMPARE(dialog.maximumSize(), QSize(450, 450));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Constant Lumen Output"));
        QCOMPARE(dialog.styleSheet(), QStringLiteral("background-color: rgb(247, 247, 247);"));
        QCOMPARE(CurveChartText::viewOf(dialog)->geometry(), QRect(10, 40, 431, 401));
        auto *label = Find::child<QLabel>(dialog, QStringLiteral("label"));
        QCOMPARE(label->geometry(), QRect(110, 20, 221, 20));
        QCOMPARE(label->text(), QStringLiteral("Constant Lumen Output"));
        QCOMPARE(label->alignment(), Qt::AlignCenter);
        QCOMPARE(label->styleSheet(), QStringLiteral("font: 17px \"Futura Md BT\";\ncolor: rgb(90, 90, 90);"));
        // Only these two direct child widgets exist, in this order.
        QCOMPARE(Find::childWidgetNames(dialog), (QStringList{"chartView", "label"}));
    }

    void chartAxesAreSetUp()
    {
        clocurve dialog;
        QChart *chart = CurveChartText::chartOf(dialog);
        QCOMPARE(CurveChartText::frame(dialog),
                 QStringLiteral("legend hidden, antialiased, horizontal: bottom, vertical: left"));
        // The horizontal axis is a value axis, and the vertical one is a category axis with
        // hand-placed labels.
        auto *axisX = qobject_cast<QValueAxis *>(chart->axes(Qt::Horizontal).first());
        auto *axisY = qobject_cast<QCategoryAxis *>(chart->axes(Qt::Vertical).first());
        QVERIFY(axisX && axisY);
        // 11 ticks over 0 to 100 puts a labelled tick every 10 thousand hours.
        QCOMPARE(axisX->tickCount(), 11);
        QCOMPARE(axisX->minorTickCount(), 1);
        QCOMPARE(axisX->labelFormat(), QStringLiteral("%d"));
        QCOMPARE(axisX->min(), 0.0);
        QCOMPARE(axisX->max(), 100.0);
        QCOMPARE(axisY->labelsPosition(), QCategoryAxis::AxisLabelsPositionOnValue);
        QCOMPARE(axisY->categoriesLabels(), (QStringList{"50", "60", "80", "100", "120", "140", "150"}));
        QList<qreal> ends;
        for (const QString &label : axisY->categoriesLabels())
            ends << axisY->endValue(label);
        QCOMPARE(ends, (QList<qreal>{50, 60, 80, 100, 120, 140, 150}));
        QCOMPARE(axisY->min(), 50.0);
        QCOMPARE(axisY->max(), 150.0);
        QCOMPARE(axisX->titleText(), QStringLiteral("Operation Time (K Hours)"));
        QCOMPARE(axisY->titleText(), QStringLiteral("Output Level (%)"));
        for (QAbstractAxis *axis : {static_cast<QAbstractAxis *>(axisX), static_cast<QAbstractAxis *>(axisY)})
            QCOMPARE(CurveChartText::fonts(axis), QStringLiteral("labels Futura 9, title Futura 10"));
    }

    // The single series exists before any data is set, so later draws refill it instead of adding
    // one.
    void startsWithAnEmptyLine()
    {
        clocurve dialog;
        QCOMPARE(CurveChartText::chartOf(dialog)->series().size(), 1);
        QVERIFY(drawnPoints(dialog).isEmpty());
    }

    // The rows check that points are never sorted, dropped or clipped. Falling times keep table
    // order, empty cells come in as 0, and values beyond the axes stay in the series.
    void tableIsDrawnAsOneBlueLineInTableOrder_data()
    {
        QTest::addColumn<QList<double>>("levels");
        QTest::addColumn<QList<double>>("times");
        QTest::newRow("rising times") << tableLevels << tableTimes;
        QTest::newRow("times that fall draw a line that doubles back")
            << tableLevels << QList<double>{0, 30, 20, 10, 40, 50, 45, 100};
        QTest::newRow("empty cells drawn at 0") << QList<double>{100, 0, 104, 106, 108, 110, 112, 115}
                                                << QList<double>{0, 10, 20, 30, 0, 50, 60, 70};
        QTest::newRow("outside the visible ranges") << QList<double>{40, 100, 104, 106, 108, 110, 112, 160}
                                                    << QList<double>{-5, 10, 20, 30, 40, 50, 60, 120};
    }

    // setTimes is called last because it is the call that redraws, as levelsAloneDoNotRedraw
    // shows.
    void tableIsDrawnAsOneBlueLineInTableOrder()
    {
        QFETCH(QList<double>, levels);
        QFETCH(QList<double>, times);
        clocurve dialog;
        dialog.setLevels(levels);
        dialog.setTimes(times);
        QList<QPointF> expected;
        for (int i = 0; i < 8; ++i)
            expected << QPointF(times.at(i), levels.at(i));
        QCOMPARE(drawnPoints(dialog), expected);
        auto *line = qobject_cast<QLineSeries *>(CurveChartText::chartOf(dialog)->series().first());
        QCOMPARE(line->type(), QAbstractSeries::SeriesTypeLine);
        // The same blue, #46a3ff, as the dim curve's lines.
        QCOMPARE(line->color(), QColor(70, 163, 255));
        QCOMPARE(line->attachedAxes().size(), 2);
        QVERIFY(!line->pointsVisible());
    }

    // setLevels only stores the levels. The line keeps (0, 100) until setTimes redraws it with the
    // stored 50s.
    void levelsAloneDoNotRedraw()
    {
        clocurve dialog;
        dialog.setLevels(tableLevels);
        dialog.setTimes(tableTimes);
        dialog.setLevels({50, 50, 50, 50, 50, 50, 50, 50});
        QCOMPARE(drawnPoints(dialog).first(), QPointF(0, 100));
        dialog.setTimes(tableTimes);
        QCOMPARE(drawnPoints(dialog).first(), QPointF(0, 50));
    }

    // Redrawing refills the one series. With a two-row table it shrinks to two points instead of
    // keeping the old eight.
    void pressingAgainReplacesTheLine()
    {
        clocurve dialog;
        dialog.setLevels(tableLevels);
        dialog.setTimes(tableTimes);
        const QList<QPointF> first = drawnPoints(dialog);
        dialog.setLevels(tableLevels);
        dialog.setTimes(tableTimes);
        QCOMPARE(CurveChartText::chartOf(dialog)->series().size(), 1);
        QCOMPARE(drawnPoints(dialog), first);
        dialog.setLevels({120, 120});
        dialog.setTimes({5, 95});
        QCOMPARE(CurveChartText::chartOf(dialog)->series().size(), 1);
        QCOMPARE(drawnPoints(dialog), (QList<QPointF>{{5, 120}, {95, 120}}));
    }

    // The line has as many points as the shorter list: 8 levels with 3 times give 3 points, and 1
    // level with 8 times gives 1.
    void rowsMissingTheirTimeOrLevelAreLeftOut()
    {
        clocurve dialog;
        dialog.setLevels(tableLevels);
        dialog.setTimes({0, 10, 20});
        QCOMPARE(drawnPoints(dialog), (QList<QPointF>{{0, 100}, {10, 102}, {20, 104}}));
        dialog.setLevels({100});
        dialog.setTimes(tableTimes);
        QCOMPARE(drawnPoints(dialog), (QList<QPointF>{{0, 100}}));
    }

    void isAFramedWindowThatEscapeCloses()
    {
        clocurve dialog;
        giveMainWindowFlags(dialog);
        QVERIFY(!(dialog.windowFlags() & Qt::WindowContextHelpButtonHint));
        QVERIFY(!(dialog.windowFlags() & Qt::FramelessWindowHint));
        // open() shows the dialog without blocking, so the key clicks below run while it is
        // visible.
        dialog.open();
        QVERIFY(dialog.isVisible());
        // Return leaves the dialog open, while Escape rejects and hides it.
        QTest::keyClick(&dialog, Qt::Key_Return);
        QVERIFY(dialog.isVisible());
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }
};

QTEST_MAIN(CloCurveTest)
#include "tst_gui_clocurve.moc"

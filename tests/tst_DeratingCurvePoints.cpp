// The thermal derating curve: positions 30 - R, points, markers and axis labels.
#include "curvepoints/DeratingCurvePoints.h"

#include <QTest>

class DeratingCurvePointsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row lists the four curve points from position 0 to 30: the left flat at 100 %, the
    // derating start at 100 %, the derating end at the level, and the right edge at the level.
    // With the defaults, start 6.5 kOhm lands at 30 - 6.5 = 23.5 and end 5 kOhm at 30 - 5 = 25.
    void curve_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<double>("start");
        QTest::addColumn<double>("end");
        QTest::addColumn<QList<QPointF>>("expected");

        QTest::newRow("defaults") << 50 << 6.5 << 5.0 << QList<QPointF>{{0, 100}, {23.5, 100}, {25, 50}, {30, 50}};
        QTest::newRow("level 100 is flat") << 100 << 6.5 << 5.0
                                           << QList<QPointF>{{0, 100}, {23.5, 100}, {25, 100}, {30, 100}};
        // With end 6.5 above start 5.0, the end point (23.5) lies left of the start point (25), so
        // the line runs backwards.
        QTest::newRow("end above start doubles back") << 50 << 5.0 << 6.5
                                                      << QList<QPointF>{{0, 100}, {25, 100}, {23.5, 50}, {30, 50}};
        // Start 35 kOhm maps to 30 - 35 = -5, left of the axis, and end 0 kOhm maps to 30, so the
        // end marker coincides with the last point.
        QTest::newRow("above 30 kOhm lies left of the axis") << 10 << 35.0 << 0.0
                                                             << QList<QPointF>{{0, 100}, {-5, 100}, {30, 10}, {30, 10}};
    }

    void curve()
    {
        QFETCH(int, level);
        QFETCH(double, start);
        QFETCH(double, end);
        QFETCH(QList<QPointF>, expected);
        QCOMPARE(DeratingCurvePoints::curve(level, start, end), expected);
        // The markers must equal the curve's second and third points, so a marker drawn from
        // either call sits on the line.
        QCOMPARE(DeratingCurvePoints::startMarker(start), expected.at(1));
        QCOMPARE(DeratingCurvePoints::endMarker(level, end), expected.at(2));
    }

    void positionIsThirtyMinusResistance_data()
    {
        QTest::addColumn<double>("kiloOhm");
        QTest::addColumn<double>("position");
        QTest::newRow("30 kOhm at the left edge") << 30.0 << 0.0;
        QTest::newRow("0 kOhm at the right edge") << 0.0 << 30.0;
        QTest::newRow("6.5 kOhm") << 6.5 << 23.5;
        QTest::newRow("99.99 kOhm") << 99.99 << -69.99;
    }

    void positionIsThirtyMinusResistance()
    {
        QFETCH(double, kiloOhm);
        QFETCH(double, position);
        QCOMPARE(DeratingCurvePoints::position(kiloOhm), position);
    }

    // The label at position p is the resistance 30 - p, so the axis counts down from "30" at the
    // left to "0" at the right.
    void axisLabelsShowTheResistance()
    {
        QStringList labels;
        for (int position = 0; position <= 30; position += 5)
            labels << DeratingCurvePoints::axisLabel(position);
        QCOMPARE(labels, (QStringList{"30", "25", "20", "15", "10", "5", "0"}));
    }
};

QTEST_GUILESS_MAIN(DeratingCurvePointsTest)
#include "tst_DeratingCurvePoints.moc"

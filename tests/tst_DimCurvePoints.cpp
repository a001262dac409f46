// The 0~10V dim curve's lines and markers for both modes.
#include "curvepoints/DimCurvePoints.h"

#include <QTest>

using Lines = QList<QList<QPointF>>;

class DimCurvePointsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Mode 0 gives a main line with a vertical step at the end voltage from 0 up to the level, and
    // a second line that rises at 0.5 V and runs flat to the end voltage. Any other mode gives one
    // line that is flat at the level from 0 V. In both modes the ramp runs from (end, level) to
    // (start, 100) and stays at 100 up to 10 V.
    void lines_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("level");
        QTest::addColumn<double>("start");
        QTest::addColumn<double>("end");
        QTest::addColumn<Lines>("expected");

        QTest::newRow("dim to off: step at the end voltage and a second line at 0.5 V")
            << 0 << 10 << 8.5 << 1.2
            << Lines{{{1.2, 0}, {1.2, 10}, {8.5, 100}, {10, 100}}, {{0.5, 0}, {0.5, 10}, {1.2, 10}}};
        QTest::newRow("min dim: one line flat from 0 V")
            << 1 << 10 << 8.5 << 1.2 << Lines{{{0, 10}, {1.2, 10}, {8.5, 100}, {10, 100}}};
        // Mode 7 gives the same shape as mode 1, so only 0 selects dim to off.
        QTest::newRow("any nonzero mode is min dim")
            << 7 << 40 << 6.0 << 2.0 << Lines{{{0, 40}, {2.0, 40}, {6.0, 100}, {10, 100}}};
        QTest::newRow("dim to off at 90 %")
            << 0 << 90 << 9.2 << 0.7
            << Lines{{{0.7, 0}, {0.7, 90}, {9.2, 100}, {10, 100}}, {{0.5, 0}, {0.5, 90}, {0.7, 90}}};
    }

    void lines()
    {
        QFETCH(int, mode);
        QFETCH(int, level);
        QFETCH(double, start);
        QFETCH(double, end);
        QFETCH(Lines, expected);
        QCOMPARE(DimCurvePoints::lines(mode, level, start, end), expected);
    }

    // endMarker(level, end) must give the second point and startMarker(start) the third point of a
    // min-dim line, here (1.5, 30) and (7.5, 100).
    void markersSitWhereTheRampMeetsTheFlats()
    {
        QCOMPARE(DimCurvePoints::endMarker(30, 1.5), QPointF(1.5, 30));
        QCOMPARE(DimCurvePoints::startMarker(7.5), QPointF(7.5, 100));
        const auto curve = DimCurvePoints::lines(1, 30, 7.5, 1.5).first();
        QCOMPARE(curve.at(1), DimCurvePoints::endMarker(30, 1.5));
        QCOMPARE(curve.at(2), DimCurvePoints::startMarker(7.5));
    }
};

QTEST_GUILESS_MAIN(DimCurvePointsTest)
#include "tst_DimCurvePoints.moc"

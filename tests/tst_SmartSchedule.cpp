// The smart dim schedule laid out over the noon-to-noon chart window: points, splits, segments.
#include "curvepoints/SmartSchedule.h"
#include "support-gui/SmartDimSteps.h"

#include <QTest>

namespace {
// Every power-on time below is put on this day, and describe() counts days from it. The chart
// window for this day runs from its noon to the next day's noon.
const QDate day(2026, 3, 10);
// Five steps, paired by index with defaultDurations; the test rows read the durations as hours.
const QList<int> defaultLevels{100, 80, 60, 70, 100};
// These sum to 12 hours, so a start at 18:00 ends at 06:00 the next morning, still inside the
// window.
const QList<double> defaultDurations{2.0, 3.0, 2.0, 3.0, 2.0};

// "<days after the construction day> <hh:mm:ss> <level> s<segment>", readable when a row fails.
QStringList describe(const QList<SmartSchedule::Point> &points)
{
    QStringList lines;
    for (const SmartSchedule::Point &point : points) {
        // daysTo gives 0 for a point on the window's first day and 1 for a point past midnight.
        lines << QStringLiteral("%1 %2 %3 s%4")
                     .arg(day.daysTo(point.time.date()))
                     .arg(point.time.time().toString(QStringLiteral("hh:mm:ss")))
                     .arg(point.level)
                     .arg(point.segment);
    }
    return lines;
}
}

class SmartScheduleTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void windowRunsFromNoonToNoon()
    {
        const QDateTime start = SmartSchedule::windowStart(day);
        QCOMPARE(start, QDateTime(day, QTime(12, 0)));
        // The end is exactly one day after the start, not computed from the power-on time.
        QCOMPARE(SmartSchedule::windowEnd(start), QDateTime(day.addDays(1), QTime(12, 0)));
    }

    void points_data()
    {
        QTest::addColumn<QTime>("powerOn");
        QTest::addColumn<QList<int>>("levels");
        QTest::addColumn<QList<double>>("durations");
        QTest::addColumn<QStringList>("expected");

        // Each step gives two points at one level, its start and its end. A change of level
        // therefore shows as two points at the same time.
        QTest::newRow("18:00 stays on one segment up to 06:00")
            << QTime(18, 0) << defaultLevels << defaultDurations
            << QStringList{"0 18:00:00 100 s0", "0 20:00:00 100 s0", "0 20:00:00 80 s0", "0 23:00:00 80 s0",
                           "0 23:00:00 60 s0", "1 01:00:00 60 s0", "1 01:00:00 70 s0", "1 04:00:00 70 s0",
                           "1 04:00:00 100 s0", "1 06:00:00 100 s0"};
        // 11:59 lies before the 12:00 window start, so the run is placed on the next day. The
        // first 2-hour step meets the window end after one minute. The remaining 1 h 59 min
        // continues as segment 1 from the left edge, up to 13:59. The last step ends at 23:59,
        // which is 11:59 plus 12 hours.
        QTest::newRow("11:59 moves to the second day and splits the first step")
            << QTime(11, 59) << defaultLevels << defaultDurations
            << QStringList{"1 11:59:00 100 s0", "1 12:00:00 100 s0", "0 12:00:00 100 s1", "0 13:59:00 100 s1",
                           "0 13:59:00 80 s1", "0 16:59:00 80 s1", "0 16:59:00 60 s1", "0 18:59:00 60 s1",
                           "0 18:59:00 70 s1", "0 21:59:00 70 s1", "0 21:59:00 100 s1", "0 23:59:00 100 s1"};
        // A power-on exactly at the window start is not moved, so the start is inclusive.
        QTest::newRow("12:00 starts at the left edge")
            << QTime(12, 0) << defaultLevels << defaultDurations
            << QStringList{"0 12:00:00 100 s0", "0 14:00:00 100 s0", "0 14:00:00 80 s0", "0 17:00:00 80 s0",
                           "0 17:00:00 60 s0", "0 19:00:00 60 s0", "0 19:00:00 70 s0", "0 22:00:00 70 s0",
                           "0 22:00:00 100 s0", "1 00:00:00 100 s0"};
        // Trace: 06:00 is moved to day 1. 06:00+2h gives 08:00 and +3h gives 11:00. The third step
        // would end at 13:00, so 1 hour falls in segment 0 and the other hour in segment 1, from
        // 12:00 to 13:00 on day 0.
        QTest::newRow("06:00 splits the third step at noon")
            << QTime(6, 0) << QList<int>{10, 20, 30, 40, 50} << defaultDurations
            << QStringList{"1 06:00:00 10 s0", "1 08:00:00 10 s0", "1 08:00:00 20 s0", "1 11:00:00 20 s0",
                           "1 11:00:00 30 s0", "1 12:00:00 30 s0", "0 12:00:00 30 s1", "0 13:00:00 30 s1",
                           "0 13:00:00 40 s1", "0 16:00:00 40 s1", "0 16:00:00 50 s1", "0 18:00:00 50 s1"};
        // 10:00+2h lands on noon, so the first step stays whole. The second step starts on the
        // edge and leaves a zero-length pair in segment 0. It then runs its full hour in segment
        // 1.
        QTest::newRow("a step ending exactly at noon is not split")
            << QTime(10, 0) << QList<int>{50, 60} << QList<double>{2.0, 1.0}
            << QStringList{"1 10:00:00 50 s0", "1 12:00:00 50 s0", "1 12:00:00 60 s0", "1 12:00:00 60 s0",
                           "0 12:00:00 60 s1", "0 13:00:00 60 s1"};
        // 2.9999999 h is 10799.99964 s. Dropping the fraction gives 10799 s, which is 2:59:59, so
        // the step ends at 20:59:59 rather than 21:00:00.
        QTest::newRow("seconds are truncated, not rounded")
            << QTime(18, 0) << QList<int>{50} << QList<double>{2.9999999}
            << QStringList{"0 18:00:00 50 s0", "0 20:59:59 50 s0"};
        QTest::newRow("no steps, no points") << QTime(18, 0) << QList<int>{} << QList<double>{} << QStringList{};
    }

    void points()
    {
        QFETCH(QTime, powerOn);
        QFETCH(QList<int>, levels);
        QFETCH(QList<double>, durations);
        QFETCH(QStringList, expected);
        const auto points = SmartSchedule::points(SmartDimSteps::of(levels, durations), QDateTime(day, powerOn),
                                                  SmartSchedule::windowStart(day));
        // Comparing the described rows shows readable times when a row fails.
        QCOMPARE(describe(points), expected);
    }

    void segmentsGroupPointsAsEpochMillisecondsAndLevels()
    {
        const QDateTime start = SmartSchedule::windowStart(day);
        const auto points = SmartSchedule::points(SmartDimSteps::of(defaultLevels, defaultDurations),
                                                  QDateTime(day, QTime(11, 59)), start);
        // Each segment becomes a list of QPointF, with milliseconds since the epoch as x and the
        // level as y.
        const auto segments = SmartSchedule::segments(points);
        // These are the same 12 points as the 11:59 row: 2 in segment 0 and 10 in segment 1.
        QCOMPARE(segments.size(), 2);
        QCOMPARE(segments.at(0).size(), 2);
        QCOMPARE(segments.at(1).size(), 10);
        const qint64 end = SmartSchedule::windowEnd(start).toMSecsSinceEpoch();
        // Segment 0 ends at the right edge and segment 1 starts at the left edge, both at level
        // 100.
        QCOMPARE(segments.at(0).last(), QPointF(end, 100));
        QCOMPARE(segments.at(1).first(), QPointF(start.toMSecsSinceEpoch(), 100));
        QCOMPARE(segments.at(1).last(), QPointF(QDateTime(day, QTime(23, 59)).toMSecsSinceEpoch(), 100));
    }

    void segmentsOfNothingIsEmpty()
    {
        QVERIFY(SmartSchedule::segments({}).isEmpty());
    }
};

QTEST_GUILESS_MAIN(SmartScheduleTest)
#include "tst_SmartSchedule.moc"

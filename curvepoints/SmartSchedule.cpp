/*
 * Places smart dim steps on a chart window that runs from noon to noon. points walks the steps
 * from power-on, giving each step a start point and an end point and raising the segment number
 * when a step runs past the right edge. segments then splits that flat list into one point list
 * per segment, one per chart series. The right edge is always derived from the given left edge
 * through windowEnd.
 */
#include "curvepoints/SmartSchedule.h"

#include <QTime>

QDateTime SmartSchedule::windowStart(const QDate &day)
{
    return QDateTime(day, QTime::fromString(QStringLiteral("12:00"), QStringLiteral("hh:mm")));
}

QDateTime SmartSchedule::windowEnd(const QDateTime &windowStart)
{
    return windowStart.addDays(1);
}

QList<SmartSchedule::Point> SmartSchedule::points(const QList<SmartDimStep> &steps, const QDateTime &powerOn,
                                                  const QDateTime &windowStart)
{
    const QDateTime windowEnd = SmartSchedule::windowEnd(windowStart);
    QDateTime t = powerOn;
    // Hours 0 to 11 move one day forward: a power-on at 06:00 on day D becomes 06:00 on day D+1.
    if (t.time().hour() <= 11)
        t = t.addDays(1);

    QList<Point> result;
    int segment = 0;
    for (const SmartDimStep &step : steps) {
        const double level = step.level;
        const QDateTime stepEnd = t.addSecs(static_cast<qint64>(step.duration * 3600.0));
        result.append(Point{t, level, segment});
        // With a window from 12:00 D to 12:00 D+1, a 4-hour step starting at 10:00 D+1 yields
        // (10:00 D+1, seg 0), (12:00 D+1, seg 0), (12:00 D, seg 1) and (14:00 D, seg 1).
        if (stepEnd > windowEnd) {
            result.append(Point{windowEnd, level, segment});
            ++segment;
            result.append(Point{windowStart, level, segment});
            t = stepEnd.addDays(-1);
        } else {
            t = stepEnd;
        }
        result.append(Point{t, level, segment});
    }
    return result;
}

QList<QList<QPointF>> SmartSchedule::segments(const QList<Point> &points)
{
    QList<QList<QPointF>> result;
    for (const Point &point : points) {
        // Grows the list until the point's segment index has a slot; a skipped index is left as an
        // empty list.
        while (result.size() <= point.segment)
            result.append(QList<QPointF>());
        result[point.segment].append(QPointF(point.time.toMSecsSinceEpoch(), point.level));
    }
    return result;
}

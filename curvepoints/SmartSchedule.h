// The smart dim schedule laid out over the 24-hour chart window, from noon to noon.
#pragma once

#include "curvepoints/SmartDimStep.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QPointF>

class SmartSchedule
{
public:
    struct Point
    {
        QDateTime time;
        double level = 0.0;
        int segment = 0;
    };

    // 12:00 of the given day: the left edge of the chart.
    static QDateTime windowStart(const QDate &day);
    // One day after the window start: the right edge of the chart.
    static QDateTime windowEnd(const QDateTime &windowStart);

    // Each step as two points, its start and its end, in step order. Power-on times up
    // to 11:59 are moved to the next day, so mornings fall in the window's second half.
    // A step that crosses the window end is split: its first part ends at the right edge
    // (segment 0), its rest and all later steps continue from the left edge (segment 1).
    static QList<Point> points(const QList<SmartDimStep> &steps, const QDateTime &powerOn,
                               const QDateTime &windowStart);

    // The points grouped by segment, each as (milliseconds since the epoch, level).
    static QList<QList<QPointF>> segments(const QList<Point> &points);
};

// The points of the constant lumen curve: output level (%) against operating time (thousands of hours).
#pragma once

#include <QList>
#include <QPointF>

class CloCurvePoints
{
public:
    // One point per table row, (time, level) in row order. A point needs both its level and its
    // time: rows beyond the shorter list are left out.
    static QList<QPointF> line(const QList<double> &times, const QList<double> &levels);
};

/*
 * Pairs operating times with output levels row by row; qMin keeps both indexes in range.
 */
#include "curvepoints/CloCurvePoints.h"

QList<QPointF> CloCurvePoints::line(const QList<double> &times, const QList<double> &levels)
{
    const int rows = qMin(levels.size(), times.size());
    QList<QPointF> points;
    for (int i = 0; i < rows; ++i)
        points.append(QPointF(times.at(i), levels.at(i)));
    return points;
}

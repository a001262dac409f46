/*
 * Maps NTC resistance onto a reversed horizontal axis so that lower resistance plots further
 * right: 10 kOhm sits at 30 - 10 = 20. curve reuses startMarker and endMarker for its middle
 * points, so the drawn markers lie on the line.
 */
#include "curvepoints/DeratingCurvePoints.h"

#include <QCoreApplication>

double DeratingCurvePoints::position(double kiloOhm)
{
    return axisLength - kiloOhm;
}

QString DeratingCurvePoints::axisLabel(int position)
{
    // Turns the position back into kOhm: position 5 gives "25".
    return QCoreApplication::translate("DeratingCurvePoints", "%1").arg(axisLength - position);
}

QList<QPointF> DeratingCurvePoints::curve(int minLevel, double deratingStart, double deratingEnd)
{
    const double level = minLevel;
    return {QPointF(0, 100), startMarker(deratingStart), endMarker(minLevel, deratingEnd),
            QPointF(axisLength, level)};
}

QPointF DeratingCurvePoints::startMarker(double deratingStart)
{
    return QPointF(position(deratingStart), 100);
}

QPointF DeratingCurvePoints::endMarker(int minLevel, double deratingEnd)
{
    return QPointF(position(deratingEnd), minLevel);
}

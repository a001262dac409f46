/*
 * Builds the dimming curve's line series; lines reuses endMarker and startMarker for the ramp's
 * ends, so the markers sit on the line.
 */
#include "curvepoints/DimCurvePoints.h"

QList<QList<QPointF>> DimCurvePoints::lines(int minDimMode, int minDimLevel, double startVoltage, double endVoltage)
{
    const double level = minDimLevel;
    // Only mode 0 counts as dim to off; any other value draws the single minimum-level line.
    const bool dimToOff = minDimMode == 0;
    // With an end voltage of 1.0 V and level 10, dim to off starts at (1.0, 0), a vertical step up
    // to (1.0, 10).
    const QPointF first = dimToOff ? QPointF(endVoltage, 0) : QPointF(0, level);
    QList<QList<QPointF>> result{
        {first, endMarker(minDimLevel, endVoltage), startMarker(startVoltage), QPointF(10, 100)}};
    if (dimToOff)
        result.append(QList<QPointF>{QPointF(0.5, 0), QPointF(0.5, level), QPointF(endVoltage, level)});
    return result;
}

QPointF DimCurvePoints::endMarker(int minDimLevel, double endVoltage)
{
    return QPointF(endVoltage, minDimLevel);
}

QPointF DimCurvePoints::startMarker(double startVoltage)
{
    return QPointF(startVoltage, 100);
}

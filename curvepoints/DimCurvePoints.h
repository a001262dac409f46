// The points of the 0~10V dimming curve: output level (%) against dim input voltage (V).
#pragma once

#include <QList>
#include <QPointF>

class DimCurvePoints
{
public:
    // The line series in drawing order. Mode 1 ("Min. Dim"): one line, flat at the minimum
    // level from 0 V to the end voltage, a ramp up to 100 % at the start voltage, flat to 10 V.
    // Mode 0 ("Dim to Off"): the same line starting with a vertical step at the end voltage,
    // and a second line rising at 0.5 V and running at the minimum level to the end voltage.
    static QList<QList<QPointF>> lines(int minDimMode, int minDimLevel, double startVoltage, double endVoltage);

    // Where the curve reaches the minimum level (drawn orange).
    static QPointF endMarker(int minDimLevel, double endVoltage);

    // Where the curve reaches full output (drawn yellow).
    static QPointF startMarker(double startVoltage);
};

// The points of the thermal derating curve: output level (%) against NTC resistance (kOhm).
#pragma once

#include <QList>
#include <QPointF>
#include <QString>

class DeratingCurvePoints
{
public:
    // The horizontal axis runs from position 0 (30 kOhm, left) to this position (0 kOhm, right).
    static constexpr int axisLength = 30;

    // Horizontal position of a resistance: 30 - kiloOhm.
    static double position(double kiloOhm);

    // The axis label at a position: the resistance it stands for, as a whole number.
    static QString axisLabel(int position);

    // Full output from 30 kOhm down to the start, a ramp to the minimum level at the end,
    // the minimum level from there down to 0 kOhm.
    static QList<QPointF> curve(int minLevel, double deratingStart, double deratingEnd);

    // Where derating starts, at 100 % (drawn orange).
    static QPointF startMarker(double deratingStart);

    // Where derating ends, at the minimum level (drawn yellow).
    static QPointF endMarker(int minLevel, double deratingEnd);
};

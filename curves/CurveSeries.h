// Adds the blue curve lines and the round markers the curve dialogs draw on their charts.
#pragma once

#include "curves/ChartClasses.h"

#include <QColor>
#include <QList>
#include <QPointF>

class CurveSeries
{
public:
    // A line through the points in their order, owned by the chart, attached to both axes.
    static QtCharts::QLineSeries *addLine(QtCharts::QChart *chart, const QList<QPointF> &points,
                                          QtCharts::QAbstractAxis *axisX, QtCharts::QAbstractAxis *axisY);

    // One 8-pixel marker of the given colour, owned by the chart, attached to both axes.
    static QtCharts::QScatterSeries *addMarker(QtCharts::QChart *chart, const QPointF &point, const QColor &color,
                                               QtCharts::QAbstractAxis *axisX, QtCharts::QAbstractAxis *axisY);

    static const QColor lineColor;
    // The markers at the two ends of a curve's slope: orange at the left one, yellow at the right one.
    static const QColor markerOrange;
    static const QColor markerYellow;
};

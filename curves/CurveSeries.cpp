/*
 * Adds series to a chart that already holds its axes. addLine draws a point list in lineColor, and
 * addMarker draws a single 8-pixel dot in the given color. Each series is created with the chart
 * as its parent and added to it before the axes are attached, since attachAxis needs both the
 * series and the axes to be in the chart.
 */
#include "curves/CurveSeries.h"

#include <QtCharts/QAbstractAxis>
#include <QtCharts/QChart>
#include <QtCharts/QLineSeries>
#include <QtCharts/QScatterSeries>

using namespace QtCharts;

const QColor CurveSeries::lineColor(70, 163, 255);
const QColor CurveSeries::markerOrange(234, 117, 0);
const QColor CurveSeries::markerYellow(255, 225, 83);

QLineSeries *CurveSeries::addLine(QChart *chart, const QList<QPointF> &points, QAbstractAxis *axisX,
                                  QAbstractAxis *axisY)
{
    auto *line = new QLineSeries(chart);
    line->append(points);
    chart->addSeries(line);
    // The color is set after addSeries, because adding a series applies the chart theme's colors
    // to it.
    line->setColor(lineColor);
    line->attachAxis(axisX);
    line->attachAxis(axisY);
    return line;
}

QScatterSeries *CurveSeries::addMarker(QChart *chart, const QPointF &point, const QColor &color,
                                       QAbstractAxis *axisX, QAbstractAxis *axisY)
{
    auto *marker = new QScatterSeries(chart);
    marker->append(point);
    chart->addSeries(marker);
    marker->setMarkerSize(8);
    // The color set after addSeries, for the same reason as in addLine.
    marker->setColor(color);
    marker->attachAxis(axisX);
    marker->attachAxis(axisY);
    return marker;
}

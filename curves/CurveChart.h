// The chart frame the curve dialogs share: Futura axis labels and titles, no legend, an antialiased view.
#pragma once

#include "curves/ChartClasses.h"

class QString;

class CurveChart
{
public:
    // A new chart with axisX at the bottom and axisY at the left, both labelled in 9-point Futura;
    // the chart owns the axes.
    static QtCharts::QChart *create(QtCharts::QAbstractAxis *axisX, QtCharts::QAbstractAxis *axisY);

    // Titles both axes in 10-point Futura.
    static void setTitles(QtCharts::QAbstractAxis *axisX, const QString &titleX, QtCharts::QAbstractAxis *axisY,
                          const QString &titleY);

    // Hides the legend and hands the chart to the view, which draws it antialiased.
    static void showIn(QtCharts::QChartView *view, QtCharts::QChart *chart);
};

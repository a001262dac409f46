// Reads the chart of a curve dialog (its QChartView "chartView") as text a test can compare.
#pragma once

#include "curves/ChartClasses.h"

#include <QString>
#include <QStringList>

class QWidget;

class CurveChartText
{
public:
    static QtCharts::QChartView *viewOf(const QWidget &dialog);
    static QtCharts::QChart *chartOf(const QWidget &dialog);

    // Each line and marker series as "<kind> <colour> [size] (x,y) (x,y) ...", in the chart's order.
    static QStringList series(const QWidget &dialog);

    // What the curve dialogs share around their curves, as "legend hidden|shown, antialiased|not antialiased,
    // horizontal: <alignment of each horizontal axis>, vertical: <alignment of each vertical axis>"
    // with the alignments "bottom", "top", "left" or "right".
    static QString frame(const QWidget &dialog);

    // The axis' label and title fonts as "labels <family> <points>, title <family> <points>".
    static QString fonts(const QtCharts::QAbstractAxis *axis);
};

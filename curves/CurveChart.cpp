/*
 * Sets up the chart frame the curve dialogs share. create builds the chart and adds both axes with
 * label fonts; setTitles touches only the axes, so it can follow at any point; showIn comes last
 * and hands the chart to a view.
 */
#include "curves/CurveChart.h"

#include <QFont>
#include <QtCharts/QAbstractAxis>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>

using namespace QtCharts;

namespace {
const char fontFamily[] = "Futura";
constexpr int labelPoints = 9;
constexpr int titlePoints = 10;
}

QChart *CurveChart::create(QAbstractAxis *axisX, QAbstractAxis *axisY)
{
    // Created without a parent; QChartView::setChart in showIn takes ownership of it.
    auto *chart = new QChart();
    // If the named family is not installed, Qt's font matching substitutes another one.
    const QFont labelFont(QString::fromLatin1(fontFamily), labelPoints);
    axisX->setLabelsFont(labelFont);
    chart->addAxis(axisX, Qt::AlignBottom);
    axisY->setLabelsFont(labelFont);
    chart->addAxis(axisY, Qt::AlignLeft);
    return chart;
}

void CurveChart::setTitles(QAbstractAxis *axisX, const QString &titleX, QAbstractAxis *axisY, const QString &titleY)
{
    const QFont titleFont(QString::fromLatin1(fontFamily), titlePoints);
    axisX->setTitleText(titleX);
    axisX->setTitleFont(titleFont);
    axisY->setTitleText(titleY);
    axisY->setTitleFont(titleFont);
}

void CurveChart::showIn(QChartView *view, QChart *chart)
{
    chart->legend()->hide();
    view->setChart(chart);
    view->setRenderHint(QPainter::Antialiasing);
}

/*
 * Shows the constant lumen table as one line of output level against operating hours. setLevels
 * only stores the levels while setTimes stores the times and redraws, so the levels must be set
 * first or the line is drawn from the old ones.
 */
#include "curves/clocurve.h"

#include "dialogs/FormFontWeight.h"
#include "curvepoints/CloCurvePoints.h"
#include "curves/CurveChart.h"
#include "curves/CurveSeries.h"
#include "ui_clocurve.h"

#include <QtCharts/QCategoryAxis>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QValueAxis>

using namespace QtCharts;

clocurve::clocurve(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::clocurve)
{
    ui->setupUi(this);
    FormFontWeight::fixUp(this);
    initChart();
}

clocurve::~clocurve()
{
    delete ui;
}

void clocurve::setLevels(const QList<double> &levels)
{
    levelList = levels;
}

void clocurve::setTimes(const QList<double> &times)
{
    timeList = times;
    updateChart();
}

void clocurve::initChart()
{
    axisX = new QValueAxis;
    axisX->setTickCount(11);
    axisX->setMinorTickCount(1);
    axisX->setLabelFormat(QStringLiteral("%d"));

    axisY = new QCategoryAxis;
    axisY->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    // Labels appear only at these seven percentages, placed on their values rather than between
    // them.
    for (int level : {50, 60, 80, 100, 120, 140, 150})
        axisY->append(QString::number(level), level);

    chart = CurveChart::create(axisX, axisY);
    // The first draw needs chart, so it comes after create; the fixed ranges are set after it.
    updateChart();
    axisX->setRange(0, 100);
    axisY->setRange(50, 150);
    CurveChart::setTitles(axisX, tr("Operation Time (K Hours)"), axisY, tr("Output Level (%)"));
    CurveChart::showIn(ui->chartView, chart);
}

void clocurve::updateChart()
{
    // Each redraw starts from an empty chart, so repeated setTimes calls never stack lines.
    chart->removeAllSeries();
    CurveSeries::addLine(chart, CloCurvePoints::line(timeList, levelList), axisX, axisY);
}

#include "curves/clocurve.h"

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
    chart = new QChart();
    const QFont labelFont(QStringLiteral("Futura"), 9);
    const QFont titleFont(QStringLiteral("Futura"), 10);

    axisX = new QValueAxis;
    axisX->setTickCount(11);
    axisX->setMinorTickCount(1);
    axisX->setLabelFormat(QStringLiteral("%d"));
    axisX->setLabelsFont(labelFont);
    chart->addAxis(axisX, Qt::AlignBottom);

    axisY = new QCategoryAxis;
    axisY->setLabelsFont(labelFont);
    axisY->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    for (int level : {50, 60, 80, 100, 120, 140, 150})
        axisY->append(QString::number(level), level);
    chart->addAxis(axisY, Qt::AlignLeft);

    updateChart();
    axisX->setRange(0, 100);
    axisY->setRange(50, 150);
    chart->legend()->hide();
    axisX->setTitleText(tr("Operation Time (K Hours)"));
    axisX->setTitleFont(titleFont);
    axisY->setTitleText(tr("Output Level (%)"));
    axisY->setTitleFont(titleFont);

    ui->chartView->setChart(chart);
    ui->chartView->setRenderHint(QPainter::Antialiasing);
}

void clocurve::updateChart()
{
    chart->removeAllSeries();
    // A point needs both its level and its time: rows beyond the shorter list are left out.
    const int rows = qMin(levelList.size(), timeList.size());
    QList<QPointF> points;
    for (int i = 0; i < rows; ++i)
        points.append(QPointF(timeList.at(i), levelList.at(i)));
    CurveSeries::addLine(chart, points, axisX, axisY);
}

#include "curves/mtpcurve.h"

#include "curves/CurveSeries.h"
#include "curves/DeratingCurvePoints.h"
#include "ui_mtpcurve.h"

#include <QKeyEvent>
#include <QtCharts/QCategoryAxis>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QValueAxis>

using namespace QtCharts;

namespace {
// The left marker is orange, the right one yellow.
const QColor orange(234, 117, 0);
const QColor yellow(255, 225, 83);
}

mtpcurve::mtpcurve(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::mtpcurve)
{
    ui->setupUi(this);
    installEventFilter(this);
    initConnections();
    updateSettings();
    initChart();
}

mtpcurve::~mtpcurve()
{
    delete ui;
}

void mtpcurve::setSettings(const MTPSettings &settings)
{
    ui->MTPStartDoubleSpinBox->setValue(settings.deratingStart);
    ui->MTPEndDoubleSpinBox->setValue(settings.deratingEnd);
    ui->MTPMinLevelSpinBox->setValue(settings.minLevel);
    updateSettings();
    updateChart();
}

mtpcurve::MTPSettings mtpcurve::settings() const
{
    return current;
}

bool mtpcurve::eventFilter(QObject *watched, QEvent *event)
{
    if (qobject_cast<QDialog *>(watched) && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter)
            return true;
    }
    return QObject::eventFilter(watched, event);
}

void mtpcurve::groupBoxValueChanged()
{
    updateSettings();
    updateChart();
}

void mtpcurve::okBtnClicked()
{
    emit hideDialog(current);
    hide();
}

void mtpcurve::initConnections()
{
    connect(ui->MTPMinLevelSpinBox, SIGNAL(valueChanged(int)), this, SLOT(groupBoxValueChanged()));
    connect(ui->MTPStartDoubleSpinBox, SIGNAL(valueChanged(double)), this, SLOT(groupBoxValueChanged()));
    connect(ui->MTPEndDoubleSpinBox, SIGNAL(valueChanged(double)), this, SLOT(groupBoxValueChanged()));
    connect(ui->okButton, SIGNAL(clicked()), this, SLOT(okBtnClicked()));
}

void mtpcurve::initChart()
{
    chart = new QChart();
    const QFont labelFont(QStringLiteral("Futura"), 9);
    const QFont titleFont(QStringLiteral("Futura"), 10);

    axisX = new QCategoryAxis;
    axisX->setLabelsFont(labelFont);
    axisX->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    for (int position = 0; position <= DeratingCurvePoints::axisLength; position += 5)
        axisX->append(DeratingCurvePoints::axisLabel(position), position);
    chart->addAxis(axisX, Qt::AlignBottom);

    axisY = new QValueAxis;
    axisY->setTickCount(7);
    axisY->setMinorTickCount(1);
    axisY->setLabelFormat(QStringLiteral("%d"));
    axisY->setLabelsFont(labelFont);
    chart->addAxis(axisY, Qt::AlignLeft);

    updateChart();
    axisX->setRange(0, DeratingCurvePoints::axisLength);
    axisY->setRange(0, 120);
    chart->legend()->hide();
    axisX->setTitleText(tr("NTC (K Ohm)"));
    axisX->setTitleFont(titleFont);
    axisY->setTitleText(tr("Dim Level (%)"));
    axisY->setTitleFont(titleFont);

    ui->chartView->setChart(chart);
    ui->chartView->setRenderHint(QPainter::Antialiasing);
}

void mtpcurve::updateSettings()
{
    current.deratingStart = ui->MTPStartDoubleSpinBox->value();
    current.deratingEnd = ui->MTPEndDoubleSpinBox->value();
    current.minLevel = ui->MTPMinLevelSpinBox->value();
}

void mtpcurve::updateChart()
{
    chart->removeAllSeries();
    CurveSeries::addLine(chart, DeratingCurvePoints::curve(current.minLevel, current.deratingStart, current.deratingEnd),
                         axisX, axisY);
    CurveSeries::addMarker(chart, DeratingCurvePoints::startMarker(current.deratingStart), orange, axisX, axisY);
    CurveSeries::addMarker(chart, DeratingCurvePoints::endMarker(current.minLevel, current.deratingEnd), yellow,
                           axisX, axisY);
}

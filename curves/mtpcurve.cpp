/*
 * Edits the three thermal derating values and redraws the derating curve on every change. Each
 * spin box change runs groupBoxValueChanged, which copies the inputs into current and redraws.
 * setSettings loads the inputs and does the same, and OK emits current in hideDialog before
 * hiding. The X axis runs over DeratingCurvePoints positions from 0 to axisLength, labelled
 * through axisLabel.
 */
#include "curves/mtpcurve.h"

#include "dialogs/FormFontWeight.h"
#include "curves/CurveChart.h"
#include "curves/CurveSeries.h"
#include "curvepoints/DeratingCurvePoints.h"
#include "dialogs/DialogKeys.h"
#include "ui_mtpcurve.h"

#include <QtCharts/QCategoryAxis>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QValueAxis>

using namespace QtCharts;

mtpcurve::mtpcurve(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::mtpcurve)
{
    ui->setupUi(this);
    FormFontWeight::fixUp(this);
    installEventFilter(this);
    initConnections();
    // current is filled from the form's defaults before initChart draws from it.
    updateSettings();
    initChart();
}

mtpcurve::~mtpcurve()
{
    delete ui;
}

void mtpcurve::setSettings(const MTPSettings &settings)
{
    // A changed value fires valueChanged and a redraw with partly loaded inputs; the two calls
    // below redraw from all three.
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
    // Keypad Enter is swallowed here too, along with Escape and Return.
    if (DialogKeys::isClosingKeyForDialog(watched, event))
        return true;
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
    axisX = new QCategoryAxis;
    axisX->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    // A label goes at every fifth position from 0; axisLength gets one only if it is a multiple of
    // five.
    for (int position = 0; position <= DeratingCurvePoints::axisLength; position += 5)
        axisX->append(DeratingCurvePoints::axisLabel(position), position);

    axisY = new QValueAxis;
    axisY->setTickCount(7);
    axisY->setMinorTickCount(1);
    axisY->setLabelFormat(QStringLiteral("%d"));

    chart = CurveChart::create(axisX, axisY);
    // chart must exist before the first draw; the fixed ranges follow it.
    updateChart();
    axisX->setRange(0, DeratingCurvePoints::axisLength);
    axisY->setRange(0, 120);
    CurveChart::setTitles(axisX, tr("NTC (K Ohm)"), axisY, tr("Dim Level (%)"));
    CurveChart::showIn(ui->chartView, chart);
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
    // Orange marks the derating start at full output, yellow the minimum level at the derating
    // end.
    CurveSeries::addMarker(chart, DeratingCurvePoints::startMarker(current.deratingStart), CurveSeries::markerOrange,
                           axisX, axisY);
    CurveSeries::addMarker(chart, DeratingCurvePoints::endMarker(current.minLevel, current.deratingEnd),
                           CurveSeries::markerYellow, axisX, axisY);
}

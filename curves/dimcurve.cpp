/*
 * Edits the four 0~10V dimming values and redraws their curve on every change. Each input's change
 * signal runs groupBoxValueChanged, which copies the inputs into current and redraws from it.
 * setSettings loads the inputs and then does the same, while settings() and the hideDialog signal
 * on OK hand out current. The constructor reads the inputs into current before initChart, so the
 * first draw uses the form's own defaults.
 */
#include "curves/dimcurve.h"

#include "dialogs/FormFontWeight.h"
#include "curves/CurveChart.h"
#include "curves/CurveSeries.h"
#include "curvepoints/DimCurvePoints.h"
#include "dialogs/DialogKeys.h"
#include "ui_dimcurve.h"

#include <QKeyEvent>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QValueAxis>

using namespace QtCharts;

dimcurve::dimcurve(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::dimcurve)
{
    ui->setupUi(this);
    FormFontWeight::fixUp(this);
    // The dialog filters its own events, so its key presses pass through eventFilter below.
    installEventFilter(this);
    initConnections();
    updateSettings();
    initChart();
}

dimcurve::~dimcurve()
{
    delete ui;
}

void dimcurve::setSettings(const DimSettings &settings)
{
    // Any nonzero mode checks Min. Dim and only zero checks Dim to Off; updateSettings writes back
    // just 0 or 1.
    if (settings.minDimMode != 0)
        ui->minDimRadioButton->setChecked(true);
    else
        ui->dimOffRadioButton->setChecked(true);
    // A setValue that changes a value fires valueChanged and a redraw from partly loaded inputs;
    // the two calls below redraw once more from the full set.
    ui->minDimSpinBox->setValue(settings.minDimLevel);
    ui->startDimDoubleSpinBox->setValue(settings.startDimVoltage);
    ui->endDimDoubleSpinBox->setValue(settings.endDimVoltage);
    updateSettings();
    updateChart();
}

void dimcurve::setVoltageLimits(double startMaximum, double endMinimum)
{
    // Qt clamps a spin box's current value into its new range, so a stored voltage outside the
    // limits is moved.
    ui->startDimDoubleSpinBox->setMaximum(startMaximum);
    ui->endDimDoubleSpinBox->setMinimum(endMinimum);
}

dimcurve::DimSettings dimcurve::settings() const
{
    return current;
}

bool dimcurve::eventFilter(QObject *watched, QEvent *event)
{
    // Keypad Enter is let through: it presses the default button.
    if (DialogKeys::isClosingKeyForDialog(watched, event) && static_cast<QKeyEvent *>(event)->key() != Qt::Key_Enter)
        return true;
    return QObject::eventFilter(watched, event);
}

void dimcurve::groupBoxValueChanged()
{
    updateSettings();
    updateChart();
}

void dimcurve::okBtnClicked()
{
    // The dialog is only hidden, not closed, so its inputs keep their values for the next show.
    emit hideDialog(current);
    hide();
}

void dimcurve::initConnections()
{
    // The radio buttons use clicked, which setChecked does not emit, so setSettings has to redraw
    // by itself.
    connect(ui->dimOffRadioButton, SIGNAL(clicked()), this, SLOT(groupBoxValueChanged()));
    connect(ui->minDimRadioButton, SIGNAL(clicked()), this, SLOT(groupBoxValueChanged()));
    connect(ui->minDimSpinBox, SIGNAL(valueChanged(int)), this, SLOT(groupBoxValueChanged()));
    connect(ui->startDimDoubleSpinBox, SIGNAL(valueChanged(double)), this, SLOT(groupBoxValueChanged()));
    connect(ui->endDimDoubleSpinBox, SIGNAL(valueChanged(double)), this, SLOT(groupBoxValueChanged()));
    connect(ui->okButton, SIGNAL(clicked()), this, SLOT(okBtnClicked()));
}

void dimcurve::initChart()
{
    axisX = new QValueAxis;
    axisX->setTickCount(11);
    axisX->setMinorTickCount(1);
    axisX->setLabelFormat(QStringLiteral("%d"));

    axisY = new QValueAxis;
    axisY->setTickCount(7);
    axisY->setMinorTickCount(3);
    axisY->setLabelFormat(QStringLiteral("%d"));

    chart = CurveChart::create(axisX, axisY);
    updateChart();
    // After the first draw the ranges are fixed: 0 to 10 V in ten steps, 0 to 120 percent in six.
    axisX->setRange(0, 10);
    axisY->setRange(0, 120);
    CurveChart::setTitles(axisX, tr("Dim Input Voltage (V)"), axisY, tr("Output Level (%)"));
    CurveChart::showIn(ui->chartView, chart);
}

void dimcurve::updateSettings()
{
    // Dim to Off checked gives mode 0, Min. Dim gives 1.
    current.minDimMode = ui->dimOffRadioButton->isChecked() ? 0 : 1;
    current.minDimLevel = ui->minDimSpinBox->value();
    current.startDimVoltage = ui->startDimDoubleSpinBox->value();
    current.endDimVoltage = ui->endDimDoubleSpinBox->value();
}

void dimcurve::updateChart()
{
    chart->removeAllSeries();
    const auto lines = DimCurvePoints::lines(current.minDimMode, current.minDimLevel, current.startDimVoltage,
                                             current.endDimVoltage);
    // Each point list from DimCurvePoints becomes a series of its own.
    for (const QList<QPointF> &points : lines)
        CurveSeries::addLine(chart, points, axisX, axisY);
    // Orange marks the end voltage at the minimum level, yellow the start voltage.
    CurveSeries::addMarker(chart, DimCurvePoints::endMarker(current.minDimLevel, current.endDimVoltage),
                           CurveSeries::markerOrange, axisX, axisY);
    CurveSeries::addMarker(chart, DimCurvePoints::startMarker(current.startDimVoltage), CurveSeries::markerYellow,
                           axisX, axisY);
}

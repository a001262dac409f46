/*
 * Holds a five-step dimming schedule read from numbered spin boxes and draws it as filled areas on
 * a time axis, with an energy saving text. updateSteps rebuilds stepList from the spin boxes, and
 * both the chart and the saving text derive from stepList, so it must run before updateChart and
 * updateEnergySaving. The power-on time only moves the drawn schedule and leaves the steps and
 * saving text alone. OK only hides; callers read the steps, override and power-on time through the
 * getters.
 */
#include "curves/smartcurve.h"

#include "dialogs/FormFontWeight.h"
#include "curves/CurveChart.h"
#include "curvepoints/EnergySaving.h"
#include "curvepoints/SmartSchedule.h"
#include "dialogs/DialogKeys.h"
#include "ui_smartcurve.h"

#include <QDoubleSpinBox>
#include <QSpinBox>
#include <QtCharts/QAreaSeries>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QDateTimeAxis>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>

using namespace QtCharts;

namespace {
// The spin boxes are found by name: levelSpinBox1 to 5 and durationSpinBox1 to 5.
constexpr int stepCount = 5;
const QColor scheduleFill(255, 230, 111);
}

smartcurve::smartcurve(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::smartcurve)
{
    ui->setupUi(this);
    FormFontWeight::fixUp(this);
    // The date only places the chart window; the power-on setting is the time, 18:00 until set.
    ui->timeEdit->setDate(QDate::currentDate());
    ui->timeEdit->setTime(QTime(18, 0, 0));
    installEventFilter(this);
    initConnections();
    // stepList must be filled before initChart draws it.
    updateSteps();
    initChart();
    updateEnergySaving();
}

smartcurve::~smartcurve()
{
    delete ui;
}

QList<SmartDimStep> smartcurve::steps() const
{
    return stepList;
}

bool smartcurve::isOutputOverride() const
{
    return ui->overrideCheckBox->isChecked();
}

int smartcurve::powerOnHour() const
{
    return ui->timeEdit->time().hour();
}

int smartcurve::powerOnMinute() const
{
    return ui->timeEdit->time().minute();
}

void smartcurve::setPowerOnTime(int hour, int minute)
{
    // A changed time fires timeChanged, which redraws the chart.
    ui->timeEdit->setTime(QTime(hour, minute, 0));
}

void smartcurve::setDurations(const QList<double> &hours)
{
    for (int i = 0; i < hours.size(); ++i) {
        // Values past the fifth find no box and are skipped. A changed value redraws through the
        // box's change signal.
        if (auto *spinBox = findChild<QDoubleSpinBox *>(tr("durationSpinBox%1").arg(i + 1)))
            spinBox->setValue(hours.at(i));
    }
}

void smartcurve::setLevels(const QList<int> &levels)
{
    for (int i = 0; i < levels.size(); ++i) {
        if (auto *spinBox = findChild<QSpinBox *>(tr("levelSpinBox%1").arg(i + 1)))
            spinBox->setValue(levels.at(i));
    }
    // The explicit redraw also covers the case where no level changed and no signal fired.
    updateSteps();
    updateChart();
    updateEnergySaving();
}

void smartcurve::setOutputOverride(bool override)
{
    ui->overrideCheckBox->setChecked(override);
}

bool smartcurve::eventFilter(QObject *watched, QEvent *event)
{
    if (DialogKeys::isClosingKeyForDialog(watched, event))
        return true;
    return QObject::eventFilter(watched, event);
}

void smartcurve::timeEditValueChanged(const QTime &)
{
    // Only the chart depends on the power-on time; steps and saving text stay as they are.
    updateChart();
}

void smartcurve::spinBoxValueChanged()
{
    updateSteps();
    updateChart();
    updateEnergySaving();
}

void smartcurve::okBtnClicked()
{
    hide();
}

void smartcurve::initConnections()
{
    connect(ui->timeEdit, SIGNAL(timeChanged(const QTime &)), this, SLOT(timeEditValueChanged(const QTime &)));
    for (int n = 1; n <= stepCount; ++n) {
        connect(findChild<QSpinBox *>(tr("levelSpinBox%1").arg(n)), SIGNAL(valueChanged(int)), this,
                SLOT(spinBoxValueChanged()));
        connect(findChild<QDoubleSpinBox *>(tr("durationSpinBox%1").arg(n)), SIGNAL(valueChanged(double)), this,
                SLOT(spinBoxValueChanged()));
    }
    connect(ui->okButton, SIGNAL(clicked()), this, SLOT(okBtnClicked()));
}

void smartcurve::initChart()
{
    axisX = new QDateTimeAxis;
    axisX->setTickCount(13);
    axisX->setFormat(QStringLiteral("hh:mm"));
    // Thirteen "hh:mm" labels side by side do not fit the plot width at the label font size and
    // would be cut to "12:..."; standing upright each label gets the room it needs.
    axisX->setLabelsAngle(-90);
    // windowStart is fixed here from the date; later time changes move the schedule inside this
    // same window.
    windowStart = SmartSchedule::windowStart(ui->timeEdit->date());
    axisX->setRange(windowStart, SmartSchedule::windowEnd(windowStart));

    axisY = new QValueAxis;
    axisY->setTickCount(11);
    axisY->setLabelFormat(QStringLiteral("%d"));

    chart = CurveChart::create(axisX, axisY);
    updateChart();
    axisY->setRange(0, 100);
    CurveChart::setTitles(axisX, tr("Operation Time (HH:MM)"), axisY, tr("Output Level (%)"));
    CurveChart::showIn(ui->chartView, chart);
}

void smartcurve::updateSteps()
{
    stepList.clear();
    for (int n = 1; n <= stepCount; ++n) {
        SmartDimStep step;
        // Every box must exist under its name, since the lookup result is used without a check.
        step.level = findChild<QSpinBox *>(tr("levelSpinBox%1").arg(n))->value();
        step.duration = findChild<QDoubleSpinBox *>(tr("durationSpinBox%1").arg(n))->value();
        stepList.append(step);
    }
}

void smartcurve::updateChart()
{
    // Points come from the steps placed from the power-on date and time within the window;
    // segments splits them into runs that are each filled separately.
    const auto points = SmartSchedule::points(stepList, ui->timeEdit->dateTime(), windowStart);
    chart->removeAllSeries();
    for (const QList<QPointF> &segment : SmartSchedule::segments(points)) {
        auto *upper = new QLineSeries;
        auto *lower = new QLineSeries;
        for (const QPointF &point : segment) {
            upper->append(point);
            // The lower boundary repeats each x at level 0, so the area fills from the schedule
            // line down to the axis.
            lower->append(point.x(), 0);
        }
        auto *area = new QAreaSeries(upper, lower);
        // The area does not own its boundary lines; as its children they go with it.
        upper->setParent(area);
        lower->setParent(area);
        // Each segment is a separate series sharing this one fill colour.
        area->setBrush(QBrush(scheduleFill, Qt::SolidPattern));
        chart->addSeries(area);
        area->attachAxis(axisX);
        area->attachAxis(axisY);
    }
}

void smartcurve::updateEnergySaving()
{
    ui->energySaveLabel->setText(EnergySaving::text(stepList));
}

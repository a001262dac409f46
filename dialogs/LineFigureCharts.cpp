#include "dialogs/LineFigureCharts.h"

#include "records/Yield.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QDateTimeAxis>
#include <QHorizontalBarSeries>
#include <QLabel>
#include <QLineSeries>
#include <QValueAxis>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

// Qt 5 declares the chart classes in namespace QtCharts, Qt 6 in the global one.
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
using namespace QtCharts;
#endif

struct LineFigureCharts::Charts
{
    QLineSeries *passed = new QLineSeries;
    QDateTimeAxis *hourAxis = new QDateTimeAxis;
    QValueAxis *percentAxis = new QValueAxis;
    QHorizontalBarSeries *failures = new QHorizontalBarSeries;
    QBarSet *failedRuns = new QBarSet(QObject::tr("failed runs"));
    QBarCategoryAxis *reasonAxis = new QBarCategoryAxis;
    QValueAxis *runsAxis = new QValueAxis;
    QLabel *units = nullptr;
};

namespace {
// Ticks on a time axis at most, with and without the date: each label needs its width.
constexpr int hourTicks = 13;
constexpr int dayHourTicks = 7;
// Ticks on a count axis at most.
constexpr int countTicks = 11;

QChartView *chartView(QChart *chart, const QString &name, QWidget *parent)
{
    chart->setMargins(QMargins(2, 2, 2, 2));
    auto *view = new QChartView(chart, parent);
    view->setObjectName(name);
    view->setRenderHint(QPainter::Antialiasing);
    return view;
}

// The hours between two ticks: the fewest of 1, 2, 3, 4, 6, 12 or whole days that keep the
// span within maxSteps steps, so that the ticks fall on the same hours each day.
int hoursPerStep(int span, int maxSteps)
{
    for (int hours : {1, 2, 3, 4, 6, 12})
        if (span <= hours * maxSteps)
            return hours;
    return 24 * ((span + 24 * maxSteps - 1) / (24 * maxSteps));
}

// A count axis from 0 with a tick on whole numbers only: the step is the smallest whole number
// that keeps the ticks within countTicks, and the top the first step at or above the most.
void setCountRange(QValueAxis *axis, int most)
{
    const int step = qMax(1, (most + countTicks - 2) / (countTicks - 1));
    const int steps = qMax(1, (most + step - 1) / step);
    axis->setRange(0, steps * step);
    axis->setTickCount(steps + 1);
}

// A reason written out whole beside its bar: a long one on lines of at most reasonLineChars
// (the axis takes labels as rich text; a word longer than a line keeps a line of its own).
QString reasonLabel(const QString &reason)
{
    QStringList lines;
    for (const QString &word : reason.split(QLatin1Char(' '))) {
        if (!lines.isEmpty() && lines.last().size() + 1 + word.size() <= LineFigureCharts::reasonLineChars)
            lines.last() += QLatin1Char(' ') + word;
        else
            lines << word;
    }
    for (QString &line : lines)
        line = line.toHtmlEscaped();
    return lines.join(QStringLiteral("<br>"));
}

// The reasons most first, the rarer ones beyond reasonBars added into one bar.
QVector<FailureReason> chartedReasons(const QVector<FailureReason> &failures)
{
    if (failures.size() <= LineFigureCharts::reasonBars)
        return failures;
    QVector<FailureReason> charted = failures.mid(0, LineFigureCharts::reasonBars - 1);
    FailureReason others{QObject::tr("other reasons"), 0};
    for (int i = LineFigureCharts::reasonBars - 1; i < failures.size(); ++i)
        others.runs += failures.at(i).runs;
    charted.append(others);
    return charted;
}
}

LineFigureCharts::LineFigureCharts(QWidget *parent) : QWidget(parent), charts(std::make_unique<Charts>())
{
    auto *yield = new QChart;
    yield->setTitle(tr("Runs passed per hour"));
    charts->passed->setName(tr("runs passed %"));
    charts->hourAxis->setFormat(QStringLiteral("HH:mm"));
    charts->percentAxis->setRange(0, 100);
    charts->percentAxis->setTickCount(3);
    charts->percentAxis->setLabelFormat(QStringLiteral("%d"));
    yield->addSeries(charts->passed);
    yield->addAxis(charts->hourAxis, Qt::AlignBottom);
    yield->addAxis(charts->percentAxis, Qt::AlignLeft);
    charts->passed->setPointsVisible(true);
    charts->passed->attachAxis(charts->hourAxis);
    charts->passed->attachAxis(charts->percentAxis);

    yield->legend()->setAlignment(Qt::AlignRight);   // beside the hours: the height goes to the percentages

    auto *failures = new QChart;
    failures->setTitle(tr("Failures by reason"));
    failures->legend()->hide();   // one set of bars: the title says what they are
    charts->failures->append(charts->failedRuns);
    failures->addSeries(charts->failures);
    failures->addAxis(charts->reasonAxis, Qt::AlignLeft);
    failures->addAxis(charts->runsAxis, Qt::AlignBottom);
    charts->runsAxis->setLabelFormat(QStringLiteral("%d"));
    setCountRange(charts->runsAxis, 0);
    charts->failures->attachAxis(charts->reasonAxis);
    charts->failures->attachAxis(charts->runsAxis);

    // The yields by unit above the charts, under the same filter as the summary.
    charts->units = new QLabel(this);
    charts->units->setObjectName(QStringLiteral("unitsLabel"));
    charts->units->setTextFormat(Qt::PlainText);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(charts->units);
    // The reasons need the height: each is written on a line of its own beside its bar.
    layout->addWidget(chartView(yield, QStringLiteral("yieldChartView"), this), 1);
    layout->addWidget(chartView(failures, QStringLiteral("failureChartView"), this), 2);
}

// The series and axes belong to their charts, the charts to their views: only the list of them goes.
LineFigureCharts::~LineFigureCharts() = default;

void LineFigureCharts::setFigures(const LineFigures &figures)
{
    setHours(figures.hours);
    charts->units->setText(tr("%1 %2 · %3 %4 · %5 %6 of %7")
                               .arg(Yield::firstPassYieldName(), Yield::percentText(figures.total.firstPassYieldPercent()),
                                    Yield::finalYieldName(), Yield::percentText(figures.total.finalYieldPercent()),
                                    Yield::runsPassedName())
                               .arg(figures.total.runsPassed)
                               .arg(figures.total.runs));
    setFailures(figures.failures);
}

// Whole hours on the ticks: the axis runs from the first hour over a whole number of steps of
// whole hours, with the date on each label once the hours reach into another local day.
void LineFigureCharts::setHours(const QVector<HourFigures> &hours)
{
    QVector<QPointF> passed;
    for (const HourFigures &hour : hours) {
        if (hour.runs == 0)
            continue;
        passed.append({qreal(hour.hour.toMSecsSinceEpoch()), 100.0 * hour.runsPassed / hour.runs});
    }
    charts->passed->replace(passed);
    if (hours.isEmpty())
        return;
    const QDateTime first = hours.first().hour.toLocalTime();
    const QDateTime end = hours.last().hour.addSecs(3600).toLocalTime();
    const bool days = first.date() != end.addSecs(-1).date();
    const int span = int(first.secsTo(end) / 3600);
    const int maxSteps = (days ? dayHourTicks : hourTicks) - 1;
    const int step = hoursPerStep(span, maxSteps);
    const int steps = qMax(1, (span + step - 1) / step);
    charts->hourAxis->setFormat(days ? QStringLiteral("MM-dd HH:mm") : QStringLiteral("HH:mm"));
    charts->hourAxis->setRange(first, first.addSecs(qint64(steps) * step * 3600));
    charts->hourAxis->setTickCount(steps + 1);
}

// Most first from the top: a horizontal bar series draws its first category at the bottom.
void LineFigureCharts::setFailures(const QVector<FailureReason> &failures)
{
    const QVector<FailureReason> charted = chartedReasons(failures);
    QStringList reasons;
    int most = 0;
    charts->failedRuns->remove(0, charts->failedRuns->count());
    for (auto failure = charted.crbegin(); failure != charted.crend(); ++failure) {
        reasons << reasonLabel(failure->reason);
        charts->failedRuns->append(failure->runs);
        most = qMax(most, failure->runs);
    }
    charts->reasonAxis->clear();
    charts->reasonAxis->append(reasons);
    setCountRange(charts->runsAxis, most);
}

void LineFigureCharts::clearFigures()
{
    setFigures(LineFigures());
}

#include "dialogs/LineFigureCharts.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QDateTimeAxis>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <QLineSeries>
#include <QValueAxis>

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
    QBarSeries *failures = new QBarSeries;
    QBarSet *failedRuns = new QBarSet(QObject::tr("failed runs"));
    QBarCategoryAxis *reasonAxis = new QBarCategoryAxis;
    QValueAxis *runsAxis = new QValueAxis;
    QLabel *units = nullptr;
};

namespace {
QChartView *chartView(QChart *chart, const QString &name, QWidget *parent)
{
    chart->legend()->setAlignment(Qt::AlignBottom);
    chart->setMargins(QMargins(2, 2, 2, 2));
    auto *view = new QChartView(chart, parent);
    view->setObjectName(name);
    view->setRenderHint(QPainter::Antialiasing);
    return view;
}

QString shortReason(const QString &reason)
{
    return reason.size() <= LineFigureCharts::reasonChars ? reason
                                                          : reason.left(LineFigureCharts::reasonChars - 1) + QChar(0x2026);
}
}

LineFigureCharts::LineFigureCharts(QWidget *parent) : QWidget(parent), charts(std::make_unique<Charts>())
{
    auto *yield = new QChart;
    yield->setTitle(tr("Runs passed per hour"));
    charts->passed->setName(tr("runs passed %"));
    charts->hourAxis->setFormat(QStringLiteral("HH:mm"));
    charts->percentAxis->setRange(0, 100);
    charts->percentAxis->setLabelFormat(QStringLiteral("%d"));
    yield->addSeries(charts->passed);
    yield->addAxis(charts->hourAxis, Qt::AlignBottom);
    yield->addAxis(charts->percentAxis, Qt::AlignLeft);
    charts->passed->setPointsVisible(true);
    charts->passed->attachAxis(charts->hourAxis);
    charts->passed->attachAxis(charts->percentAxis);

    auto *failures = new QChart;
    failures->setTitle(tr("Failures by reason"));
    charts->failures->append(charts->failedRuns);
    failures->addSeries(charts->failures);
    failures->addAxis(charts->reasonAxis, Qt::AlignBottom);
    failures->addAxis(charts->runsAxis, Qt::AlignLeft);
    charts->runsAxis->setLabelFormat(QStringLiteral("%d"));
    charts->failures->attachAxis(charts->reasonAxis);
    charts->failures->attachAxis(charts->runsAxis);

    // The yields by unit above the charts, under the same filter as the summary.
    charts->units = new QLabel(this);
    charts->units->setObjectName(QStringLiteral("unitsLabel"));
    charts->units->setTextFormat(Qt::PlainText);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(charts->units);
    auto *row = new QHBoxLayout;
    row->addWidget(chartView(yield, QStringLiteral("yieldChartView"), this));
    row->addWidget(chartView(failures, QStringLiteral("failureChartView"), this));
    layout->addLayout(row, 1);
}

// The series and axes belong to their charts, the charts to their views: only the list of them goes.
LineFigureCharts::~LineFigureCharts() = default;

void LineFigureCharts::setFigures(const LineFigures &figures)
{
    QVector<QPointF> passed;
    for (const HourFigures &hour : figures.hours) {
        if (hour.runs == 0)
            continue;
        passed.append({qreal(hour.hour.toMSecsSinceEpoch()), 100.0 * hour.runsPassed / hour.runs});
    }
    charts->passed->replace(passed);
    if (!figures.hours.isEmpty()) {
        charts->hourAxis->setRange(figures.hours.first().hour.toLocalTime(),
                                   figures.hours.last().hour.addSecs(3600).toLocalTime());
        // A tick each hour while they fit, and days as well as hours once they span more than one.
        charts->hourAxis->setTickCount(qMin(figures.hours.size() + 1, 7));
        charts->hourAxis->setFormat(figures.hours.size() > 24 ? QStringLiteral("MM-dd HH:mm") : QStringLiteral("HH:mm"));
    }
    charts->units->setText(tr("%1 %2 · %3 %4 · %5 %6 of %7")
                               .arg(Yield::firstPassYieldName(), Yield::percentText(figures.total.firstPassYieldPercent()),
                                    Yield::finalYieldName(), Yield::percentText(figures.total.finalYieldPercent()),
                                    Yield::runsPassedName())
                               .arg(figures.total.runsPassed)
                               .arg(figures.total.runs));

    QStringList reasons;
    int most = 0;
    charts->failedRuns->remove(0, charts->failedRuns->count());
    for (const FailureReason &failure : figures.failures) {
        reasons << shortReason(failure.reason);
        charts->failedRuns->append(failure.runs);
        most = qMax(most, failure.runs);
    }
    charts->reasonAxis->clear();
    charts->reasonAxis->append(reasons);
    charts->runsAxis->setRange(0, qMax(1, most));
    charts->runsAxis->setTickCount(qMin(qMax(1, most), 10) + 1);
}

void LineFigureCharts::clearFigures()
{
    setFigures(LineFigures());
}

/*
 * Turns the chart of a curve dialog into text that tests can compare. viewOf finds the QChartView
 * named "chartView" through Find::child, which ends the program when it is missing, and chartOf,
 * series and frame all reach the chart through it. series writes one line per series, frame sums
 * up the legend, antialiasing and axis sides, and fonts describes a single axis.
 */
#include "support-gui/CurveChartText.h"

#include "support-gui/Find.h"

#include <QtCharts/QAbstractAxis>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLegend>
#include <QtCharts/QScatterSeries>
#include <QtCharts/QXYSeries>

using namespace QtCharts;

namespace {
// Alignments are joined by spaces in the axes' order; one that is not a single side is written as
// its integer, so one bottom axis gives "bottom".
QString alignmentsOf(const QList<QAbstractAxis *> &axes)
{
    QStringList names;
    for (const QAbstractAxis *axis : axes) {
        switch (axis->alignment()) {
        case Qt::AlignBottom:
            names << QStringLiteral("bottom");
            break;
        case Qt::AlignTop:
            names << QStringLiteral("top");
            break;
        case Qt::AlignLeft:
            names << QStringLiteral("left");
            break;
        case Qt::AlignRight:
            names << QStringLiteral("right");
            break;
        default:
            names << QString::number(int(axis->alignment()));
        }
    }
    return names.join(QLatin1Char(' '));
}
}

QChartView *CurveChartText::viewOf(const QWidget &dialog)
{
    return Find::child<QChartView>(dialog, QStringLiteral("chartView"));
}

QChart *CurveChartText::chartOf(const QWidget &dialog)
{
    return viewOf(dialog)->chart();
}

QStringList CurveChartText::series(const QWidget &dialog)
{
    QStringList lines;
    for (QAbstractSeries *series : chartOf(dialog)->series()) {
        // Points always come through the QXYSeries cast; scatter series also get colour and marker
        // size, line series their colour. A red line through (0,1) and (2,3) gives "line #ff0000
        // (0,1) (2,3)".
        auto *xy = qobject_cast<QXYSeries *>(series);
        QString line;
        if (auto *scatter = qobject_cast<QScatterSeries *>(series))
            line = QStringLiteral("marker %1 %2").arg(scatter->color().name()).arg(scatter->markerSize());
        else if (series->type() == QAbstractSeries::SeriesTypeLine)
            line = QStringLiteral("line %1").arg(xy->color().name());
        for (const QPointF &point : xy->points())
            line += QStringLiteral(" (%1,%2)").arg(point.x()).arg(point.y());
        lines << line;
    }
    return lines;
}

QString CurveChartText::frame(const QWidget &dialog)
{
    const QChart *chart = chartOf(dialog);
    // Antialiasing is read from the view's render hints, not from the chart.
    const bool antialiased = viewOf(dialog)->renderHints() & QPainter::Antialiasing;
    return QStringLiteral("legend %1, %2, horizontal: %3, vertical: %4")
        .arg(chart->legend()->isVisible() ? QStringLiteral("shown") : QStringLiteral("hidden"))
        .arg(antialiased ? QStringLiteral("antialiased") : QStringLiteral("not antialiased"))
        .arg(alignmentsOf(chart->axes(Qt::Horizontal)))
        .arg(alignmentsOf(chart->axes(Qt::Vertical)));
}

QString CurveChartText::fonts(const QAbstractAxis *axis)
{
    // pointSize is -1 for a font whose size was set in pixels.
    const QFont labels = axis->labelsFont();
    const QFont title = axis->titleFont();
    return QStringLiteral("labels %1 %2, title %3 %4")
        .arg(labels.family())
        .arg(labels.pointSize())
        .arg(title.family())
        .arg(title.pointSize());
}

// The line's figures for the Production Log window: the yields by unit in a line, and two charts
// one above the other, the runs passed in each hour (in percent of the hour's program runs) and
// the failures by reason, most first (a Pareto, its bars lying so that a reason is written out
// whole beside its bar). Filled from LineFigures, the dashboard's figures.
#pragma once

#include "records/LineFigures.h"

#include <QWidget>

#include <memory>

class LineFigureCharts : public QWidget
{
    Q_OBJECT

public:
    explicit LineFigureCharts(QWidget *parent = nullptr);
    ~LineFigureCharts() override;

    void setFigures(const LineFigures &figures);
    // Empty charts, while the figures cannot be read.
    void clearFigures();

    // The failures chart shows this many reasons at most; the rarer ones share one more bar.
    static constexpr int reasonBars = 5;
    // A longer reason is written on more lines, broken between words.
    static constexpr int reasonLineChars = 40;

private:
    void setHours(const QVector<HourFigures> &hours);
    void setFailures(const QVector<FailureReason> &failures);

    struct Charts;
    std::unique_ptr<Charts> charts;
};

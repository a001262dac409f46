// The line's figures for the Production Log window: the final yield by unit in a line, and two
// charts beside each other, the yield of each hour (first-pass and passed, in percent of the
// hour's program runs) and the failures by reason, most first (a Pareto). Filled from
// LineFigures, the dashboard's figures.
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

    // Reasons longer than this are cut short on the axis.
    static constexpr int reasonChars = 28;

private:
    struct Charts;
    std::unique_ptr<Charts> charts;
};

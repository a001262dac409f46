// The constant lumen curve dialog: draws the eight-row CLO table as output level against hours.
#pragma once

#include "curves/ChartClasses.h"

#include <QDialog>
#include <QList>

namespace Ui {
class clocurve;
}

class clocurve : public QDialog
{
    Q_OBJECT

public:
    explicit clocurve(QWidget *parent = nullptr);
    ~clocurve() override;

    // Output levels in percent, one per table row. Does not redraw: setTimes follows.
    void setLevels(const QList<double> &levels);
    // Operating times in thousands of hours, one per table row; redraws the line.
    void setTimes(const QList<double> &times);

private:
    void initChart();
    void updateChart();

    Ui::clocurve *ui;
    QtCharts::QChart *chart = nullptr;
    QtCharts::QValueAxis *axisX = nullptr;
    QtCharts::QCategoryAxis *axisY = nullptr;
    QList<double> levelList;
    QList<double> timeList;
};

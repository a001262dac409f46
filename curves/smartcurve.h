// The smart time dim dialog: holds the five-step dimming schedule and draws it over 24 hours.
#pragma once

#include "curves/ChartClasses.h"
#include "curvepoints/SmartDimStep.h"

#include <QDateTime>
#include <QDialog>
#include <QList>
#include <QTime>

namespace Ui {
class smartcurve;
}

class smartcurve : public QDialog
{
    Q_OBJECT

public:
    explicit smartcurve(QWidget *parent = nullptr);
    ~smartcurve() override;

    QList<SmartDimStep> steps() const;
    bool isOutputOverride() const;
    int powerOnHour() const;
    int powerOnMinute() const;

    void setPowerOnTime(int hour, int minute);
    // Each value goes to the step of the same position; extra values beyond five are ignored.
    void setDurations(const QList<double> &hours);
    void setLevels(const QList<int> &levels);
    void setOutputOverride(bool override);

    // Swallows Escape, Return and keypad Enter so that only OK closes the dialog.
    bool eventFilter(QObject *watched, QEvent *event) override;

private Q_SLOTS:
    void timeEditValueChanged(const QTime &time);
    void spinBoxValueChanged();
    void okBtnClicked();

private:
    void initConnections();
    void initChart();
    void updateSteps();
    void updateChart();
    void updateEnergySaving();

    QList<SmartDimStep> stepList;
    Ui::smartcurve *ui;
    QtCharts::QChart *chart = nullptr;
    QtCharts::QDateTimeAxis *axisX = nullptr;
    QtCharts::QValueAxis *axisY = nullptr;
    QDateTime windowStart;
};

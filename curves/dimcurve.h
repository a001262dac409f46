// The 0~10V dim curve dialog: edits the four 0~10V dimming settings and draws their curve.
#pragma once

#include "curves/ChartClasses.h"

#include <QDialog>
#include <QMetaType>

namespace Ui {
class dimcurve;
}

class dimcurve : public QDialog
{
    Q_OBJECT

public:
    // The 0~10V dimming values passed between this dialog and the main window.
    struct DimSettings
    {
        int minDimMode = 0;           // 0 "Dim to Off", nonzero "Min. Dim"
        int minDimLevel = 0;          // percent
        double startDimVoltage = 0.0; // volt: full output at and above it
        double endDimVoltage = 0.0;   // volt: the minimum level at it
    };

    explicit dimcurve(QWidget *parent = nullptr);
    ~dimcurve() override;

    // Loads the values into the inputs (which clamp them), then redraws.
    void setSettings(const DimSettings &settings);
    // New upper bound of the start voltage and lower bound of the end voltage.
    void setVoltageLimits(double startMaximum, double endMinimum);
    DimSettings settings() const;

    // Swallows Escape and Return so that only OK closes the dialog; keypad Enter passes.
    bool eventFilter(QObject *watched, QEvent *event) override;

Q_SIGNALS:
    void hideDialog(dimcurve::DimSettings settings);

private Q_SLOTS:
    void groupBoxValueChanged();
    void okBtnClicked();

private:
    void initConnections();
    void initChart();
    void updateSettings();
    void updateChart();

    Ui::dimcurve *ui;
    QtCharts::QChart *chart = nullptr;
    QtCharts::QValueAxis *axisX = nullptr;
    QtCharts::QValueAxis *axisY = nullptr;
    DimSettings current;
};

Q_DECLARE_METATYPE(dimcurve::DimSettings)

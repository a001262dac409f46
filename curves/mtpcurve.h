// The thermal derating dialog: edits the module derating settings and draws their curve.
#pragma once

#include "curves/ChartClasses.h"

#include <QDialog>
#include <QMetaType>

namespace Ui {
class mtpcurve;
}

class mtpcurve : public QDialog
{
    Q_OBJECT

public:
    // The three thermal derating values passed between this dialog and the main window.
    struct MTPSettings
    {
        int minLevel = 0;           // percent the output is derated down to
        double deratingStart = 0.0; // kOhm: full output at and above it
        double deratingEnd = 0.0;   // kOhm: the minimum level at and below it
    };

    explicit mtpcurve(QWidget *parent = nullptr);
    ~mtpcurve() override;

    // Loads the values into the inputs (which clamp them), then redraws.
    void setSettings(const MTPSettings &settings);
    MTPSettings settings() const;

    // Swallows Escape, Return and keypad Enter so that only OK closes the dialog.
    bool eventFilter(QObject *watched, QEvent *event) override;

Q_SIGNALS:
    void hideDialog(mtpcurve::MTPSettings settings);

private Q_SLOTS:
    void groupBoxValueChanged();
    void okBtnClicked();

private:
    void initConnections();
    void initChart();
    void updateSettings();
    void updateChart();

    Ui::mtpcurve *ui;
    QtCharts::QChart *chart = nullptr;
    QtCharts::QCategoryAxis *axisX = nullptr;
    QtCharts::QValueAxis *axisY = nullptr;
    MTPSettings current;
};

Q_DECLARE_METATYPE(mtpcurve::MTPSettings)

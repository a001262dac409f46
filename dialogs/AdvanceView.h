// The advanced settings dialog: driver operating hours, firmware revision and the OTP enable.
#pragma once

#include "dialogs/AdvanceValues.h"

#include <QDialog>

namespace Ui {
class AdvanceView;
}

class AdvanceView : public QDialog
{
    Q_OBJECT

public:
    explicit AdvanceView(QWidget *parent = nullptr);
    ~AdvanceView() override;

    // Shows the hours on the slider and as a number (beyond the slider's end the handle
    // stays at the end), the revision as a number, and checks the OTP box as given.
    void setValues(const AdvanceValues &values);

    // Swallows Escape, Return and Enter on the dialog, so only OK closes it.
    bool eventFilter(QObject *watched, QEvent *event) override;

Q_SIGNALS:
    void hideDialog(bool enable);

private Q_SLOTS:
    void okBtnClicked();

private:
    Ui::AdvanceView *ui;
};

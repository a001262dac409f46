/*
 * Shows the driver's operating hours, firmware revision and OTP state, and on OK emits only the
 * OTP box's state before hiding.
 */
#include "dialogs/AdvanceView.h"

#include "dialogs/FormFontWeight.h"
#include "dialogs/DialogKeys.h"
#include "ui_AdvanceView.h"

AdvanceView::AdvanceView(QWidget *parent) : QDialog(parent), ui(new Ui::AdvanceView)
{
    ui->setupUi(this);
    FormFontWeight::fixUp(this);
    // The slider is disabled, so the hours can only be shown there, never edited.
    ui->optSlider->setEnabled(false);
    connect(ui->okButton, &QPushButton::clicked, this, &AdvanceView::okBtnClicked);
    installEventFilter(this);
}

AdvanceView::~AdvanceView()
{
    delete ui;
}

void AdvanceView::setValues(const AdvanceValues &values)
{
    ui->fwLabel->setText(tr("%1").arg(values.fwVersion));
    // The hours appear twice: as text and as the slider position.
    ui->optLabel->setText(tr("%1").arg(values.operateHours));
    ui->optSlider->setValue(values.operateHours);
    ui->otpCheckBox->setChecked(values.otpEnabled);
}

bool AdvanceView::eventFilter(QObject *watched, QEvent *event)
{
    if (DialogKeys::isClosingKeyForDialog(watched, event))
        return true;
    return QDialog::eventFilter(watched, event);
}

void AdvanceView::okBtnClicked()
{
    // Only the OTP choice goes back; the hours and revision are display only.
    emit hideDialog(ui->otpCheckBox->isChecked());
    hide();
}

#include "app/ReadProgress.h"

#include "link/DriverSession.h"

#include <QProgressDialog>

ReadProgress::ReadProgress(QObject *parent) : QObject(parent), dialog(new QProgressDialog())
{
    dialog->setObjectName(QStringLiteral("progressDialog"));
    dialog->setFixedWidth(300);
    dialog->setRange(0, DriverSession::readSteps);
    QFont progressFont(QStringLiteral("Futura"));
    progressFont.setPixelSize(13);
    dialog->setFont(progressFont);
    dialog->setCancelButton(nullptr);
    dialog->setWindowFlags(Qt::SplashScreen);
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->setLabelText(QString());
    // Reaching the maximum resets and hides the dialog, so it never pops up by itself.
    dialog->setValue(DriverSession::readSteps);
}

ReadProgress::~ReadProgress()
{
    delete dialog;
}

void ReadProgress::start(int value, const QString &label)
{
    dialog->setLabelText(label);
    dialog->setValue(value);
    dialog->show();
}

void ReadProgress::show(int value, const QString &label)
{
    dialog->setLabelText(label);
    dialog->setValue(value);
    // The last value closes the dialog by itself.
    if (value < dialog->maximum())
        dialog->show();
}

void ReadProgress::hide()
{
    dialog->hide();
}

/*
 * Checks a typed password against the stored service password. On a match it emits loginSuccess
 * and hides itself. On a mismatch it stays open with an error shown. Keys that would close a
 * dialog are swallowed, so only the two buttons end it.
 */
#include "dialogs/LoginView.h"

#include "dialogs/FormFontWeight.h"
#include "dialogs/DialogKeys.h"
#include "dialogs/ServicePassword.h"
#include "ui_LoginView.h"

#include <QPixmap>

LoginView::LoginView(QWidget *parent) : QDialog(parent), ui(new Ui::LoginView)
{
    ui->setupUi(this);
    FormFontWeight::fixUp(this);
    ui->iconLabel->setPixmap(QPixmap(QStringLiteral(":/image/passwordIcon.png")));
    connect(ui->cancelBtn, &QPushButton::clicked, this, &LoginView::cancelBtnClicked);
    connect(ui->okBtn, &QPushButton::clicked, this, &LoginView::okBtnClicked);
    // The dialog filters its own events; without this, eventFilter would never see the closing
    // keys.
    installEventFilter(this);
}

LoginView::~LoginView()
{
    delete ui;
}

bool LoginView::eventFilter(QObject *watched, QEvent *event)
{
    if (DialogKeys::isClosingKeyForDialog(watched, event))
        return true;
    return QDialog::eventFilter(watched, event);
}

void LoginView::okBtnClicked()
{
    // The typed text lives only in the field and is cleared on every way out.
    const bool accepted = ServicePassword().matches(ui->pwdLineEdit->text());
    ui->pwdLineEdit->clear();
    // A wrong password keeps the dialog open and puts the cursor back in the emptied field for
    // another try.
    if (!accepted) {
        ui->pwdLineEdit->setFocus();
        ui->errorLabel->setText(tr("Incorrect password"));
        return;
    }
    ui->errorLabel->clear();
    emit loginSuccess();
    hide();
}

void LoginView::cancelBtnClicked()
{
    ui->pwdLineEdit->clear();
    ui->pwdLineEdit->setFocus();
    ui->errorLabel->clear();
    hide();
}

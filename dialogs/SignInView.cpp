/*
 * Wraps the station's sign-in callback in a dialog: OK runs it on the field's text, Cancel
 * rejects, and clear readies the dialog for its next opening.
 */
#include "dialogs/SignInView.h"

#include "ui_SignInView.h"

SignInView::SignInView(SignIn signIn, QWidget *parent)
    : QDialog(parent), ui(new Ui::SignInView), signIn(std::move(signIn))
{
    ui->setupUi(this);
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &SignInView::accept);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &SignInView::reject);
}

SignInView::~SignInView()
{
    delete ui;
}

void SignInView::clear()
{
    ui->operatorEdit->clear();
    ui->errorLabel->clear();
    ui->operatorEdit->setFocus();
}

void SignInView::accept()
{
    QString error;
    // A refusal keeps the dialog open with the reason shown and the text selected, so the next
    // scan replaces it.
    if (!signIn(ui->operatorEdit->text(), &error)) {
        ui->errorLabel->setText(error);
        ui->operatorEdit->selectAll();
        ui->operatorEdit->setFocus();
        return;
    }
    QDialog::accept();
}

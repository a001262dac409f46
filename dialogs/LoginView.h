// The password dialog that guards the advanced settings.
#pragma once

#include <QDialog>

namespace Ui {
class LoginView;
}

class LoginView : public QDialog
{
    Q_OBJECT

public:
    explicit LoginView(QWidget *parent = nullptr);
    ~LoginView() override;

    // Swallows Escape, Return and Enter on the dialog, so only the two buttons close it.
    bool eventFilter(QObject *watched, QEvent *event) override;

Q_SIGNALS:
    void loginSuccess();

private Q_SLOTS:
    void cancelBtnClicked();
    void okBtnClicked();

private:
    Ui::LoginView *ui;
};

// The operator's sign-in at the start of a shift: a name typed or a badge scanned into the
// field (a badge scanner types and ends with Enter). The station says whether it takes it; a
// refusal stays in the dialog, in words, for another try.
#pragma once

#include <QDialog>

#include <functional>

namespace Ui {
class SignInView;
}

class SignInView : public QDialog
{
    Q_OBJECT

public:
    // signIn: true when the station took the name or badge, else false with *error.
    using SignIn = std::function<bool(const QString &nameOrBadge, QString *error)>;

    SignInView(SignIn signIn, QWidget *parent = nullptr);
    ~SignInView() override;

    // A fresh field and no old refusal each time the dialog opens.
    void clear();
    void accept() override;

private:
    Ui::SignInView *ui;
    SignIn signIn;
};

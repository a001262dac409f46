// The way to the advanced settings: five clicks on the hidden button, each within a second of
// the one before, open the login; a login that succeeds opens the advanced settings on what
// the panels hold. Both dialogs are built the first time they are needed.
#pragma once

#include <QObject>

class AdvanceView;
class LoginView;
class QTimer;
class SettingPanels;

class AdvanceAccess : public QObject
{
    Q_OBJECT

public:
    AdvanceAccess(SettingPanels &panels, QObject *parent);
    ~AdvanceAccess() override;

    LoginView *loginView();
    AdvanceView *advanceView();
    // Runs from a click to the next; its timeout forgets the clicks.
    QTimer *clickTimer() const { return timer; }

    void countClick();
    void forgetClicks();
    void showAdvanceView();

Q_SIGNALS:
    void loginSucceeded();
    void advanceSettingDone(bool enable);

private:
    SettingPanels &panels;
    QTimer *timer;
    int clicks = 0;
    LoginView *loginDialog = nullptr;
    AdvanceView *advanceDialog = nullptr;
};

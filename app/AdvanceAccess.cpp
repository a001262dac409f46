/*
 * Counts clicks on the hidden advance button, opens the login dialog on the fifth click in a row,
 * and fills the advanced dialog from the panels when asked. The timer is restarted at every click,
 * so its timeout comes only after a second with no click; the window wires that timeout to
 * forgetClicks. Each dialog is created by its accessor on first use and kept. The dialogs' signals
 * surface as this object's own signals.
 */
#include "app/AdvanceAccess.h"

#include "app/AppTrace.h"
#include "app/SettingPanels.h"
#include "base/Trace.h"
#include "dialogs/AdvanceView.h"
#include "dialogs/LoginView.h"

#include <QTimer>

namespace {
const int kAdvanceIntervalMs = 1000;
const int kAdvanceClicks = 5;
}

AdvanceAccess::AdvanceAccess(SettingPanels &panels, QObject *parent)
    : QObject(parent), panels(panels), timer(new QTimer(this))
{
    timer->setObjectName(QStringLiteral("advanceTimer"));
}

// The dialogs have no parent: they go with this.
AdvanceAccess::~AdvanceAccess()
{
    delete loginDialog;
    delete advanceDialog;
}

LoginView *AdvanceAccess::loginView()
{
    if (!loginDialog) {
        loginDialog = new LoginView();
        loginDialog->setWindowFlags(Qt::SplashScreen);
        // A successful login is passed on as this object's loginSucceeded, which the window
        // answers by calling showAdvanceView.
        connect(loginDialog, &LoginView::loginSuccess, this, &AdvanceAccess::loginSucceeded);
    }
    return loginDialog;
}

AdvanceView *AdvanceAccess::advanceView()
{
    if (!advanceDialog) {
        advanceDialog = new AdvanceView();
        advanceDialog->setWindowFlags(Qt::SplashScreen);
        // Closing the advanced dialog surfaces as advanceSettingDone with the dialog's enable
        // flag.
        connect(advanceDialog, &AdvanceView::hideDialog, this, &AdvanceAccess::advanceSettingDone);
    }
    return advanceDialog;
}

void AdvanceAccess::countClick()
{
    Trace::line(appTrace(), QStringLiteral("advanceBtnClicked"));
    if (timer->isActive())
        timer->stop();
    // Example: clicks one to four each restart the one-second timer; the fifth equals
    // kAdvanceClicks, resets the count to 0 and blocks in exec() until the login closes.
    ++clicks;
    if (clicks == kAdvanceClicks) {
        Trace::line(appTrace(), QStringLiteral("loginView show"));
        clicks = 0;
        loginView()->exec();
    }
    // Also restarted after the fifth click; its timeout then finds the count already at 0.
    timer->start(kAdvanceIntervalMs);
}

void AdvanceAccess::forgetClicks()
{
    if (timer->isActive())
        timer->stop();
    Trace::line(appTrace(), QStringLiteral("advanceTimerHandler"));
    clicks = 0;
}

void AdvanceAccess::showAdvanceView()
{
    AdvanceView *view = advanceView();
    // The dialog is refilled at every opening, so it shows the panels' current firmware version,
    // OTP state and driver hours.
    view->setValues(AdvanceValues{panels.fwVersion(), panels.isOtpEnabled(), panels.driverHours()});
    view->exec();
}

/*
 * Ties the window to the station desk. The constructor subscribes to the desk's, its pipeline's
 * and the production record's signals, and each handler re-reads the desk to repaint one of these:
 * the status label, the Station menu's enabled actions, the lock on the panels or the batch view's
 * strip. Menu actions call the desk directly, through password prompts, or through lazily built
 * dialogs whose callbacks run the desk's sign-in and order opening. Record look-ups carry a ticket
 * and are answered by signal, and only the newest ticket's answer is used. A certificate is then
 * written on a thread of its own.
 */
#include "app/StationControls.h"
#include "ui_MainWindow.h"

#include "app/HeadTile.h"
#include "base/BackgroundWork.h"
#include "dialogs/Prompt.h"
#include "dialogs/ServicePassword.h"
#include "dialogs/SignInView.h"
#include "dialogs/WorkOrderView.h"
#include "dialogs/programView.h"
#include "records/ProductionRecord.h"
#include "reports/CertificateDocument.h"
#include "station/StationDesk.h"
#include "station/StationHead.h"
#include "station/StationPipeline.h"

#include <QAction>
#include <QMenu>
#include <QThread>

#include <memory>

StationControls::StationControls(StationDesk &desk, const Window &window, QObject *parent)
    : QObject(parent), desk(desk), window(window)
{
    // Every change the status line reflects re-renders the whole line and the menu's enabled
    // states from the desk, so the order these signals arrive in does not matter.
    connect(&desk, &StationDesk::operatorChanged, this, &StationControls::showStationLine);
    connect(&desk, &StationDesk::orderChanged, this, &StationControls::showStationLine);
    connect(&desk, &StationDesk::unitsMadeChanged, this, &StationControls::showStationLine);
    connect(&desk, &StationDesk::settingsLockChanged, this, &StationControls::showLock);
    connect(&desk, &StationDesk::signedOutWhenIdle, this, &StationControls::tellSignedOutWhenIdle);
    // Unit messages go to the batch view's strip while a series is open. Otherwise only refusals,
    // problems and failed ends pop up a warning, and an accepted or passed unit's message is
    // dropped (see showUnitMessage).
    connect(&desk, &StationDesk::unitAccepted, this, [this](const QString &serial) {
        showUnitMessage(tr("Unit %1 accepted: put its driver on the tool.").arg(serial), false);
    });
    connect(&desk, &StationDesk::unitRefused, this, [this](const QString &scan, const QString &reason) {
        // A refusal with no scan shows the reason alone. For example, scan SN100007 with reason
        // "already passed" gives "SN100007 refused: already passed".
        showUnitMessage(scan.isEmpty() ? reason : tr("%1 refused: %2").arg(scan, reason), true);
    });
    connect(&desk, &StationDesk::stationProblem, this, [this](const QString &text) { showUnitMessage(text, true); });
    connect(&desk, &StationDesk::unitEnded, this, [this](const UnitEnd &end) {
        // Only a failed end is flagged as a problem, so it is the one end that reaches a warning
        // box when no series strip shows it.
        showUnitMessage(end.passed ? tr("Unit %1 passed.").arg(end.serial)
                                   : tr("Unit %1 did not pass: %2. Its serial may be scanned again.").arg(end.serial, end.reason),
                        !end.passed);
    });
    connect(&desk, &StationDesk::orderComplete, this, &StationControls::showOrderComplete);
    // Head changes refresh that head's tile and the counts, while a refused scan only changes the
    // counts.
    connect(&desk.pipeline(), &StationPipeline::headChanged, this, &StationControls::showHead);
    connect(&desk.pipeline(), &StationPipeline::scanRefused, this, &StationControls::showSeriesCounts);
    connect(&desk.pipeline(), &StationPipeline::lockChanged, this, &StationControls::showStationLine);
    // Without a record, neither certificate nor scheduled-order answers can arrive. In that case
    // addMenu disables the certificate action and openOrder asks for nothing.
    if (window.record) {
        connect(window.record, &ProductionRecord::certificateRead, this, &StationControls::writeCertificate);
        connect(window.record, &ProductionRecord::scheduledOrdersRead, this, &StationControls::showScheduledOrders);
    }
}

StationControls::~StationControls()
{
    // A certificate being written when the window goes is finished first: its thread may not
    // outlive its object.
    if (certificateJob)
        certificateJob->wait();
    // Both dialogs are made without a parent on first use, so they are deleted here, and either
    // may still be null.
    delete signInDialog;
    delete orderDialog;
}

void StationControls::addMenu(QMenu *menu)
{
    QMenu *station = menu->addMenu(tr("Station"));
    station->setObjectName(QStringLiteral("stationMenu"));
    // Signing in goes through a dialog, while signing out and closing the order call the desk
    // directly, as they need no input.
    signInAction = station->addAction(tr("Sign in…"), this, &StationControls::signIn);
    signOutAction = station->addAction(tr("Sign out"), &desk, &StationDesk::signOut);
    station->addSeparator();
    openOrderAction = station->addAction(tr("Open work order…"), this, &StationControls::openOrder);
    closeOrderAction = station->addAction(tr("Close work order"), &desk, &StationDesk::closeOrder);
    unlockAction = station->addAction(tr("Unlock settings…"), this, &StationControls::unlockSettings);
    signInAction->setObjectName(QStringLiteral("signInAction"));
    signOutAction->setObjectName(QStringLiteral("signOutAction"));
    openOrderAction->setObjectName(QStringLiteral("openOrderAction"));
    closeOrderAction->setObjectName(QStringLiteral("closeOrderAction"));
    unlockAction->setObjectName(QStringLiteral("unlockAction"));
    station->addSeparator();
    offlineAction = station->addAction(tr("Allow working offline…"), this, &StationControls::allowWorkingOffline);
    offlineAction->setObjectName(QStringLiteral("offlineAction"));
    station->addSeparator();
    certificateAction = station->addAction(tr("Work order certificate…"), this, &StationControls::askForCertificate);
    certificateAction->setObjectName(QStringLiteral("certificateAction"));
    // Enabled only when a record exists, since askForCertificate sends its request to the record.
    certificateAction->setEnabled(window.record != nullptr);
    // Sets the other actions' enabled states from the desk as it stands now; until this runs,
    // showStationLine skips them.
    showStationLine();
}

SignInView *StationControls::signInView()
{
    if (!signInDialog) {
        // The dialog checks a name or badge through the desk, and the desk's answer and error text
        // go back to the dialog.
        signInDialog = new SignInView([this](const QString &nameOrBadge, QString *error) {
            return desk.signIn(nameOrBadge, error);
        });
        // Application modal: no other window of the tool takes input while it is open.
        signInDialog->setWindowModality(Qt::ApplicationModal);
    }
    return signInDialog;
}

WorkOrderView *StationControls::workOrderView()
{
    if (!orderDialog) {
        orderDialog = new WorkOrderView(
            [this](const WorkOrderView::Order &order, QString *error) {
                // Opening is left to the desk, which gets the order's number, profile file,
                // quantity and rework flag. The second callback looks up a part number's recipe
                // file for the dialog.
                return desk.openOrder(order.number, order.profilePath, order.quantity, order.rework, error);
            },
            [this](const QString &partNumber, QString *path, QString *error) {
                return desk.recipeOfPart(partNumber, path, error);
            });
        orderDialog->setWindowModality(Qt::ApplicationModal);
    }
    return orderDialog;
}

void StationControls::signIn()
{
    // Cleared each time, so the previous operator's entry does not show for the next one.
    signInView()->clear();
    signInView()->open();
}

// The orders the MES scheduled are read afresh each time, off the window's thread; the list
// fills in when they come.
void StationControls::openOrder()
{
    // The dialog opens at once, and the scheduled list arrives later through showScheduledOrders,
    // matched by the ticket kept here.
    workOrderView()->open();
    if (window.record)
        scheduledTicket = window.record->requestScheduledOrders();
}

void StationControls::showScheduledOrders(quint64 ticket, const ScheduledOrdersLookup &lookup)
{
    // An answer to an older request is dropped, as is any answer that comes before the dialog
    // exists. For example, ticket 4 arriving after the dialog was reopened and ticket 5 asked for
    // is ignored.
    if (ticket == scheduledTicket && orderDialog)
        orderDialog->showScheduled(lookup.orders, lookup.error);
}

// With the line's server away units are refused, as they cannot be checked against the line;
// an engineer may let the station claim them in its own file meanwhile (recorded).
void StationControls::allowWorkingOffline()
{
    QString typed;
    if (!Prompt::password(window.widget, tr("Allow working offline"),
                          tr("While the line's server cannot be reached, units are refused. Enter the service password "
                             "to check them against this station's record instead until the server is back; units "
                             "that passed at another station meanwhile are reported then. This is recorded."),
                          &typed))
        return;
    // The password is checked here, so the desk only hears of a match. A cancelled prompt has
    // already returned above with nothing said.
    if (!ServicePassword().matches(typed)) {
        Prompt::warning(window.widget, tr("Allow working offline"), tr("Wrong password: units stay refused while the "
                                                                       "line's server is away."));
        return;
    }
    desk.allowWorkingOffline();
    // Refreshes the line and disables the offline action, which stays off while offline work is
    // allowed.
    showStationLine();
}

void StationControls::unlockSettings()
{
    QString typed;
    if (!Prompt::password(window.widget, tr("Unlock settings"),
                          tr("The work order's settings are locked. Enter the service password to change them; the "
                             "unlock is recorded."),
                          &typed))
        return;
    if (!ServicePassword().matches(typed)) {
        Prompt::warning(window.widget, tr("Unlock settings"), tr("Wrong password: the settings stay locked."));
        return;
    }
    desk.unlockSettings();
}

void StationControls::showLock(bool locked)
{
    // When locking with an order open, the panels first show the order's profile, so the values
    // they lock are the order's.
    if (locked && desk.hasOrder())
        window.showProfile(desk.order().profile);
    window.lockPanels(locked);
    // The actions that change settings follow the lock, and then the line refreshes to show
    // "settings locked" or "settings unlocked".
    for (QAction *action : window.lockedActions)
        action->setEnabled(!locked);
    showStationLine();
}

QString StationControls::stationLine() const
{
    const StationPipeline &line = desk.pipeline();
    const QString lockText = line.isLocked() ? StationPipeline::lockedText(line.lockReason()) : QString();
    // With nobody signed in and no order, the line is only the pipeline's lock text, which is
    // empty when the pipeline is unlocked.
    if (!desk.isSignedIn() && !desk.hasOrder())
        return lockText;
    QStringList parts;
    // Parts are joined with " · ". For example, operator Ana with order WO-7 of 100 units, its
    // count still loading and its settings locked, gives "Operator Ana · Work order WO-7: … of 100
    // units · settings locked".
    parts << (desk.isSignedIn() ? tr("Operator %1").arg(desk.signedInOperator()) : tr("No operator signed in"));
    if (desk.hasOrder()) {
        // The count comes from the record in the background: "…" until it has.
        parts << tr("Work order %1: %2 of %3 units%4")
                     .arg(desk.order().number)
                     .arg(desk.unitsMade() < 0 ? QStringLiteral("…") : QString::number(desk.unitsMade()))
                     .arg(desk.order().quantity)
                     .arg(desk.isRework() ? tr(", rework") : QString());
        parts << (desk.settingsLocked() ? tr("settings locked") : tr("settings unlocked"));
    }
    if (!lockText.isEmpty())
        parts << lockText;
    return parts.join(QStringLiteral(" · "));
}

void StationControls::showStationLine()
{
    const QString line = stationLine();
    window.ui->stationStatusLabel->setText(line);
    if (batchDialog)
        batchDialog->showStationOrder(line);
    // signInAction is set only in addMenu, together with all the other actions. Before the menu
    // exists, only the label and the batch view are updated.
    if (!signInAction)
        return;
    signOutAction->setEnabled(desk.isSignedIn());
    openOrderAction->setEnabled(desk.isSignedIn());
    closeOrderAction->setEnabled(desk.hasOrder());
    unlockAction->setEnabled(desk.settingsLocked());
    // Unlock is offered only while the settings are locked, and the offline permission only until
    // it is granted.
    offlineAction->setEnabled(!desk.isOfflineAllowed());
}

void StationControls::showBatchView(programView *view)
{
    // Connects only the first time a given view is shown, so showing the same view again does not
    // double its scans or close requests.
    if (batchDialog != view) {
        batchDialog = view;
        connect(view, &programView::serialScanned, &desk, &StationDesk::scan);
        connect(view, &programView::closeOrderClicked, this, &StationControls::closeOrderFromView);
    }
    // The strip shows only while a series is open. Tiles, counts and the line are refreshed each
    // time the view is shown.
    view->showStation(desk.isSeriesOpen());
    showTiles();
    showSeriesCounts();
    view->showStationOrder(stationLine());
    if (desk.isSeriesOpen())
        view->showUnitMessage(tr("Scan the first unit's label."), false);
}

void StationControls::showUnitMessage(const QString &text, bool problem)
{
    // Outside an open series, or with no batch view, only problems are shown, as a warning box;
    // other messages are dropped.
    if (batchDialog && desk.isSeriesOpen())
        batchDialog->showUnitMessage(text, problem);
    else if (problem)
        Prompt::warning(window.widget, tr("Station"), text);
}

void StationControls::tellSignedOutWhenIdle(const QString &name)
{
    // Nobody is at the station: the desk has ended its series; its view goes, and the next
    // operator signs in.
    if (batchDialog)
        batchDialog->done(QDialog::Rejected);
    Prompt::information(window.widget, tr("Station"),
                        tr("%1 was signed out after a time without activity. Sign in to go on.").arg(name));
}

// A tile for each head of the series, built afresh for each series; none without one.
void StationControls::showTiles()
{
    // tiles maps each head to its tile for showHead. The widget list goes to the view even when
    // empty, that is, when no series is open.
    tiles.clear();
    QList<QWidget *> shown;
    if (desk.isSeriesOpen()) {
        for (StationHead *head : desk.pipeline().heads()) {
            auto *tile = new HeadTile;
            tile->showHead(*head);
            tiles.insert(head, tile);
            shown << tile;
        }
    }
    batchDialog->setTiles(shown);
}

void StationControls::showHead(StationHead *head)
{
    // A head without a tile, or whose tile was deleted (the QPointer reads null), is ignored. A
    // tile being present means showTiles ran, so batchDialog is set.
    HeadTile *tile = tiles.value(head);
    if (!tile)
        return;
    tile->showHead(*head);
    // The tile's contents may change size, so the view re-fits its tiles; a head change can also
    // move the series counts.
    batchDialog->fitTiles();
    showSeriesCounts();
}

void StationControls::showSeriesCounts()
{
    // Counts show only in an open series' strip, so without one a refused scan changes nothing on
    // screen.
    if (!batchDialog || !desk.isSeriesOpen())
        return;
    const StationPipeline &line = desk.pipeline();
    batchDialog->showSeriesCounts(line.passedCount(), line.failedCount(), line.refusedCount());
}

void StationControls::showOrderComplete(const QString &text)
{
    if (batchDialog && desk.isSeriesOpen())
        batchDialog->showOrderComplete(text);
}

// The order is done with: its view goes (ending the series) and the order is closed.
void StationControls::closeOrderFromView()
{
    if (batchDialog)
        batchDialog->done(QDialog::Accepted);
    desk.closeOrder();
}

// Asks for the order (the open one by default) and the file, then for the record's look-up;
// writeCertificate goes on when it comes.
void StationControls::askForCertificate()
{
    const QString title = tr("Work order certificate");
    QString number;
    if (!Prompt::text(window.widget, title, tr("Work order:"), desk.hasOrder() ? desk.order().number : QString(),
                      &number))
        return;
    // Spaces are trimmed. An empty number, or a cancelled prompt or file dialog, ends with nothing
    // requested.
    number = number.trimmed();
    if (number.isEmpty())
        return;
    // The file name is proposed from the number, and an empty path means the save dialog was
    // cancelled.
    const QString path = Prompt::saveFileName(window.widget, title, CertificateDocument::defaultFileName(number));
    if (path.isEmpty())
        return;
    certificatePath = path;
    // Disabled until the answer is handled, so a second request cannot overlap. writeCertificate
    // enables it again on failure or once the thread has finished.
    certificateAction->setEnabled(false);
    // The ticket lets writeCertificate ignore an answer to any other request.
    certificateTicket = window.record->requestCertificate(number);
}

// The document is drawn and written on a thread of its own (thousands of units take seconds);
// the window says where it went, or why not, when it is done.
void StationControls::writeCertificate(quint64 ticket, const CertificateLookup &lookup)
{
    if (ticket != certificateTicket)
        return;
    const QString title = tr("Work order certificate");
    const QString number = lookup.certificate.workOrder;
    // Covers either a read error or an order the record has no run of. The action is enabled
    // again, and the warning says which case it was.
    if (!lookup.error.isEmpty() || !lookup.certificate.known()) {
        certificateAction->setEnabled(true);
        Prompt::warning(window.widget, title,
                        lookup.error.isEmpty()
                            ? tr("The production record holds no run of work order %1.").arg(number)
                            : tr("The production record cannot be read: %1").arg(lookup.error));
        return;
    }
    struct Outcome
    {
        bool written = false;
        QString error;
        int pages = 0;
    };
    // Shared between the thread, which fills it, and the finished handler, which reads it;
    // whichever lets go last frees it.
    const auto outcome = std::make_shared<Outcome>();
    // The path and certificate are captured by value, so the thread uses its own copies rather
    // than members that a later request could change.
    const QString path = certificatePath;
    const OrderCertificate certificate = lookup.certificate;
    // The token keeps BackgroundWork::pending above zero until the finished handler resets it.
    certificateWork = BackgroundWork::begin();
    certificateJob = QThread::create([outcome, certificate, path] {
        outcome->written = CertificateDocument::write(certificate, path, &outcome->error, &outcome->pages);
    });
    // Connected with this as the context, so the handler runs on this object's thread after the
    // job's work has returned.
    connect(certificateJob, &QThread::finished, this, [this, outcome, path, number, title] {
        certificateWork.reset();
        certificateAction->setEnabled(true);
        if (outcome->written)
            Prompt::information(window.widget, title,
                                tr("The certificate of work order %1 was written to %2 (%3 pages), its runs to %4.")
                                    .arg(number, path)
                                    .arg(outcome->pages)
                                    .arg(CertificateDocument::csvPathOf(path)));
        else
            Prompt::warning(window.widget, title,
                            tr("The certificate of work order %1 was not written: %2").arg(number, outcome->error));
    });
    // The thread object deletes itself after finishing. certificateJob, being a QPointer, then
    // reads null, so the destructor waits only for a job still present.
    connect(certificateJob, &QThread::finished, certificateJob, &QObject::deleteLater);
    // Started only after both connections are made, so the finished signal cannot be missed.
    certificateJob->start();
}

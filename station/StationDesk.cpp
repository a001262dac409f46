/*
 * Runs the station for the window: the operator's shift with its idle timer, one open work order
 * whose recipe is checked against the session's product list, and a series started through the
 * pipeline held in line. Signals from the session, the unit claims and the pipeline become the
 * desk's own signals, and shift and order changes become station events in the record. An order's
 * unit count is requested in the background under a ticket, and only the answer to the latest
 * ticket is shown. Sign-in must come before opening an order, and an open order before starting a
 * series. Closing the order, the session's series closing, or an idle sign-out all end the
 * pipeline's series.
 */
#include "station/StationDesk.h"

#include "files/SettingsProfile.h"
#include "labels/LabelTemplate.h"
#include "link/DriverSession.h"
#include "link/LinkClock.h"
#include "link/RunOutcome.h"
#include "records/ProductionRecord.h"
#include "station/OperatorList.h"
#include "station/SerialRule.h"
#include "records/UnitClaims.h"
#include "station/HeadLink.h"
#include "station/ScannerInput.h"
#include "station/StationHead.h"
#include "station/StationPipeline.h"

namespace {
// The settings give the idle time in minutes, while the timer takes milliseconds.
const double millisecondsPerMinute = 60000;
}

// Members are built in declaration order, and claims is declared before line, so the pipeline
// receives a UnitClaims that already exists.
StationDesk::StationDesk(ProductionRecord &record, DriverSession &session, LinkClock &clock, QObject *parent)
    : QObject(parent), record(record), session(session), settings(StationSettings::load()),
      idleTimer(clock.createTimer(QStringLiteral("stationIdleTimer"), this)),
      claims(std::make_unique<UnitClaims>(record.settings())), line(new StationPipeline(record, claims.get(), this)),
      clock(clock)
{
    // The window's one head is named for the port or reader its session links to.
    StationHead *head = line->addHead(session, QString());
    // The head starts with an empty tool name and takes the interface text each time the session
    // links.
    connect(&session, &DriverSession::interfaceLinked, head,
            [head](int, const QString &interfaceText) { head->setToolName(interfaceText); });
    connect(idleTimer, &LinkTimer::timeout, this, &StationDesk::idleTimeout);
    // The series ends with the batch view (Done, Escape, closed) or when the link is lost.
    connect(&session, &DriverSession::seriesChanged, this, [this](DriverSession::Series series) {
        // Other series states leave the pipeline as it is.
        if (series == DriverSession::Series::Closed)
            line->end();
    });
    connect(claims.get(), &UnitClaims::unitsMadeRead, this, [this](quint64 ticket, int count, const QString &error) {
        // Answers to earlier requests, for an order since closed or replaced, carry another ticket
        // and are dropped.
        if (ticket != madeTicket)
            return;
        if (!error.isEmpty())
            emit stationProblem(tr("Cannot count the work order's units in the production record: %1").arg(error));
        else
            setMade(count);
    });
    connectPipeline();
}

// The pipeline goes first: it lets go of its claims while they can still be let go.
StationDesk::~StationDesk()
{
    // Left to the QObject parent, the pipeline would only be deleted after the members, when
    // claims is already destroyed.
    delete line;
    // The further heads' sessions were handed to the pipeline, so they are destroyed only after
    // it.
    furtherHeads.clear();
}

void StationDesk::reloadSettings()
{
    // Only later calls read the new values. A running idle timer keeps its period until it is
    // restarted.
    settings = StationSettings::load();
}

bool StationDesk::signIn(const QString &nameOrBadge, QString *error)
{
    QString name;
    // The list is built from the settings on each sign-in, so a reloaded list applies at once.
    if (!OperatorList(settings.operators).signIn(nameOrBadge, &name, error))
        return false;
    // A different operator first ends the earlier shift, which is logged under the old name. The
    // same operator signing in again only logs a new sign-in and restarts the idle time.
    if (isSignedIn() && name != operatorName)
        signOut();
    operatorName = name;
    line->setOperator(operatorName);
    // Logged after the name is set, so the event carries the new operator.
    addEvent(StationEvent::signedIn);
    restartIdleTimer();
    emit operatorChanged(operatorName);
    return true;
}

void StationDesk::signOut()
{
    if (!isSignedIn())
        return;
    // Logged before the name is cleared, so the event names who left.
    addEvent(StationEvent::signedOut);
    operatorName.clear();
    line->setOperator(QString());
    idleTimer->stopIfActive();
    emit operatorChanged(QString());
}

void StationDesk::noteActivity()
{
    if (isSignedIn())
        restartIdleTimer();
}

void StationDesk::restartIdleTimer()
{
    // Zero or a negative idle time turns idle sign-out off.
    if (settings.idleMinutes <= 0) {
        idleTimer->stopIfActive();
        return;
    }
    // Example: 15 minutes gives 900000 ms. The qMax keeps the period at least 1 ms.
    idleTimer->start(qMax(1, qRound(settings.idleMinutes * millisecondsPerMinute)));
}

// A unit being programmed is no activity of the operator's, but nobody signs out under it:
// the shift ends once the run has ended.
void StationDesk::idleTimeout()
{
    if (session.state() == DriverSession::State::Programming)
        return;   // the timer repeats: the next period looks again
    idleTimer->stopIfActive();
    // The name is copied for signedOutWhenIdle because it is cleared below, while the event logged
    // next still carries it.
    const QString name = operatorName;
    addEvent(StationEvent::idleSignedOut,
             QStringLiteral("no activity for %1 minutes").arg(settings.idleMinutes));
    // Nobody is at the station: its series ends (a driver being programmed is finished first).
    line->end();
    // Unlike signOut, this path also ends the series. The timer was already stopped above.
    operatorName.clear();
    line->setOperator(QString());
    emit operatorChanged(QString());
    emit signedOutWhenIdle(name);
}

bool StationDesk::openOrder(const QString &number, const QString &profilePath, int quantity, bool asRework,
                            QString *error)
{
    if (!isSignedIn()) {
        *error = tr("Sign in before opening a work order.");
        return false;
    }
    WorkOrder opened;
    // The order and its recipe are both checked before the current order is closed, so a failed
    // open leaves the open order untouched.
    if (!WorkOrder::open(number, profilePath, quantity, &opened, error))
        return false;
    DriverSettings recipeSettings;
    if (!recipeOf(opened, &recipeSettings, error))
        return false;
    // Logs and ends the previous order, including its series and batch, before the new order's
    // fields are set.
    closeOrder();
    currentOrder = opened;
    orderOpen = true;
    rework = asRework;
    unlocked = false;
    // Stays -1 until the background count answers, so isOrderComplete is false meanwhile.
    made = -1;
    addEvent(StationEvent::orderOpened, QStringLiteral("profile %1, %2 units%3, recipe %4")
                                            .arg(profilePath)
                                            .arg(quantity)
                                            .arg(asRework ? QStringLiteral(", rework") : QString())
                                            .arg(opened.recipeHash));
    emit orderChanged();
    // Every newly opened order is locked, even if the previous one had been unlocked.
    emit settingsLockChanged(true);
    // Counted in the background: the order is open at once, its count shown when it comes.
    madeTicket = claims->requestUnitsMade(currentOrder.number, rework);
    return true;
}

bool StationDesk::recipeOfPart(const QString &partNumber, QString *path, QString *error) const
{
    return WorkOrder::recipeOfPart(settings.recipeFolder, partNumber, path, error);
}

void StationDesk::closeOrder()
{
    if (!orderOpen)
        return;
    line->end();
    if (session.isBatchOpen())
        session.endBatch();
    // Logged while orderOpen is still true, so the event carries the order number. A count that
    // never arrived shows as 0.
    addEvent(StationEvent::orderClosed, QStringLiteral("%1 of %2 units made").arg(qMax(made, 0)).arg(currentOrder.quantity));
    orderOpen = false;
    unlocked = false;
    rework = false;
    made = -1;
    madeTicket = 0;
    currentOrder = WorkOrder();
    emit orderChanged();
    emit settingsLockChanged(false);
}

void StationDesk::unlockSettings()
{
    // Does nothing without an open order or when already unlocked, so the event is logged at most
    // once per order.
    if (!settingsLocked())
        return;
    unlocked = true;
    addEvent(StationEvent::settingsUnlocked);
    emit settingsLockChanged(false);
}

void StationDesk::allowWorkingOffline()
{
    if (offlineAllowed)
        return;
    // Once allowed, offline work stays on for the desk's lifetime: closing an order does not reset
    // it.
    offlineAllowed = true;
    claims->setOfflineAllowed(true);
    addEvent(StationEvent::offlineAllowed);
}

// The product list's entry for the order's profile; -1 when the list has none (entry 0 is
// the list's "no product").
int StationDesk::productIndexOf(const WorkOrder &order) const
{
    const QList<ProductRecord> &products = session.products();
    // The first product whose model code the profile matches wins.
    for (int i = 1; i < products.size(); ++i)
        if (order.profile.matchesModelCode(products.at(i).modelCode))
            return i;
    return -1;
}

// The order's recipe as the driver's settings, for the product its profile is for.
bool StationDesk::recipeOf(const WorkOrder &order, DriverSettings *recipeSettings, QString *error) const
{
    const int index = productIndexOf(order);
    if (index < 0) {
        *error = tr("The work order's profile is for model %1, which is not in the product list.")
                     .arg(order.profile.modelCode);
        return false;
    }
    QString problem;
    // The profile is converted onto default DriverSettings, so nothing from the panels enters the
    // locked recipe.
    if (SettingsProfile::toSettings(order.profile, session.products().at(index), DriverSettings(), recipeSettings,
                                    &problem))
        return true;
    *error = tr("The work order's profile cannot be programmed: %1").arg(problem);
    return false;
}

bool StationDesk::startSeries(const DriverSettings &panelSettings, QString *error)
{
    if (!orderOpen) {
        *error = tr("No work order is open.");
        return false;
    }
    if (!isSignedIn()) {
        *error = tr("Sign in before programming units.");
        return false;
    }
    SeriesPlan plan;
    // An empty setting falls back to the default pattern. The rule is built anew for each series,
    // so a reloaded pattern applies.
    plan.rule = SerialRule(settings.serialPattern.isEmpty() ? SerialRule::defaultPattern() : settings.serialPattern);
    if (!plan.rule.isValid()) {
        *error = plan.rule.patternError();
        return false;
    }
    plan.labelLayout = LabelTemplate::builtIn();
    // A template that fails to load refuses the series with load's error. With no template set,
    // the built-in layout is used.
    if (!settings.labelTemplate.isEmpty() && !plan.labelLayout.load(settings.labelTemplate, error))
        return false;
    plan.labelQueue = settings.labelQueue;
    plan.order = currentOrder;
    plan.rework = rework;
    plan.settings = panelSettings;
    if (unlocked) {
        // What this series programs is what the panels hold: its runs say so by its hash.
        plan.order.recipe = SettingsProfile::fromSettings(panelSettings, currentOrder.modelCode()).toText().toUtf8();
        plan.order.recipeHash = WorkOrder::hashOf(plan.order.recipe);
    } else if (!recipeOf(currentOrder, &plan.settings, error)) {
        return false;
    }
    // With no matching product this gives 0, the list's "no product" entry. The locked path has
    // already been refused above in that case.
    plan.productIndex = qMax(productIndexOf(currentOrder), 0);
    // Heads named in a reloaded setting join here, before the pipeline starts.
    addFurtherHeads();
    if (!line->start(plan, error))
        return false;
    // The scanner opens only after a successful start, so a failed start opens no scanner.
    openScanner();
    return true;
}

// The settings' further tools join the window's own as heads, once, with its product list.
void StationDesk::addFurtherHeads()
{
    for (const QString &port : settings.heads) {
        // A port that already has a head is skipped, so repeated series add each port once. A port
        // removed from the settings keeps its head.
        const bool known = std::any_of(furtherHeads.begin(), furtherHeads.end(),
                                       [&](const std::unique_ptr<HeadLink> &head) { return head->port() == port; });
        if (known)
            continue;
        furtherHeads.push_back(std::make_unique<HeadLink>(port, session.products(), clock));
        // The verify setting is copied once, when the head is made; later changes to the window's
        // session do not reach it.
        furtherHeads.back()->session().setVerifyAfterProgramming(session.verifiesAfterProgramming());
        line->addHead(furtherHeads.back()->session(), port);
    }
}

bool StationDesk::isSeriesOpen() const
{
    return line->isOpen();
}

void StationDesk::openScanner()
{
    // The scanner of an earlier series is deleted first, which closes its port before the port is
    // opened again.
    delete scanner;
    scanner = nullptr;
    // With no port set, scans come only through scan() from the window's field.
    if (settings.scannerPort.isEmpty())
        return;
    scanner = new ScannerInput(this);
    connect(scanner, &ScannerInput::scanned, this, &StationDesk::scan);
    // The scanner's port went away: the keyboard field still takes scans.
    connect(scanner, &ScannerInput::ended, this, [this] {
        emit stationProblem(tr("The scanner on %1 is gone. Scan into the serial field.").arg(settings.scannerPort));
    });
    QString portProblem;
    // A port that cannot be opened is reported, but the series stays open.
    if (!scanner->openPort(settings.scannerPort, settings.scannerBaud, &portProblem))
        emit stationProblem(tr("The scanner on %1 cannot be used: %2. Scan into the serial field.")
                                .arg(settings.scannerPort, portProblem));
}

void StationDesk::connectPipeline()
{
    // The head argument is dropped, since the desk reports for the station as a whole.
    connect(line, &StationPipeline::runRecorded, this,
            [this](StationHead *, const RunOutcome &outcome) { emit runRecorded(outcome); });
    connect(line, &StationPipeline::runStored, this,
            [this](StationHead *, const RunOutcome &outcome) { emit runStored(outcome); });
    connect(line, &StationPipeline::unitAdmitted, this,
            [this](StationHead *, const QString &serial) { emit unitAccepted(serial); });
    connect(line, &StationPipeline::unitEnded, this, &StationDesk::unitEnded);
    connect(line, &StationPipeline::scanRefused, this, &StationDesk::unitRefused);
    connect(line, &StationPipeline::driverTurnedAway, this,
            [this](StationHead *, const QString &text) { emit stationProblem(text); });
    connect(line, &StationPipeline::stationProblem, this, &StationDesk::stationProblem);
    connect(line, &StationPipeline::labelNotPrinted, this, [this](const QString &serial, const QString &why) {
        emit stationProblem(StationPipeline::labelNotPrintedText(serial, why));
    });
    // Counts that arrive after the order was closed are ignored.
    connect(line, &StationPipeline::unitsMadeChanged, this, [this](int count) {
        if (orderOpen)
            setMade(count);
    });
    connect(line, &StationPipeline::orderComplete, this, &StationDesk::orderComplete);
    // The scanner goes with the series, so no scans come from its port until the next series opens
    // one.
    connect(line, &StationPipeline::seriesEnded, this, [this] {
        delete scanner;
        scanner = nullptr;
    });
}

void StationDesk::setMade(int count)
{
    made = count;
    emit unitsMadeChanged(made, currentOrder.quantity);
}

void StationDesk::scan(const QString &text)
{
    // Any scan restarts a signed-in operator's idle time, even one that is refused afterwards.
    noteActivity();
    if (!isSignedIn()) {
        emit unitRefused(text, tr("Sign in before scanning units."));
        return;
    }
    line->scan(text);
}

bool StationDesk::reprintLabel(const RunRecord &run, QString *error)
{
    // Only a program run that passed and has a serial qualifies. Any other action or result is
    // refused.
    if (run.action != QLatin1String("program") || run.result != QLatin1String("ok") || run.unitSerial.isEmpty()) {
        *error = tr("Only a unit that passed has a label.");
        return false;
    }
    if (settings.labelQueue.isEmpty()) {
        *error = tr("This station has no label queue (station/labelQueue).");
        return false;
    }
    LabelTemplate layout = LabelTemplate::builtIn();
    // The layout is loaded on each reprint, so an edited template is used.
    if (!settings.labelTemplate.isEmpty() && !layout.load(settings.labelTemplate, error))
        return false;
    line->reprintLabel(run, settings.labelQueue, layout);
    return true;
}

void StationDesk::addEvent(const QString &event, const QString &detail)
{
    // Each event carries the current operator and, while an order is open, its number. The callers
    // log before clearing those fields so the values are kept.
    StationEvent entry;
    entry.operatorName = operatorName;
    entry.event = event;
    entry.workOrder = orderOpen ? currentOrder.number : QString();
    entry.detail = detail;
    record.addEvent(entry);
}

#include "station/StationDesk.h"

#include "files/SettingsProfile.h"
#include "labels/LabelTemplate.h"
#include "link/DriverSession.h"
#include "link/LinkClock.h"
#include "link/RunOutcome.h"
#include "records/ProductionRecord.h"
#include "station/OperatorList.h"
#include "station/SerialRule.h"
#include "station/StationUnits.h"
#include "station/UnitCheck.h"

namespace {
// How long the window waits for the record to count an order's units.
const int recordLimitMs = 30000;
const double millisecondsPerMinute = 60000;
}

StationDesk::StationDesk(ProductionRecord &record, DriverSession &session, LinkClock &clock, QObject *parent)
    : QObject(parent), record(record), session(session), settings(StationSettings::load()),
      idleTimer(clock.createTimer(QStringLiteral("stationIdleTimer"), this))
{
    connect(idleTimer, &LinkTimer::timeout, this, &StationDesk::idleTimeout);
    // The series ends with the batch view (Done, Escape, closed) or when the link is lost.
    connect(&session, &DriverSession::seriesChanged, this, [this](DriverSession::Series series) {
        if (series == DriverSession::Series::Closed)
            endSeries();
    });
}

StationDesk::~StationDesk() = default;

void StationDesk::reloadSettings()
{
    settings = StationSettings::load();
}

bool StationDesk::signIn(const QString &nameOrBadge, QString *error)
{
    QString name;
    if (!OperatorList(settings.operators).signIn(nameOrBadge, &name, error))
        return false;
    if (isSignedIn() && name != operatorName)
        signOut();
    operatorName = name;
    addEvent(StationEvent::signedIn);
    restartIdleTimer();
    emit operatorChanged(operatorName);
    return true;
}

void StationDesk::signOut()
{
    if (!isSignedIn())
        return;
    addEvent(StationEvent::signedOut);
    operatorName.clear();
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
    if (settings.idleMinutes <= 0) {
        idleTimer->stopIfActive();
        return;
    }
    idleTimer->start(qMax(1, qRound(settings.idleMinutes * millisecondsPerMinute)));
}

// A unit being programmed is no activity of the operator's, but nobody signs out under it:
// the shift ends once the run has ended.
void StationDesk::idleTimeout()
{
    if (session.state() == DriverSession::State::Programming)
        return;   // the timer repeats: the next period looks again
    idleTimer->stopIfActive();
    const QString name = operatorName;
    addEvent(StationEvent::idleSignedOut,
             QStringLiteral("no activity for %1 minutes").arg(settings.idleMinutes));
    operatorName.clear();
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
    if (!WorkOrder::open(number, profilePath, quantity, &opened, error))
        return false;
    QString readError;
    const int unitsSoFar = UnitCheck::unitsMade(record, opened, recordLimitMs, &readError);
    if (!readError.isEmpty()) {
        *error = tr("Cannot count the work order's units in the production record: %1").arg(readError);
        return false;
    }
    DriverSettings recipeSettings;
    if (!recipeOf(opened, &recipeSettings, error))
        return false;
    closeOrder();
    currentOrder = opened;
    orderOpen = true;
    rework = asRework;
    unlocked = false;
    made = unitsSoFar;
    addEvent(StationEvent::orderOpened, QStringLiteral("profile %1, %2 units%3, recipe %4")
                                            .arg(profilePath)
                                            .arg(quantity)
                                            .arg(asRework ? QStringLiteral(", rework") : QString())
                                            .arg(opened.recipeHash));
    emit orderChanged();
    emit settingsLockChanged(true);
    emit unitsMadeChanged(made, currentOrder.quantity);
    return true;
}

void StationDesk::closeOrder()
{
    if (!orderOpen)
        return;
    if (session.isBatchOpen())
        session.endBatch();
    endSeries();
    addEvent(StationEvent::orderClosed, QStringLiteral("%1 of %2 units made").arg(made).arg(currentOrder.quantity));
    orderOpen = false;
    unlocked = false;
    rework = false;
    currentOrder = WorkOrder();
    emit orderChanged();
    emit settingsLockChanged(false);
}

void StationDesk::unlockSettings()
{
    if (!settingsLocked())
        return;
    unlocked = true;
    addEvent(StationEvent::settingsUnlocked);
    emit settingsLockChanged(false);
}

// The product list's entry for the order's profile; -1 when the list has none (entry 0 is
// the list's "no product").
int StationDesk::productIndexOf(const WorkOrder &order) const
{
    const QList<ProductRecord> &products = session.products();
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
    const SerialRule rule(settings.serialPattern.isEmpty() ? SerialRule::defaultPattern() : settings.serialPattern);
    if (!rule.isValid()) {
        *error = rule.patternError();
        return false;
    }
    LabelTemplate layout = LabelTemplate::builtIn();
    if (!settings.labelTemplate.isEmpty() && !layout.load(settings.labelTemplate, error))
        return false;
    DriverSettings programmed = panelSettings;
    WorkOrder seriesOrder = currentOrder;
    if (unlocked) {
        // What this series programs is what the panels hold: its runs say so by its hash.
        seriesOrder.recipe = SettingsProfile::fromSettings(panelSettings, currentOrder.modelCode()).toText().toUtf8();
        seriesOrder.recipeHash = WorkOrder::hashOf(seriesOrder.recipe);
    } else if (!recipeOf(currentOrder, &programmed, error)) {
        return false;
    }
    units = std::make_unique<StationUnits>(seriesOrder, rule, rework, operatorName, record, session);
    connectUnits();
    if (!settings.labelQueue.isEmpty())
        units->printLabels(settings.labelQueue, layout, programmed.outputCurrent);
    if (!settings.scannerPort.isEmpty()) {
        QString portProblem;
        if (!units->scanner().openPort(settings.scannerPort, settings.scannerBaud, &portProblem))
            emit stationProblem(tr("The scanner on %1 cannot be used: %2. Scan into the serial field.")
                                    .arg(settings.scannerPort, portProblem));
    }
    session.setUnitGate(true);
    const int product = productIndexOf(currentOrder);
    if (product > 0)
        session.chooseProduct(product);
    session.startBatch(programmed);
    return true;
}

void StationDesk::connectUnits()
{
    StationUnits *series = units.get();
    connect(series, &StationUnits::accepted, this, &StationDesk::unitAccepted);
    connect(series, &StationUnits::refused, this, &StationDesk::unitRefused);
    connect(series, &StationUnits::orderComplete, this, [this](const QString &text) { emit unitRefused(QString(), text); });
    connect(series, &StationUnits::recordUnreadable, this, [this](const QString &text) {
        emit stationProblem(tr("Cannot check the unit against the production record: %1").arg(text));
    });
    connect(series, &StationUnits::labelFailed, this, [this](const QString &serial, const QString &why) {
        emit stationProblem(tr("The label of unit %1 was not printed: %2").arg(serial, why));
    });
    connect(series, &StationUnits::notice, this, &StationDesk::stationProblem);
    // The scanner's port went away: the keyboard field still takes scans.
    connect(series, &StationUnits::scansEnded, this, [this] {
        if (!settings.scannerPort.isEmpty())
            emit stationProblem(tr("The scanner on %1 is gone. Scan into the serial field.").arg(settings.scannerPort));
    });
}

void StationDesk::endSeries()
{
    if (!units)
        return;
    units.reset();
    session.setUnitGate(false);
}

void StationDesk::scan(const QString &text)
{
    noteActivity();
    if (!units) {
        emit unitRefused(text, tr("No series is open: open a work order and press Program."));
        return;
    }
    if (!isSignedIn()) {
        emit unitRefused(text, tr("Sign in before scanning units."));
        return;
    }
    units->scan(text);
}

void StationDesk::stamp(RunRecord &run)
{
    if (units && run.action == QLatin1String("program"))
        units->stamp(run);
    else if (isSignedIn())
        run.operatorName = operatorName;
}

void StationDesk::runEnded(const RunOutcome &outcome)
{
    if (!units || outcome.action != RunOutcome::Action::Program)
        return;
    const RunRecord &run = units->lastStamped();
    if (run.result == QLatin1String("ok") && !run.unitSerial.isEmpty() && !run.rework) {
        ++made;
        emit unitsMadeChanged(made, currentOrder.quantity);
    }
    units->unitDone();
}

void StationDesk::addEvent(const QString &event, const QString &detail)
{
    StationEvent entry;
    entry.operatorName = operatorName;
    entry.event = event;
    entry.workOrder = orderOpen ? currentOrder.number : QString();
    entry.detail = detail;
    record.addEvent(entry);
}

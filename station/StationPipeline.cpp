/*
 * Drives a series across several heads. Scans are queued, read for a serial, matched to a free
 * head, claimed through UnitClaims, admitted to that head's driver session, and settled when the
 * head's run finishes. Claim answers, unit counts and store results come back as signals, and
 * tickets (claimsAsked, storesAsked, madeTicket) tie each answer to the head or run that asked for
 * it. A head holding a serial is busy, and wait tickets decide which free head takes the next
 * unit. start opens the series; after finish or end, endIfDone closes it once nothing is queued,
 * asked for or in hand.
 */
#include "station/StationPipeline.h"

#include "files/Profile.h"
#include "files/SettingsProfile.h"
#include "labels/LabelData.h"
#include "link/DriverSession.h"
#include "records/ProductionRecord.h"
#include "records/RunRecordOf.h"
#include "records/StationEvent.h"
#include "records/UnitClaims.h"
#include "station/LabelJobs.h"
#include "station/StationHead.h"

#include <QRegularExpression>

namespace {
// A head's own label, as printed on its fixture: "HEAD-2".
const QRegularExpression &headLabel()
{
    // Built once and reused. The match is case-insensitive and takes no leading zero, so "head-2"
    // matches while "HEAD-0" and "HEAD-02" do not.
    static const QRegularExpression label(QStringLiteral("^HEAD-([1-9][0-9]*)$"),
                                          QRegularExpression::CaseInsensitiveOption);
    return label;
}

bool isProgramRun(const RunOutcome &outcome)
{
    return outcome.action == RunOutcome::Action::Program;
}

// A driver of another model, turned away before anything was written to it.
bool wasTurnedAway(const RunOutcome &outcome)
{
    // All three must hold: a mismatch that wrote something or made an attempt counts as a failed
    // run of the unit.
    return outcome.result == RunOutcome::Result::ModelMismatch && !outcome.wrote && outcome.attempts == 0;
}
}

StationPipeline::StationPipeline(ProductionRecord &record, UnitClaims *claims, QObject *parent)
    : QObject(parent), record(record), claims(claims), labels(new LabelJobs(this))
{
    if (claims) {
        connect(claims, &UnitClaims::claimAnswered, this, &StationPipeline::claimAnswered);
        connect(claims, &UnitClaims::unitsMadeRead, this, [this](quint64 ticket, int count, const QString &error) {
            // Answers to an older count request, or answers that arrive after the series closed,
            // are dropped.
            if (ticket != madeTicket || !open)
                return;
            // Cleared before the error check, so an answered count no longer counts as asked for,
            // whatever it says.
            madeAsked = false;
            if (!error.isEmpty()) {
                emit stationProblem(tr("Cannot count the work order's units in the production record: %1").arg(error));
                return;
            }
            made = count;
            emit unitsMadeChanged(made, seriesPlan.order.quantity);
            // Told once per series. For example, with a quantity of 100, a count of 100 announces
            // completion, and later counts do not announce it again.
            if (made >= seriesPlan.order.quantity && !orderCompleteTold) {
                orderCompleteTold = true;
                emit orderComplete(tr("Work order %1 is complete: %2 of %3 units made.")
                                       .arg(seriesPlan.order.number)
                                       .arg(made)
                                       .arg(seriesPlan.order.quantity));
            }
            endIfDone();
        });
        connect(claims, &UnitClaims::passedTwice, this, [this](const QString &, const QString &text) {
            emit stationProblem(text);
        });
    }
    connect(&record, &ProductionRecord::storeEnded, this, [this](quint64 ticket, bool) {
        // Only stores this pipeline asked for are matched; take removes the ticket so that each
        // run is reported stored once.
        if (storesAsked.contains(ticket)) {
            const RunToStore stored = storesAsked.take(ticket);
            emit runStored(stored.head, stored.outcome);
        }
    });
    connect(labels, &LabelJobs::printed, this, [this](const QString &serial) {
        addEvent(StationEvent::labelPrinted, serial, serial);
        emit labelPrinted(serial);
    });
    connect(labels, &LabelJobs::notPrinted, this, [this](const QString &serial, const QString &reason) {
        addEvent(StationEvent::labelNotPrinted, QStringLiteral("%1: %2").arg(serial, reason), serial);
        emit labelNotPrinted(serial, reason);
    });
}

StationPipeline::~StationPipeline()
{
    // An open series still holds claims; once the series is closed, closeHeads has already
    // released them.
    if (open && claims)
        claims->releaseAll();
}

StationHead *StationPipeline::addHead(DriverSession &session, const QString &toolName)
{
    // The number is taken before the append, so the first head is HEAD-1 and the second HEAD-2.
    auto *head = new StationHead(headList.size() + 1, session, this);
    head->setToolName(toolName);
    headList.append(head);
    watchHead(head);
    emit headAdded(head);
    return head;
}

StationHead *StationPipeline::headNamed(const QString &name) const
{
    for (StationHead *head : headList)
        if (head->name().compare(name, Qt::CaseInsensitive) == 0)
            return head;
    return nullptr;
}

void StationPipeline::watchHead(StationHead *head)
{
    DriverSession &session = head->session();
    connect(head, &StationHead::changed, this, &StationPipeline::headChanged);
    connect(&session, &DriverSession::runFinished, this,
            [this, head](const RunOutcome &outcome) { runFinished(head, outcome); });
    connect(&session, &DriverSession::driverAwaitingUnitChanged, this, [this, head](bool awaiting) {
        head->driverWaiting = awaiting;
        // A free head whose driver has just arrived gets a new, larger ticket, so among heads with
        // waiting drivers the one waiting longest still goes first.
        if (awaiting && head->isFree())
            head->waitTicket = ++nextWaitTicket;
        // A head may now be preferred, or may have become free, so queued scans are tried again.
        takeScans();
    });
    connect(&session, &DriverSession::interfaceLost, this, [this, head] { toolLost(head); });
    connect(&session, &DriverSession::interfaceLinked, this, [this, head] { toolBack(head); });
    connect(&session, &DriverSession::stateChanged, this, [this, head](DriverSession::State state) {
        // Outside a series the head stays Idle even while its session programs.
        if (open && state == DriverSession::State::Programming)
            head->setState(StationHead::State::Programming);
    });
}

bool StationPipeline::start(const SeriesPlan &plan, QString *error)
{
    // error must not be null: it is written on every refusal.
    if (open) {
        *error = tr("A series is open already.");
        return false;
    }
    if (plan.hasOrder() && !claims) {
        *error = tr("This station cannot claim units: no work order can be made here.");
        return false;
    }
    seriesPlan = plan;
    open = true;
    finishing = false;
    waitForAdmittedUnits = true;
    pendingScans.clear();
    chosenHead = nullptr;
    passed = failed = refused = 0;
    made = 0;
    madeAsked = false;
    orderCompleteTold = false;
    for (StationHead *head : headList) {
        head->serial.clear();
        head->shownSerial.clear();
        head->shownText.clear();
        head->passed = head->failed = 0;
        // Tickets rise in list order, so with no driver waiting the first unit goes to the lowest
        // head.
        head->waitTicket = ++nextWaitTicket;
        DriverSession &session = head->session();
        session.setUnitGate(plan.hasOrder());
        // A productIndex of 0 leaves the session's product as it was.
        if (plan.productIndex > 0)
            session.chooseProduct(plan.productIndex);
        session.startBatch(plan.settings);
        head->setState(session.linkedInterface() == DriverSession::Interface::None ? StationHead::State::ToolGone
                                                                                  : StationHead::State::Waiting);
        emit head->changed(head);
    }
    // madeAsked stays set until the count answers, and endIfDone will not close the series before
    // then.
    if (plan.hasOrder())
        askUnitsMade();
    return true;
}

void StationPipeline::scan(const QString &text)
{
    if (locked) {
        // Said on the head the unit would have gone to, as any refusal of a unit.
        refuse(text, lockedText(lockedReason), open ? headForNextUnit() : nullptr);
        return;
    }
    // Not counted as refused (the last argument is false), because the order had all its units.
    if (open && orderCompleteTold) {
        refuse(text, tr("Work order %1 is complete: no more units are taken.").arg(seriesPlan.order.number), nullptr,
               false);
        return;
    }
    if (!open || finishing) {
        refuse(text, open ? tr("The series is ending: no more units are taken.")
                          : tr("No series is open: open a work order and press Program."));
        return;
    }
    if (!seriesPlan.hasOrder()) {
        refuse(text, tr("This series programs every driver put on a head: it takes no scans."));
        return;
    }
    // Queued even when no head is free; takeScans either takes the scan now or leaves it at the
    // front of the queue.
    pendingScans.append(text);
    takeScans();
}

void StationPipeline::lock(const QString &reason)
{
    // Locking again with the same reason records nothing; a new reason records a new event.
    if (locked && reason == lockedReason)
        return;
    locked = true;
    lockedReason = reason;
    addEvent(StationEvent::stationLocked, reason);
    // The queue is copied and emptied first, so each waiting scan is refused once and none is left
    // queued.
    const QStringList waiting = pendingScans;
    pendingScans.clear();
    for (const QString &scan : waiting)
        refuse(scan, lockedText(reason));
    emit lockChanged(true, reason);
}

void StationPipeline::unlock()
{
    // Nothing is queued while the station is locked, because lock refused the waiting scans and
    // scan refuses new ones, so unlocking has nothing to take.
    if (!locked)
        return;
    const QString reason = lockedReason;
    locked = false;
    lockedReason.clear();
    addEvent(StationEvent::stationUnlocked, reason);
    emit lockChanged(false, reason);
}

// Scans are taken in the order they came, each as soon as a head is free for it.
void StationPipeline::takeScans()
{
    // The loop stops when the series is closed, the station is locked, an ending series no longer
    // waits for admitted units, or the queue is empty.
    while (open && !locked && !(finishing && !waitForAdmittedUnits) && !pendingScans.isEmpty()) {
        const QString scan = pendingScans.first();
        if (takeHeadLabel(scan)) {
            pendingScans.removeFirst();
            continue;
        }
        QString serial;
        QString why;
        if (!seriesPlan.rule.serialOf(scan, seriesPlan.order.modelCode(), &serial, &why)) {
            pendingScans.removeFirst();
            refuse(scan, why);
            continue;
        }
        // refuse shows text only on a head without a unit, so the holder keeps its own display
        // while the event still names it.
        if (StationHead *holder = headWithUnit(serial)) {
            pendingScans.removeFirst();
            refuse(serial, tr("unit %1 is already on %2").arg(serial, holder->name()), holder);
            continue;
        }
        StationHead *head = headForNextUnit();
        if (!head)
            return;   // taken when a head is free
        pendingScans.removeFirst();
        // A chosen head serves only this one unit; the next unit is matched to a head by the usual
        // order again.
        chosenHead = nullptr;
        claimFor(head, serial);
    }
}

bool StationPipeline::takeHeadLabel(const QString &scan)
{
    const QRegularExpressionMatch match = headLabel().match(scan.trimmed());
    if (!match.hasMatch())
        return false;
    // The name is rebuilt from the captured number, so "head-2" finds HEAD-2.
    StationHead *head = headNamed(QStringLiteral("HEAD-%1").arg(match.captured(1)));
    if (!head) {
        // The scan is still consumed. For example, "head-5" at a station with 3 heads gives "There
        // is no head head-5 at this station: it has 3."
        refuse(scan, tr("There is no head %1 at this station: it has %2.").arg(scan.trimmed()).arg(headList.size()));
        return true;
    }
    chosenHead = head;
    return true;
}

// The head a scanned head label named; else of the free heads the one whose driver has waited
// longest, else the one free the longest.
StationHead *StationPipeline::headForNextUnit() const
{
    if (chosenHead)
        return chosenHead->isFree() ? chosenHead : nullptr;
    StationHead *best = nullptr;
    for (StationHead *head : headList) {
        if (!head->isFree())
            continue;
        // For example, HEAD-1 free with ticket 7 and no driver, and HEAD-2 free with ticket 9 and
        // a driver waiting, gives HEAD-2. With both drivers waiting, ticket 7 wins.
        if (!best || (head->driverWaiting && !best->driverWaiting)
            || (head->driverWaiting == best->driverWaiting && head->waitTicket < best->waitTicket))
            best = head;
    }
    return best;
}

StationHead *StationPipeline::headWithUnit(const QString &serial) const
{
    for (StationHead *head : headList)
        if (head->serial == serial)
            return head;
    return nullptr;
}

void StationPipeline::claimFor(StationHead *head, const QString &serial)
{
    // The serial is set before the claim is asked for, so a second scan of the same serial is
    // refused while this one is still being checked.
    head->serial = serial;
    head->show(serial, tr("checking"));
    head->setState(StationHead::State::Checking);
    UnitClaim claim;
    claim.serial = serial;
    claim.workOrder = seriesPlan.order.number;
    claim.quantity = seriesPlan.order.quantity;
    claim.rework = seriesPlan.rework;
    claim.head = head->name();
    // claims is not null here: start refuses a plan with an order when there are no claims, and
    // only a plan with an order queues scans.
    claimsAsked.insert(claims->requestClaim(claim), head);
}

void StationPipeline::claimAnswered(quint64 ticket, const ClaimAnswer &answer)
{
    // An unknown ticket, including any ticket cleared by closeHeads, gives null and is ignored.
    StationHead *head = claimsAsked.take(ticket);
    if (!head)
        return;
    const QString serial = head->serial;
    if (!open) {
        // The series ended while the claim was asked for: let the unit go again.
        if (answer.verdict == ClaimAnswer::Verdict::Claimed)
            claims->settle(serial, false);
        return;
    }
    // A claim granted after the tool was pulled is released at once, and the head stays ToolGone.
    if (answer.verdict == ClaimAnswer::Verdict::Claimed && head->state() == StationHead::State::ToolGone) {
        letGo(head, tr("the programming tool is gone"), StationHead::State::ToolGone);
        return;
    }
    if (answer.verdict == ClaimAnswer::Verdict::Claimed) {
        // qMax keeps the count from going back when an answer was read before a newer one.
        made = qMax(made, answer.unitsMade);
        head->show(serial, tr("put its driver on the tool"));
        head->setState(StationHead::State::Admitted);
        emit unitAdmitted(head, serial);
        head->session().admitUnit();
        // finish(false) may have come while this claim was being checked; the unit is then
        // released right after admission.
        if (finishing && !waitForAdmittedUnits)
            letGo(head, tr("the series ended before its driver was programmed"));
        return;
    }
    // Cleared before refuse, because refuse shows the reason on the head and moves it to Refused
    // only when the head holds no unit.
    head->serial.clear();
    const bool beyondOrder = answer.verdict == ClaimAnswer::Verdict::OrderComplete;
    refuse(serial, answer.text, head, !beyondOrder);
    // Full with units still in hand is not complete yet: one of them may fail.
    if (beyondOrder && answer.unitsMade >= seriesPlan.order.quantity && !orderCompleteTold) {
        orderCompleteTold = true;
        emit orderComplete(answer.text);
    }
    if (answer.verdict == ClaimAnswer::Verdict::Unreachable)
        emit stationProblem(tr("Cannot check the unit against the production record: %1").arg(answer.text));
    // The head is free again, and it may have been the last thing an ending series waited for.
    takeScans();
    endIfDone();
}

void StationPipeline::refuse(const QString &scan, const QString &reason, StationHead *head, bool counted)
{
    if (counted)
        ++refused;
    if (head && head->serial.isEmpty()) {
        head->show(scan, reason);
        // A head whose tool is gone keeps that state, so it is not offered units until the tool is
        // back.
        if (head->state() != StationHead::State::ToolGone)
            readyForNext(head, StationHead::State::Refused);
    }
    addEvent(StationEvent::scanRefused, reason, scan.trimmed(), head);
    emit scanRefused(scan, reason);
}

void StationPipeline::runFinished(StationHead *head, const RunOutcome &outcome)
{
    RunRecord run = RunRecordOf::outcome(outcome);
    // Only a program run of a scanned unit in an order series is stamped with the unit. A
    // turned-away driver is not, because the unit never reached it.
    const bool unitRun = open && seriesPlan.hasOrder() && isProgramRun(outcome) && !head->serial.isEmpty()
                         && !wasTurnedAway(outcome);
    stamp(unitRun ? head : nullptr, run);
    if (unitRun && outcome.result == RunOutcome::Result::Ok && !seriesPlan.labelQueue.isEmpty())
        run.label = QStringLiteral("queued");
    // The run is replaced by what the record returns, and that copy is both signalled and used for
    // the label.
    run = record.add(run);
    storesAsked.insert(record.requestStore(), RunToStore{head, outcome});
    emit runRecorded(head, outcome, run);
    // Read-only runs and runs outside a series are recorded but change no unit.
    if (!open || !isProgramRun(outcome))
        return;
    if (wasTurnedAway(outcome)) {
        turnAway(head, outcome, run);
        return;
    }
    // In a series without an order this also runs, with an empty serial: passes and fails are
    // counted, but no claim is settled and no label is printed.
    unitRunEnded(head, outcome, run);
}

void StationPipeline::turnAway(StationHead *head, const RunOutcome &outcome, const RunRecord &)
{
    const QString text = tr("A driver of model %1 is on %2; this series programs %3: nothing was written to it.")
                             .arg(outcome.modelName.isEmpty() ? QString::number(outcome.modelCode) : outcome.modelName,
                                  head->name(), outcome.expectedModelName);
    head->show(head->serial, text);
    emit driverTurnedAway(head, text);
}

void StationPipeline::unitRunEnded(StationHead *head, const RunOutcome &outcome, const RunRecord &run)
{
    UnitEnd end;
    end.head = head->name();
    end.serial = head->serial;
    end.passed = outcome.result == RunOutcome::Result::Ok;
    end.reason = end.passed ? QString() : outcome.endingText();
    end.recorded = true;
    end.outcome = outcome;
    end.run = run;
    if (seriesPlan.hasOrder() && !end.serial.isEmpty())
        claims->settle(end.serial, end.passed);
    end.passed ? (++passed, ++head->passed) : (++failed, ++head->failed);
    head->serial.clear();
    head->show(end.serial, end.passed ? tr("passed") : end.reason);
    readyForNext(head, end.passed ? StationHead::State::Passed : StationHead::State::Failed);
    emit unitEnded(end);
    if (end.passed && !seriesPlan.labelQueue.isEmpty() && !end.serial.isEmpty())
        printLabel(run);
    // madeAsked is set here, so the endIfDone just below waits for the count, which may show the
    // order complete.
    if (end.passed && seriesPlan.hasOrder())
        askUnitsMade();
    endIfDone();
    takeScans();
}

// A unit in hand that never got to a run of its own: not passed, its claim let go so that its
// serial may be scanned again.
void StationPipeline::letGo(StationHead *head, const QString &reason, StationHead::State then)
{
    // A head without a unit has nothing to let go, so a second call is a no-op.
    if (head->serial.isEmpty())
        return;
    UnitEnd end;
    end.head = head->name();
    end.serial = head->serial;
    // recorded stays false, because no run of this unit reached the record.
    end.reason = reason;
    if (claims)
        claims->settle(end.serial, false);
    ++failed;
    ++head->failed;
    head->serial.clear();
    head->show(end.serial, reason);
    readyForNext(head, then);
    emit unitEnded(end);
}

void StationPipeline::toolLost(StationHead *head)
{
    // Cleared even outside a series, so a stale waiting flag never favours this head later.
    head->driverWaiting = false;
    if (!open)
        return;
    emit stationProblem(tr("The programming tool of %1 (%2) is gone.").arg(head->name(), head->toolName()));
    // A run under way has ended (as the tool gone) before the tool is told lost; a unit being
    // checked is let go when its claim answers.
    if (head->state() == StationHead::State::Admitted)
        letGo(head, tr("the programming tool is gone"), StationHead::State::ToolGone);
    // Set for every state, not only Admitted, so a Checking head sees ToolGone when its claim
    // answers and lets the unit go there.
    head->setState(StationHead::State::ToolGone);
    // The lost head may have held the last unit an ending series was waiting for.
    endIfDone();
}

void StationPipeline::toolBack(StationHead *head)
{
    if (!open || head->state() != StationHead::State::ToolGone)
        return;
    // The head gets a new ticket as it becomes Waiting, so heads that were free longer go first.
    readyForNext(head, StationHead::State::Waiting);
    takeScans();
}

void StationPipeline::readyForNext(StationHead *head, StationHead::State state)
{
    // Every head that becomes free again takes a new, larger ticket, which puts it behind heads
    // that have been free longer.
    head->waitTicket = ++nextWaitTicket;
    head->setState(state);
}

void StationPipeline::stamp(StationHead *head, RunRecord &run) const
{
    // The operator is stamped on every run, and the unit fields only on a run of a series unit.
    run.operatorName = operatorName;
    if (!head)
        return;
    run.workOrder = seriesPlan.order.number;
    run.recipeHash = seriesPlan.order.recipeHash;
    run.unitSerial = head->serial;
    run.rework = seriesPlan.rework;
}

void StationPipeline::printLabel(const RunRecord &run)
{
    // The current comes from the open series' settings and the date is today, because the unit has
    // just passed.
    const LabelData data{run.modelName, run.modelCode, run.unitSerial, seriesPlan.settings.outputCurrent,
                         QDate::currentDate(), seriesPlan.order.number};
    labels->print(seriesPlan.labelQueue, seriesPlan.labelLayout, data);
}

// The label as it was when the unit passed: its current from the settings the run wrote, its
// day the run's.
void StationPipeline::reprintLabel(const RunRecord &run, const QString &queue, const LabelTemplate &layout)
{
    Profile written;
    int parts = 0;
    // If the written settings cannot be read back, the label shows a current of 0.
    const quint16 current = Profile::fromText(run.settingsWritten, &written, &parts)
                                ? SettingsProfile::recordedSettings(written).outputCurrent
                                : 0;
    // The date is the run's own, in local time, not the day of the reprint.
    const LabelData data{run.modelName, run.modelCode, run.unitSerial, current, run.time.toLocalTime().date(),
                         run.workOrder};
    labels->print(queue, layout, data);
}

void StationPipeline::askUnitsMade()
{
    // A newer ticket replaces the older one, and the handler drops answers to the older ticket.
    madeTicket = claims->requestUnitsMade(seriesPlan.order.number, seriesPlan.rework);
    madeAsked = true;
}

void StationPipeline::finish(bool waitForAdmitted)
{
    if (!open)
        return;
    finishing = true;
    // Once false, this stays false until the next start. For example, finish(false) followed by
    // finish(true) still does not wait.
    waitForAdmittedUnits = waitForAdmittedUnits && waitForAdmitted;
    if (!waitForAdmittedUnits) {
        const QStringList notTaken = pendingScans;
        pendingScans.clear();
        for (const QString &scan : notTaken)
            refuse(scan, tr("The series ended before this unit was taken."));
        // Heads that are Checking keep their unit until the claim answers, and claimAnswered then
        // lets it go. Heads that are Programming finish their run.
        for (StationHead *head : headList)
            if (head->state() == StationHead::State::Admitted)
                letGo(head, tr("the series ended before its driver was programmed"));
    }
    endIfDone();
}

// A head being programmed finishes its driver: no driver is left half written.
void StationPipeline::end()
{
    finish(false);
}

void StationPipeline::endIfDone()
{
    // The order's count still to come may say it is complete: the series waits for it.
    if (!open || !finishing || !pendingScans.isEmpty() || madeAsked)
        return;
    for (StationHead *head : headList)
        if (!head->serial.isEmpty() || head->state() == StationHead::State::Programming)
            return;
    closeHeads();
}

void StationPipeline::closeHeads()
{
    // Cleared first, so the signals raised while ending batches see the series as closed.
    open = false;
    finishing = false;
    for (StationHead *head : headList) {
        head->serial.clear();
        head->driverWaiting = false;
        DriverSession &session = head->session();
        session.setUnitGate(false);
        if (session.isBatchOpen())
            session.endBatch();
        head->setState(StationHead::State::Idle);
    }
    // Claim answers that arrive from now on find no ticket and are ignored.
    claimsAsked.clear();
    if (claims)
        claims->releaseAll();
    emit seriesEnded();
}

bool StationPipeline::waitForLabels(int timeoutMs)
{
    return labels->waitUntilDone(timeoutMs);
}

void StationPipeline::addEvent(const QString &event, const QString &detail, const QString &unitSerial,
                               const StationHead *head)
{
    StationEvent entry;
    entry.unitSerial = unitSerial;
    entry.head = head ? head->name() : QString();
    entry.operatorName = operatorName;
    entry.event = event;
    // The plan is kept after the series closes, so events recorded later still carry the last
    // series' work order.
    entry.workOrder = seriesPlan.order.number;
    entry.detail = detail;
    record.addEvent(entry);
}

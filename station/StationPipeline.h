// The station's one way of making units, whatever face it has (the window, ledconfig-cli): a
// scan is read for its serial, claimed in the record (so no other head, station or program can
// take the same unit), admitted to a head, programmed and read back there, recorded, labelled
// on a thread of its own, and then published with the record. Several heads work at once, each
// on its own driver session: a fault on one ends that head's unit only.
//
// Every run of every head goes to the record here, stamped with what the station knows (its
// operator; in a series, the unit, work order and recipe): a face never records runs itself.
#pragma once

#include "labels/LabelTemplate.h"
#include "link/DriverSettings.h"
#include "link/RunOutcome.h"
#include "records/RunRecord.h"
#include "station/SerialRule.h"
#include "station/StationHead.h"
#include "station/WorkOrder.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QStringList>

class DriverSession;
class LabelJobs;
class ProductionRecord;
class StationHead;
class UnitClaims;
struct ClaimAnswer;

// What a series makes and how.
struct SeriesPlan
{
    // No order (an empty number): every driver of the model that comes on a head is programmed,
    // no serial is scanned or claimed.
    WorkOrder order;
    SerialRule rule;
    bool rework = false;
    DriverSettings settings;   // what every driver is programmed with
    int productIndex = 0;      // the product list's entry of the order's model
    QString labelQueue;        // each unit that passes gets a label there; empty: none
    LabelTemplate labelLayout;

    bool hasOrder() const { return !order.number.isEmpty(); }
};

// How one unit ended at a head.
struct UnitEnd
{
    QString head;
    QString serial;            // empty in a series without an order
    bool passed = false;
    QString reason;            // why it did not pass, in words
    bool recorded = false;     // a run of it is in the record (not when it never reached a run)
    RunOutcome outcome;
    RunRecord run;             // as recorded
};

class StationPipeline : public QObject
{
    Q_OBJECT

public:
    // claims may be null for a station that never opens an order.
    StationPipeline(ProductionRecord &record, UnitClaims *claims, QObject *parent = nullptr);
    ~StationPipeline() override;

    // A head on that session, numbered in the order added ("HEAD-1", "HEAD-2", ...).
    StationHead *addHead(DriverSession &session, const QString &toolName);
    const QList<StationHead *> &heads() const { return headList; }
    StationHead *headNamed(const QString &name) const;

    // Who every run is recorded with (reads and resets too); empty: the record's default.
    void setOperator(const QString &name) { operatorName = name; }
    QString currentOperator() const { return operatorName; }

    // Opens a series on every head. False with *error when it cannot start.
    bool start(const SeriesPlan &plan, QString *error);
    bool isOpen() const { return open; }
    const SeriesPlan &plan() const { return seriesPlan; }

    // A scanned label: a unit's, or a head's own ("HEAD-2") to send the next unit there.
    void scan(const QString &text);

    // The factory's MES locks the station: every scan from now on (and those waiting for a free
    // head) is refused with the reason; a unit already admitted or being programmed finishes.
    // Both are station events; locking again with another reason records the new one.
    void lock(const QString &reason);
    void unlock();
    bool isLocked() const { return locked; }
    QString lockReason() const { return lockedReason; }
    static QString lockedText(const QString &reason)
    {
        return tr("Station locked by the MES: %1").arg(reason);
    }

    // No new scan is taken; the series ends (seriesEnded) once the scans taken so far are done
    // with and no head has a unit in hand. With waitForAdmitted false, scans not yet taken are
    // refused and units admitted whose driver has not come are let go now.
    void finish(bool waitForAdmitted);
    // Ends the series as soon as it can: units admitted are let go (not passed, not recorded),
    // a driver being programmed is finished first, so none is left half written.
    void end();

    // The one line both faces say when a unit's label did not print.
    static QString labelNotPrintedText(const QString &serial, const QString &reason)
    {
        return tr("The label of unit %1 was not printed: %2").arg(serial, reason);
    }

    // A claim or a count asked of the record has not been answered yet.
    bool awaitsRecord() const { return !claimsAsked.isEmpty() || madeAsked; }
    // Waits (running events) for the labels still being printed, at most timeoutMs.
    bool waitForLabels(int timeoutMs);
    // Prints the label of a unit that passed (a run of the record) again, on its own thread;
    // told like any label, with labelPrinted or labelNotPrinted and its station event.
    void reprintLabel(const RunRecord &run, const QString &queue, const LabelTemplate &layout);

    // This series' counts.
    int passedCount() const { return passed; }
    int failedCount() const { return failed; }
    // Scans refused, not counting those for an order that had all its units.
    int refusedCount() const { return refused; }
    // The order's units made (all stations, all series), as last read from the claims.
    int unitsMade() const { return made; }
    bool isOrderComplete() const { return orderCompleteTold; }

Q_SIGNALS:
    // Every run of every head, once it has gone to the record's queue, and once it is in a
    // store (the file or the server; or the store failed, which the record tells itself).
    void runRecorded(StationHead *head, const RunOutcome &outcome, const RunRecord &run);
    void runStored(StationHead *head, const RunOutcome &outcome);
    void headChanged(StationHead *head);
    void headAdded(StationHead *head);
    void unitAdmitted(StationHead *head, const QString &serial);
    void unitEnded(const UnitEnd &end);
    // A driver of another model came on a head and was turned away before any write: the
    // head's unit stays in hand, nothing is counted.
    void driverTurnedAway(StationHead *head, const QString &text);
    void scanRefused(const QString &scan, const QString &reason);
    void labelPrinted(const QString &serial);
    void labelNotPrinted(const QString &serial, const QString &reason);
    void unitsMadeChanged(int made, int quantity);
    void orderComplete(const QString &text);
    // Something of the station as a whole: the record cannot be asked, a head's tool went away.
    void stationProblem(const QString &text);
    void seriesEnded();
    void lockChanged(bool locked, const QString &reason);

private:
    void watchHead(StationHead *head);
    void takeScans();
    bool takeHeadLabel(const QString &scan);
    StationHead *headForNextUnit() const;
    StationHead *headWithUnit(const QString &serial) const;
    void claimFor(StationHead *head, const QString &serial);
    void claimAnswered(quint64 ticket, const ClaimAnswer &answer);
    void runFinished(StationHead *head, const RunOutcome &outcome);
    void turnAway(StationHead *head, const RunOutcome &outcome, const RunRecord &run);
    void unitRunEnded(StationHead *head, const RunOutcome &outcome, const RunRecord &run);
    void letGo(StationHead *head, const QString &reason, StationHead::State then = StationHead::State::Failed);
    void toolLost(StationHead *head);
    void toolBack(StationHead *head);
    void refuse(const QString &scan, const QString &reason, StationHead *head = nullptr, bool counted = true);
    void stamp(StationHead *head, RunRecord &run) const;
    void printLabel(const RunRecord &run);
    void askUnitsMade();
    void readyForNext(StationHead *head, StationHead::State state);
    void endIfDone();
    void closeHeads();
    void addEvent(const QString &event, const QString &detail, const QString &unitSerial = QString(),
                  const StationHead *head = nullptr);

    ProductionRecord &record;
    UnitClaims *claims;
    LabelJobs *labels;
    QList<StationHead *> headList;
    QString operatorName;
    SeriesPlan seriesPlan;
    bool open = false;
    bool finishing = false;
    bool waitForAdmittedUnits = true;
    QStringList pendingScans;
    StationHead *chosenHead = nullptr;           // a head's label was scanned: its next unit
    QHash<quint64, StationHead *> claimsAsked;   // claim ticket -> head
    struct RunToStore
    {
        StationHead *head;
        RunOutcome outcome;
    };
    QHash<quint64, RunToStore> storesAsked;      // store ticket -> the run
    quint64 madeTicket = 0;
    bool madeAsked = false;
    quint64 nextWaitTicket = 0;
    int passed = 0;
    int failed = 0;
    int refused = 0;
    int made = 0;
    bool orderCompleteTold = false;
    bool locked = false;
    QString lockedReason;
};

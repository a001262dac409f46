// The station as the window works it: the operator's shift (signed in by name or badge, signed
// out by hand or after an idle time), the work order that is open with its recipe, the lock on
// the settings while it is open, and the series that programs the recipe through the station's
// pipeline. Everything that happens goes to the record: every run of the session (through the
// pipeline) with the operator, and in a series the unit, order and recipe; sign-ins, orders and
// unlocks are station events. Nothing here waits on the record.
#pragma once

#include "link/DriverSettings.h"
#include "station/StationSettings.h"
#include "station/WorkOrder.h"

#include <QObject>
#include <QString>

#include <memory>
#include <vector>

class DriverSession;
class HeadLink;
class LinkClock;
class LinkTimer;
class ProductionRecord;
class ScannerInput;
class StationHead;
class StationPipeline;
class UnitClaims;
struct RunOutcome;
struct RunRecord;
struct UnitEnd;

class StationDesk : public QObject
{
    Q_OBJECT

public:
    // The idle time runs on the clock's timers.
    StationDesk(ProductionRecord &record, DriverSession &session, LinkClock &clock, QObject *parent = nullptr);
    ~StationDesk() override;

    // The settings read now, for the next shift and series (the window reads them at start).
    void reloadSettings();

    // The shift. A name or badge the station's list does not have is refused (false, *error).
    bool signIn(const QString &nameOrBadge, QString *error);
    void signOut();
    bool isSignedIn() const { return !operatorName.isEmpty(); }
    QString signedInOperator() const { return operatorName; }
    // The operator did something: the idle time starts again.
    void noteActivity();

    // The work order: opened by a signed-in operator, for a profile of a model in the product
    // list. Opening one locks the settings until it is closed or unlocked.
    bool openOrder(const QString &number, const QString &profilePath, int quantity, bool rework, QString *error);
    void closeOrder();
    // The recipe of a scheduled order's part number in the station's recipe folder (see
    // WorkOrder::recipeOfPart).
    bool recipeOfPart(const QString &partNumber, QString *path, QString *error) const;
    bool hasOrder() const { return orderOpen; }
    const WorkOrder &order() const { return currentOrder; }
    bool isRework() const { return rework; }
    // The order's units made, as last read from the record; -1 until the first count came.
    int unitsMade() const { return made; }
    bool isOrderComplete() const { return orderOpen && made >= currentOrder.quantity; }
    bool settingsLocked() const { return orderOpen && !unlocked; }
    // The service password was given: the settings may be changed for this order. Runs from
    // now on carry the hash of the settings they programmed, not the order's recipe.
    void unlockSettings();
    // The service password was given: with the line's server away, units are claimed in this
    // station's file (checked against the line once it is back) instead of being refused.
    void allowWorkingOffline();
    bool isOfflineAllowed() const { return offlineAllowed; }

    // Opens the series of the order: each unit's driver waits on the tool until its serial is
    // scanned and accepted. panelSettings are programmed only when the settings are unlocked;
    // locked, the order's recipe is. False (and *error) when no series can start.
    bool startSeries(const DriverSettings &panelSettings, QString *error);
    bool isSeriesOpen() const;
    // A scanned label, from the window's field (a keyboard scanner) or the scanner's port.
    void scan(const QString &text);
    // Prints the label of a unit that passed again, on the station's label queue: false (and
    // *error) when the run is no pass or the station has no queue or layout; how the print
    // ended comes as the pipeline's labelPrinted or labelNotPrinted.
    bool reprintLabel(const RunRecord &run, QString *error);

    StationPipeline &pipeline() { return *line; }
    ProductionRecord &productionRecord() { return record; }

Q_SIGNALS:
    void operatorChanged(const QString &name);   // empty: signed out
    void signedOutWhenIdle(const QString &name);
    void orderChanged();
    void settingsLockChanged(bool locked);
    void unitsMadeChanged(int made, int quantity);
    void unitAccepted(const QString &serial);
    // A unit ended at a head, passed or not, with its reason.
    void unitEnded(const UnitEnd &end);
    // A run of the session went to the record (every run, in a series or not), and is in a store.
    void runRecorded(const RunOutcome &outcome);
    void runStored(const RunOutcome &outcome);
    // The order has all its units: the screen offers to close it.
    void orderComplete(const QString &text);
    // A scan not taken, a label not printed, the record not answering: one line for the operator.
    void unitRefused(const QString &scan, const QString &reason);
    void stationProblem(const QString &text);

private:
    void addEvent(const QString &event, const QString &detail = QString());
    void restartIdleTimer();
    void idleTimeout();
    int productIndexOf(const WorkOrder &order) const;
    bool recipeOf(const WorkOrder &order, DriverSettings *recipeSettings, QString *error) const;
    void connectPipeline();
    void openScanner();
    void setMade(int count);
    void addFurtherHeads();

    ProductionRecord &record;
    DriverSession &session;
    StationSettings settings;
    QString operatorName;
    LinkTimer *idleTimer;
    WorkOrder currentOrder;
    bool orderOpen = false;
    bool rework = false;
    bool unlocked = false;
    bool offlineAllowed = false;
    int made = -1;
    quint64 madeTicket = 0;
    std::unique_ptr<UnitClaims> claims;
    StationPipeline *line;
    LinkClock &clock;
    std::vector<std::unique_ptr<HeadLink>> furtherHeads;
    ScannerInput *scanner = nullptr;
};

/*
 * Keeps one row per unit serial in unit_claims so that no two stations or heads program the same
 * unit at once, and records in order_units which units each work order got. A unit is first taken
 * with claim(), and settle() then marks it passed or gives it back. releaseDeadHolders() frees
 * claims whose process on this host has ended, and offlinePassed(), markSent() and putPassed()
 * carry passes between a store and the line's server. Every method reports failure by returning
 * false and keeps the query's error in error, and steps that must hold together run inside
 * inTransaction().
 */
#include "records/ClaimStore.h"

#include "records/RecordSchema.h"
#include "records/RunRecord.h"
#include "records/SqlSteps.h"

#include <QSqlQuery>
#include <QVariant>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <signal.h>
#include <unistd.h>
#endif

namespace {
// Both state texts also appear literally inside some statements ('claimed', 'passed'), so they
// must stay equal to those.
const QString claimedState = QStringLiteral("claimed");
const QString passedState = QStringLiteral("passed");
// rowOf() reads and bindRow() binds by position, so both depend on this column order.
const QString rowColumns =
    QStringLiteral("unit_serial, state, station, head, holder, work_order, rework, offline, time");

ClaimRow rowOf(const QSqlQuery &query)
{
    // found is set only here, so a default ClaimRow means there is no row.
    ClaimRow row;
    row.found = true;
    row.serial = query.value(0).toString();
    row.state = query.value(1).toString();
    row.station = query.value(2).toString();
    row.head = query.value(3).toString();
    row.holder = query.value(4).toString();
    row.workOrder = query.value(5).toString();
    row.rework = query.value(6).toInt() != 0;
    row.offline = query.value(7).toInt();
    row.time = query.value(8).toString();
    return row;
}

void bindRow(QSqlQuery &query, const ClaimRow &row)
{
    // Values are bound in rowColumns order, and rework is stored as 1 or 0.
    for (const QVariant &value : {QVariant(row.serial), QVariant(row.state), QVariant(row.station), QVariant(row.head),
                                  QVariant(row.holder), QVariant(row.workOrder), QVariant(row.rework ? 1 : 0),
                                  QVariant(row.offline), QVariant(row.time)})
        query.addBindValue(value);
}

// Whether the process of a holder on this host has ended (never for this process).
bool holderIsGone(const QString &holder)
{
#ifdef Q_OS_UNIX
    bool number = false;
    // The process number is the text after the last colon: for "hostA:4711" it is 4711. A text
    // that is not a number is never treated as gone.
    const qint64 pid = holder.mid(holder.lastIndexOf(QLatin1Char(':')) + 1).toLongLong(&number);
    if (!number || pid <= 0 || pid == ::getpid())
        return false;
    // Signal 0 only checks for the process. ESRCH means none exists, while a refusal such as EPERM
    // counts as still running.
    return ::kill(pid_t(pid), 0) == -1 && errno == ESRCH;
#else
    // On other platforms no holder is ever gone, so releaseDeadHolders() releases nothing.
    Q_UNUSED(holder)
    return false;
#endif
}

QString workOrderOrNone(const QString &workOrder)
{
    return workOrder.isEmpty() ? QStringLiteral("none") : workOrder;
}

QString localTime(const QString &stored)
{
    return RunRecord::localTimeText(RunRecord::timeFromText(stored));
}
}

// Whether the store is PostgreSQL is decided once here; it makes lockOrder() take a lock or do
// nothing.
ClaimStore::ClaimStore(const QSqlDatabase &db, const QString &station, const QString &holder)
    : db(db), station(station), holder(holder), postgres(RecordSchema::isPostgres(db))
{
}

QString ClaimStore::now()
{
    // Times are stored as UTC text, and messages turn them into local time through localTime().
    return RunRecord::timeText(QDateTime::currentDateTimeUtc());
}

bool ClaimStore::run(QSqlQuery &query)
{
    if (query.exec())
        return true;
    // The last failure is kept in error for the caller; a later success does not clear it.
    error = query.lastError();
    return false;
}

bool ClaimStore::inTransaction(const std::function<bool()> &work)
{
    // When begin fails, nothing is rolled back. A work step that returns true with a refusal in
    // its answer still commits, so only a failed step or a failed commit rolls back.
    if (!SqlSteps::begin(db, &error))
        return false;
    if (work() && SqlSteps::commit(db, &error))
        return true;
    SqlSteps::rollback(db);
    return false;
}

bool ClaimStore::claim(const UnitClaim &claim, Offline offline, ClaimAnswer *answer, ClaimRow *before)
{
    *answer = ClaimAnswer();
    *before = ClaimRow();
    // Both outputs are reset first, so a refusal or failure leaves them empty. before is filled
    // only when a rework takes a passed unit.
    return inTransaction([&] {
        return claim.rework ? claimRework(claim, offline, answer, before) : claimNew(claim, offline, answer);
    });
}

bool ClaimStore::claimNew(const UnitClaim &claim, Offline offline, ClaimAnswer *answer)
{
    bool full = false;
    if (!refuseWhenOrderFull(claim, answer, &full))
        return false;
    // A full order is a decided refusal: the method returns true, with the answer set and no row
    // written.
    if (full)
        return true;
    ClaimRow row;
    row.serial = claim.serial;
    row.state = claimedState;
    row.station = station;
    row.head = claim.head;
    row.holder = holder;
    row.workOrder = claim.workOrder;
    row.offline = offline;
    row.time = now();
    bool placed = false;
    // The insert decides a race. Only the station whose row lands gets the unit; any other reads
    // what is already there.
    if (!insertIfAbsent(row, &placed))
        return false;
    if (placed) {
        answer->verdict = ClaimAnswer::Verdict::Claimed;
        return true;
    }
    ClaimRow present;
    if (!read(claim.serial, &present))
        return false;
    // A passed unit can be taken again only as a rework, and a claimed one is held by another
    // head.
    const bool passed = present.state == passedState;
    answer->verdict = passed ? ClaimAnswer::Verdict::PassedBefore : ClaimAnswer::Verdict::InHand;
    answer->text = passed ? passedBeforeText(present) : inHandText(present);
    return true;
}

bool ClaimStore::claimRework(const UnitClaim &claim, Offline offline, ClaimAnswer *answer, ClaimRow *before)
{
    ClaimRow present;
    if (!read(claim.serial, &present))
        return false;
    if (!present.found) {
        answer->verdict = ClaimAnswer::Verdict::NeverProgrammed;
        answer->text = neverProgrammedText(claim.serial);
        return true;
    }
    bool full = false;
    // Only a passed unit is counted against the order. A claimed one cannot be taken, since the
    // update below matches only 'passed'.
    if (present.state == passedState && !refuseWhenOrderFull(claim, answer, &full))
        return false;
    if (full)
        return true;
    // Taken only from "passed": a head that got it first holds it, and this one is told so.
    QSqlQuery take(db);
    if (!SqlSteps::prepare(take,
                           QStringLiteral("UPDATE unit_claims SET state = ?, station = ?, head = ?, holder = ?, "
                                          "work_order = ?, rework = 1, offline = ?, time = ? "
                                          "WHERE unit_serial = ? AND state = ?"),
                           &error))
        return false;
    for (const QVariant &value : {QVariant(claimedState), QVariant(station), QVariant(claim.head), QVariant(holder),
                                  QVariant(claim.workOrder), QVariant(int(offline)), QVariant(now()),
                                  QVariant(claim.serial), QVariant(passedState)})
        take.addBindValue(value);
    if (!run(take))
        return false;
    // One row changed means this head took the unit. before keeps the passed row so settle() can
    // put it back if the rework fails.
    if (take.numRowsAffected() == 1) {
        answer->verdict = ClaimAnswer::Verdict::Claimed;
        *before = present;
        return true;
    }
    // No row changed, so the unit was no longer passed; its row is read again to name who holds
    // it.
    if (!read(claim.serial, &present))
        return false;
    answer->verdict = ClaimAnswer::Verdict::InHand;
    answer->text = inHandText(present);
    return true;
}

// On a server the order is locked for the rest of the transaction, so that two stations
// claiming its last unit at the same moment do not both get it; SQLite's write lock, taken
// when the transaction began, does the same for a file.
bool ClaimStore::refuseWhenOrderFull(const UnitClaim &claim, ClaimAnswer *answer, bool *full)
{
    int inHand = 0;
    if (!orderComplete(claim, &answer->unitsMade, &inHand, full))
        return false;
    if (*full) {
        answer->verdict = ClaimAnswer::Verdict::OrderComplete;
        answer->text = orderCompleteText(claim.workOrder, answer->unitsMade, inHand, claim.quantity);
    }
    return true;
}

bool ClaimStore::orderComplete(const UnitClaim &claim, int *made, int *inHand, bool *complete)
{
    *made = 0;
    *inHand = 0;
    *complete = false;
    // Without a work order nothing is counted, and the order is never complete.
    if (claim.workOrder.isEmpty())
        return true;
    // Made and in-hand units are counted separately for new units and for reworks. For a quantity
    // of 10 with 8 made and 2 claimed, 8 + 2 >= 10, so the order is full.
    if (!lockOrder(claim.workOrder)
        || !countOf(QStringLiteral("SELECT COUNT(*) FROM order_units WHERE work_order = ? AND rework = ?"),
                    claim.workOrder, claim.rework, made)
        || !countOf(QStringLiteral("SELECT COUNT(*) FROM unit_claims WHERE work_order = ? AND rework = ? "
                                   "AND state = 'claimed'"),
                    claim.workOrder, claim.rework, inHand))
        return false;
    *complete = *made + *inHand >= claim.quantity;
    return true;
}

bool ClaimStore::lockOrder(const QString &workOrder)
{
    if (!postgres)
        return true;
    QSqlQuery lock(db);
    // The lock is held until the transaction ends. Its key is a hash of the order text, which has
    // a fixed prefix before the order name.
    if (!SqlSteps::prepare(lock, QStringLiteral("SELECT pg_advisory_xact_lock(hashtext(?))"), &error))
        return false;
    lock.addBindValue(QStringLiteral("ledconfig work order ") + workOrder);
    return run(lock);
}

bool ClaimStore::countOf(const QString &statement, const QString &workOrder, bool rework, int *count)
{
    QSqlQuery query(db);
    if (!SqlSteps::prepare(query, statement, &error))
        return false;
    query.addBindValue(workOrder);
    query.addBindValue(rework ? 1 : 0);
    if (!run(query))
        return false;
    // A count statement that yields no row is treated as a failure.
    if (!query.next()) {
        error = query.lastError();
        return false;
    }
    *count = query.value(0).toInt();
    return true;
}

bool ClaimStore::read(const QString &serial, ClaimRow *row)
{
    QSqlQuery query(db);
    if (!SqlSteps::prepare(query, QStringLiteral("SELECT %1 FROM unit_claims WHERE unit_serial = ?").arg(rowColumns),
                           &error))
        return false;
    query.addBindValue(serial);
    if (!run(query))
        return false;
    *row = query.next() ? rowOf(query) : ClaimRow();
    return true;
}

bool ClaimStore::addOrderUnit(const QString &workOrder, const QString &serial, bool rework)
{
    if (workOrder.isEmpty())
        return true;
    QSqlQuery insert(db);
    // A unit counts once per order: a later pass of the same serial leaves the first row, with its
    // rework flag, in place.
    if (!SqlSteps::prepare(insert,
                           QStringLiteral("INSERT INTO order_units (work_order, unit_serial, rework) VALUES (?, ?, ?) "
                                          "ON CONFLICT (work_order, unit_serial) DO NOTHING"),
                           &error))
        return false;
    insert.addBindValue(workOrder);
    insert.addBindValue(serial);
    insert.addBindValue(rework ? 1 : 0);
    return run(insert);
}

bool ClaimStore::settle(const QString &serial, bool passed, bool rework, const ClaimRow &before)
{
    return inTransaction([&] {
        ClaimRow present;
        if (!read(serial, &present))
            return false;
        // Only a claim this process still holds is settled.
        if (!present.found || present.state != claimedState || present.holder != holder)
            return true;
        // A failed rework is put back to the passed row saved at claim time. A failed new claim is
        // deleted, since present is still claimed.
        if (!passed)
            return release(rework ? before : present);
        QSqlQuery pass(db);
        if (!SqlSteps::prepare(pass, QStringLiteral("UPDATE unit_claims SET state = ?, time = ? WHERE unit_serial = ?"),
                               &error))
            return false;
        pass.addBindValue(passedState);
        pass.addBindValue(now());
        pass.addBindValue(serial);
        // The pass keeps the claim's station, head and holder, and the order unit is recorded with
        // the claim's order and rework flag.
        return run(pass) && addOrderUnit(present.workOrder, serial, present.rework);
    });
}

// A claim given up: a unit that never passed is free again; a rework goes back to the pass it had.
bool ClaimStore::release(const ClaimRow &row)
{
    QSqlQuery query(db);
    // The state of the given row decides the step: a row in any state but passed is deleted, and a
    // passed row has all its columns written back.
    if (row.state != passedState) {
        if (!SqlSteps::prepare(query, QStringLiteral("DELETE FROM unit_claims WHERE unit_serial = ?"), &error))
            return false;
        query.addBindValue(row.serial);
        return run(query);
    }
    if (!SqlSteps::prepare(query,
                           QStringLiteral("UPDATE unit_claims SET state = ?, station = ?, head = ?, holder = ?, "
                                          "work_order = ?, rework = ?, offline = ?, time = ? WHERE unit_serial = ?"),
                           &error))
        return false;
    for (const QVariant &value : {QVariant(passedState), QVariant(row.station), QVariant(row.head),
                                  QVariant(row.holder), QVariant(row.workOrder), QVariant(row.rework ? 1 : 0),
                                  QVariant(row.offline), QVariant(row.time), QVariant(row.serial)})
        query.addBindValue(value);
    return run(query);
}

bool ClaimStore::unitsMade(const QString &workOrder, bool rework, int *made)
{
    return countOf(QStringLiteral("SELECT COUNT(*) FROM order_units WHERE work_order = ? AND rework = ?"), workOrder,
                   rework, made);
}

bool ClaimStore::releaseDeadHolders(const QString &host, int *released)
{
    *released = 0;
    return inTransaction([&] {
        QSqlQuery query(db);
        const QString prefix = host + QLatin1Char(':');
        // The holder is matched by its prefix through substr. For host "hostA" the prefix "hostA:"
        // has 6 chars, so the test is substr(holder, 1, 6) = 'hostA:'.
        if (!SqlSteps::prepare(query,
                               QStringLiteral("SELECT %1 FROM unit_claims WHERE state = 'claimed' "
                                              "AND substr(holder, 1, %2) = ?")
                                   .arg(rowColumns)
                                   .arg(prefix.size()),
                               &error))
            return false;
        query.addBindValue(prefix);
        if (!run(query))
            return false;
        QVector<ClaimRow> gone;
        while (query.next())
            if (holderIsGone(query.value(4).toString()))
                gone << rowOf(query);
        // The result set is released before the updates run on the same connection.
        query.finish();
        // Each row is a copy, so setting it to passed below changes only what release() writes.
        for (ClaimRow row : gone) {
            // A rework keeps the unit's pass; what it was before the rework went with the process.
            if (row.rework)
                row.state = passedState;
            // release() writes the ended claim's station, head and time into the passed row.
            if (!release(row))
                return false;
            ++*released;
        }
        return true;
    });
}

bool ClaimStore::offlinePassed(QVector<ClaimRow> *rows)
{
    rows->clear();
    QSqlQuery query(db);
    if (!SqlSteps::prepare(query,
                           QStringLiteral("SELECT %1 FROM unit_claims WHERE offline = ? AND state = 'passed' "
                                          "ORDER BY time")
                               .arg(rowColumns),
                           &error))
        return false;
    // Only passes made while claimed offline and not yet sent are listed, in order of their time
    // text.
    query.addBindValue(int(ClaimedOffline));
    if (!run(query))
        return false;
    while (query.next())
        *rows << rowOf(query);
    return true;
}

bool ClaimStore::markSent(const QString &serial)
{
    QSqlQuery query(db);
    if (!SqlSteps::prepare(query, QStringLiteral("UPDATE unit_claims SET offline = ? WHERE unit_serial = ?"), &error))
        return false;
    // Once marked, a row no longer matches offlinePassed().
    query.addBindValue(int(SentToServer));
    query.addBindValue(serial);
    return run(query);
}

// placed tells whether the row went in, and present is filled only when a row was already there.
bool ClaimStore::putPassed(const ClaimRow &row, bool *placed, ClaimRow *present)
{
    *placed = false;
    return inTransaction([&] {
        if (!insertIfAbsent(row, placed))
            return false;
        // The unit was made for its order here, whatever the line knew of it.
        return (*placed || read(row.serial, present)) && addOrderUnit(row.workOrder, row.serial, row.rework);
    });
}

bool ClaimStore::insertIfAbsent(const ClaimRow &row, bool *placed)
{
    QSqlQuery insert(db);
    if (!SqlSteps::prepare(insert,
                           QStringLiteral("INSERT INTO unit_claims (%1) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?) "
                                          "ON CONFLICT (unit_serial) DO NOTHING")
                               .arg(rowColumns),
                           &error))
        return false;
    bindRow(insert, row);
    if (!run(insert))
        return false;
    *placed = insert.numRowsAffected() == 1;
    return true;
}

QString ClaimStore::passedBeforeText(const ClaimRow &row)
{
    return QStringLiteral("unit %1 passed before, on %2 at %3 (work order %4); choose rework to program it again")
        .arg(row.serial, localTime(row.time), row.station, workOrderOrNone(row.workOrder));
}

QString ClaimStore::inHandText(const ClaimRow &row)
{
    return QStringLiteral("unit %1 is being programmed at %2 (%3) since %4")
        .arg(row.serial, row.station, row.head, localTime(row.time));
}

QString ClaimStore::neverProgrammedText(const QString &serial)
{
    return QStringLiteral("unit %1 was never programmed: there is nothing to rework").arg(serial);
}

QString ClaimStore::orderCompleteText(const QString &workOrder, int made, int inHand, int quantity)
{
    // When claims still in hand make the order full, the text names them along with the units
    // made.
    if (inHand > 0)
        return QStringLiteral("work order %1 has all its units: %2 made and %3 being programmed, of %4")
            .arg(workOrder)
            .arg(made)
            .arg(inHand)
            .arg(quantity);
    return QStringLiteral("work order %1 is complete: %2 of %3 units made").arg(workOrder).arg(made).arg(quantity);
}

QString ClaimStore::passedTwiceText(const ClaimRow &there)
{
    // there is the row already stored, and its time is shown in local time like the other
    // messages.
    return QStringLiteral("unit %1 passed here while the line's server was away, and also on %2 at %3 (work order %4)")
        .arg(there.serial, localTime(there.time), there.station, workOrderOrNone(there.workOrder));
}

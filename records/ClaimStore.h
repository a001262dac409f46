// The unit_claims and order_units tables on one open connection (the station's SQLite file or
// the line's PostgreSQL server): claiming a unit's serial for a head, settling the claim when
// the unit's run ends, counting an order's units, and the look-ups the offline claims need.
// Each claim is one transaction that relies on the serial's primary key, so two heads or
// stations claiming one serial at the same moment get one claim between them.
#pragma once

#include "records/UnitClaims.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QVector>

#include <functional>

class QSqlQuery;

// One row of unit_claims.
struct ClaimRow
{
    bool found = false;
    QString serial;
    QString state;        // "claimed" or "passed"
    QString station;
    QString head;
    QString holder;       // "<host name>:<pid>" of the process holding a "claimed" row
    QString workOrder;
    bool rework = false;
    int offline = 0;      // see ClaimStore::Offline
    QString time;         // RunRecord::timeText
};

class ClaimStore
{
public:
    // The offline column of a claim made in the station's file while the line's server was away.
    enum Offline { Online = 0, ClaimedOffline = 1, SentToServer = 2 };

    ClaimStore(const QSqlDatabase &db, const QString &station, const QString &holder);

    // false when the database failed (lastError); else the verdict in *answer and, for a
    // rework claimed, the row as it was before in *before (what a failed rework goes back to).
    bool claim(const UnitClaim &claim, Offline offline, ClaimAnswer *answer, ClaimRow *before);
    // passed: the claim becomes a unit made for its order. Failed: the serial is free again, or
    // for a rework the row goes back to before.
    bool settle(const QString &serial, bool passed, bool rework, const ClaimRow &before);
    bool unitsMade(const QString &workOrder, bool rework, int *made);
    // Releases the "claimed" rows of this host whose process is gone; *released gets their number.
    bool releaseDeadHolders(const QString &host, int *released);

    // The passed claims made offline and not yet on the server.
    bool offlinePassed(QVector<ClaimRow> *rows);
    bool markSent(const QString &serial);
    // Puts a claim passed offline elsewhere on this server: *placed tells whether it went in;
    // when not, *present is the row the server has.
    bool putPassed(const ClaimRow &row, bool *placed, ClaimRow *present);

    QSqlError lastError() const { return error; }

    // The texts an operator reads.
    static QString passedBeforeText(const ClaimRow &row);
    static QString inHandText(const ClaimRow &row);
    static QString neverProgrammedText(const QString &serial);
    // inHand: units of the order being programmed now, which may still fail.
    static QString orderCompleteText(const QString &workOrder, int made, int inHand, int quantity);
    static QString passedTwiceText(const ClaimRow &there);
    static QString now();

private:
    bool claimNew(const UnitClaim &claim, Offline offline, ClaimAnswer *answer);
    bool claimRework(const UnitClaim &claim, Offline offline, ClaimAnswer *answer, ClaimRow *before);
    // An order with all its units (made and in hand) refuses the claim: *full, and the answer says
    // so. False when the record could not be read.
    bool refuseWhenOrderFull(const UnitClaim &claim, ClaimAnswer *answer, bool *full);
    // Whether the order has all its units, made and in hand; *made gets those made, *inHand
    // those claimed and not yet settled.
    bool orderComplete(const UnitClaim &claim, int *made, int *inHand, bool *complete);
    bool lockOrder(const QString &workOrder);
    // Adds the row unless its serial has one already: *placed says whether it was added.
    bool insertIfAbsent(const ClaimRow &row, bool *placed);
    bool countOf(const QString &statement, const QString &workOrder, bool rework, int *count);
    bool read(const QString &serial, ClaimRow *row);
    bool addOrderUnit(const QString &workOrder, const QString &serial, bool rework);
    bool release(const ClaimRow &row);
    bool run(QSqlQuery &query);
    bool inTransaction(const std::function<bool()> &work);

    QSqlDatabase db;
    QString station;
    QString holder;
    bool postgres = false;
    QSqlError error;
};

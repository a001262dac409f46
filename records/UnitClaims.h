// Claims on unit serials, made where the line keeps its record (the line's PostgreSQL server
// when one is set, else the station's SQLite file): a head claims a unit's serial before its
// driver is touched, so that no two heads, processes or stations program the same unit at
// once, nor a unit that passed before unless reworked, nor more units than the work order has.
// A run that passes keeps its unit's claim (the unit is made); one that fails releases it.
// All database work runs on a thread of its own with connections of its own; requests answer
// with signals, in the order they were made.
#pragma once

#include "records/RecordSettings.h"

#include <QMetaType>
#include <QObject>
#include <QString>

#include <atomic>

struct UnitClaim
{
    QString serial;
    QString workOrder;
    int quantity = 0;     // the order's quantity
    bool rework = false;
    QString head;         // the head's name at this station, e.g. "HEAD-2"
};

struct ClaimAnswer
{
    enum class Verdict { Claimed, PassedBefore, InHand, NeverProgrammed, OrderComplete, Unreachable };
    Verdict verdict = Verdict::Unreachable;
    QString text;         // one line for the operator when not Claimed
    int unitsMade = 0;    // the order's units made (with the claim's rework flag) when answered
    bool offline = false; // answered from the station's file while the line's server was away
};

Q_DECLARE_METATYPE(ClaimAnswer)

class ClaimsWorker;
class QThread;

class UnitClaims : public QObject
{
    Q_OBJECT

public:
    // Releases the claims a process of this host left behind when it ended.
    explicit UnitClaims(const RecordSettings &settings, QObject *parent = nullptr);
    // Finishes the queued work, releases the claims still held, closes and joins the thread.
    ~UnitClaims() override;

    // Answered with claimAnswered(ticket, answer).
    quint64 requestClaim(const UnitClaim &claim);
    // The run of a claimed unit ended: passed keeps the claim (the unit is made), failed
    // releases it (the serial may be scanned again). Queued after earlier requests.
    void settle(const QString &serial, bool passed);
    // The series ends: every claim this object holds that is not settled is released.
    void releaseAll();
    // Answered with unitsMadeRead.
    quint64 requestUnitsMade(const QString &workOrder, bool rework);
    // With the line's server away: false (default) refuses every claim (Unreachable); true
    // claims in the station's file, marked offline, and puts them on the server once it is back.
    void setOfflineAllowed(bool allowed);

    // The same, waiting at most timeoutMs; past it an Unreachable answer, and a claim made
    // after that is released at once.
    ClaimAnswer claim(const UnitClaim &claim, int timeoutMs);
    int unitsMade(const QString &workOrder, bool rework, int timeoutMs, QString *error);

Q_SIGNALS:
    void claimAnswered(quint64 ticket, const ClaimAnswer &answer);
    void unitsMadeRead(quint64 ticket, int made, const QString &error);
    // The server is back: a unit claimed offline that also passed at another station.
    void passedTwice(const QString &serial, const QString &text);

private:
    QThread *thread;
    ClaimsWorker *worker;
    std::atomic<quint64> lastTicket{0};
};

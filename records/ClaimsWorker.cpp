/*
 * Routes each claim, count and settlement to the line's server or the station's file, through a
 * short-lived ClaimStore on one of two named connections that open lazily and close after a
 * failure. claim keeps what it gets in held, settle and releaseAll move held entries to waiting,
 * and catchUp drains waiting in order and then copies offline-passed rows to the server. catchUp
 * runs before each request and on the single-shot retry timer. serverFailedAt and serverProblem
 * let a recent server failure answer later tries without reconnecting, unless a caller asks for
 * EvenIfFailedLately.
 */
#include "records/ClaimsWorker.h"

#include "records/RecordConnection.h"
#include "records/RecordSchema.h"
#include "records/StoreProblem.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSqlError>

namespace {
// Prefers the database's own message and falls back to Qt's combined text when the driver gave
// none.
QString reasonOf(const QSqlError &error)
{
    const QString text = error.databaseText().trimmed();
    return text.isEmpty() ? error.text().trimmed() : text;
}
}

ClaimsWorker::ClaimsWorker(const RecordSettings &settings, const PassedTwice &passedTwice)
    : settings(settings), passedTwice(passedTwice), holder(holderOfThisProcess()),
      fileConnection(RecordConnection::name("claims-file", this)),
      serverConnection(RecordConnection::name("claims-server", this)), retryTimer(this)
{
    // Single-shot, so scheduleRetry starts it again only while work remains; retrySeconds also
    // sets how long openServer remembers a server failure.
    retryTimer.setSingleShot(true);
    retryTimer.setInterval(settings.retrySeconds * 1000);
    connect(&retryTimer, &QTimer::timeout, this, [this] { catchUp(); });
}

QString ClaimsWorker::holderOfThisProcess()
{
    // The host part lets releaseDeadHolders pick this host's claims, and the pid tells the
    // processes apart, e.g. "station1:4312".
    return QStringLiteral("%1:%2").arg(RecordSettings::hostName()).arg(QCoreApplication::applicationPid());
}

void ClaimsWorker::start()
{
    // Runs before catchUp, so claims left by an ended process of this host are free before any new
    // claim is made.
    releaseDeadHolders();
    // An earlier session may have left passed claims of the file for the server.
    offlineWaiting = settings.hasServer();
    catchUp();
}

void ClaimsWorker::releaseDeadHolders()
{
    const QString host = RecordSettings::hostName();
    // The same work runs on both stores because a dead process may have claimed on either; the
    // released count is not used.
    const StoreWork release = [&host](ClaimStore &store) {
        int released = 0;
        return store.releaseDeadHolders(host, &released);
    };
    QString problem;
    onFile(release, &problem);
    // Tried even after a recent failure; if it fails, only problem is set, and nothing reports it.
    if (settings.hasServer())
        onServer(release, ServerTry::EvenIfFailedLately, &problem);
}

ClaimAnswer ClaimsWorker::claim(const UnitClaim &claim)
{
    // Waiting settlements go first, so that the serials they free and the units they add are seen
    // by this claim.
    catchUp();
    ClaimAnswer answer;
    ClaimRow before;
    QString problem;
    bool offline = false;
    if (settings.hasServer()) {
        // Failing closed, the server is the only way a unit passes: each claim tries it.
        const ServerTry serverTry = offlineAllowed ? ServerTry::UnlessFailedLately : ServerTry::EvenIfFailedLately;
        if (onServer([&](ClaimStore &store) { return store.claim(claim, ClaimStore::Online, &answer, &before); },
                     serverTry, &problem)) {
            // Only a Claimed verdict is held; inFile false means its settlement must reach the
            // server.
            if (answer.verdict == ClaimAnswer::Verdict::Claimed)
                held.insert(claim.serial, Held{claim.rework, false, before});
            return answer;
        }
        // A fresh answer carrying only the reason, so nothing from the failed attempt leaks into
        // it.
        if (!offlineAllowed) {
            answer = ClaimAnswer();
            answer.text = serverUnreachableText(problem);
            return answer;
        }
        offline = true;
    }
    // Without a server the file claim is marked Online; only a claim taken because the server
    // failed is ClaimedOffline, which offlinePassed later finds.
    const ClaimStore::Offline mark = offline ? ClaimStore::ClaimedOffline : ClaimStore::Online;
    if (!onFile([&](ClaimStore &store) { return store.claim(claim, mark, &answer, &before); }, &problem)) {
        answer = ClaimAnswer();
        answer.text = fileUnreadableText(problem);
        // Set even on failure, so the caller knows the server was already away.
        answer.offline = offline;
        return answer;
    }
    answer.offline = offline;
    if (answer.verdict == ClaimAnswer::Verdict::Claimed)
        held.insert(claim.serial, Held{claim.rework, true, before});
    return answer;
}

void ClaimsWorker::settle(const QString &serial, bool passed)
{
    // An unknown serial (never claimed, already settled or released) is ignored, so a second
    // settle does nothing.
    const auto found = held.find(serial);
    if (found == held.end())
        return;
    // The Held entry travels with the settlement, so rework and before are still known when it
    // runs later.
    waiting.append(Settlement{serial, passed, found.value()});
    held.erase(found);
    catchUp();
}

void ClaimsWorker::releaseAll()
{
    // Each held claim is settled as failed, which frees the serial or restores a rework's earlier
    // row.
    for (const QString &serial : held.keys())
        waiting.append(Settlement{serial, false, held.value(serial)});
    held.clear();
    catchUp();
}

// Same server-then-file choice as claim. On failure it returns 0 and sets *error, so a 0 with an
// empty error is a real count.
int ClaimsWorker::unitsMade(const QString &workOrder, bool rework, QString *error)
{
    catchUp();
    error->clear();
    int made = 0;
    const StoreWork count = [&](ClaimStore &store) { return store.unitsMade(workOrder, rework, &made); };
    QString problem;
    if (settings.hasServer()) {
        const ServerTry serverTry = offlineAllowed ? ServerTry::UnlessFailedLately : ServerTry::EvenIfFailedLately;
        if (onServer(count, serverTry, &problem))
            return made;
        if (!offlineAllowed) {
            *error = serverUnreachableText(problem);
            return 0;
        }
    }
    if (onFile(count, &problem))
        return made;
    *error = fileUnreadableText(problem);
    return 0;
}

void ClaimsWorker::catchUp()
{
    // Settlements come before sending: a passed file settlement sets offlineWaiting, which
    // sendOffline acts on in the same call.
    settleWaiting();
    sendOffline();
    scheduleRetry();
}

// In the order the runs ended; one that cannot be settled now keeps those after it waiting.
void ClaimsWorker::settleWaiting()
{
    while (!waiting.isEmpty()) {
        // Only the first settlement is tried each pass; a failure returns with it still first,
        // keeping the run order.
        const Settlement &next = waiting.first();
        const StoreWork settle = [&next](ClaimStore &store) {
            return store.settle(next.serial, next.passed, next.held.rework, next.held.before);
        };
        QString problem;
        // Each settlement goes to the store its claim was made in.
        if (next.held.inFile ? !onFile(settle, &problem)
                             : !onServer(settle, ServerTry::UnlessFailedLately, &problem))
            return;
        // A file claim that passed while a server is set adds an offline row to send.
        if (next.held.inFile && next.passed && settings.hasServer())
            offlineWaiting = true;
        waiting.removeFirst();
    }
}

// Each claim passed offline goes to the server, once; one the server has as passed at another
// station is told. One another head holds on the server waits until it is settled there.
void ClaimsWorker::sendOffline()
{
    if (!offlineWaiting)
        return;
    QVector<ClaimRow> rows;
    QString problem;
    // The file is read afresh each time, so rows passed since the last call are included.
    if (!onFile([&rows](ClaimStore &store) { return store.offlinePassed(&rows); }, &problem))
        return;
    bool anyLeft = false;
    for (const ClaimRow &row : rows) {
        bool placed = false;
        ClaimRow present;
        // Any server failure stops the pass with offlineWaiting still set, so the retry timer
        // tries again.
        if (!onServer([&](ClaimStore &store) { return store.putPassed(row, &placed, &present); },
                      ServerTry::UnlessFailedLately, &problem))
            return;
        // Not placed and not passed on the server: another head holds it there, so the row stays
        // unsent and is tried again.
        if (!placed && present.state != QLatin1String("passed")) {
            anyLeft = true;
            continue;
        }
        // Marked sent whether it went in or the server already had it as passed, so each row is
        // sent once.
        if (!onFile([&row](ClaimStore &store) { return store.markSent(row.serial); }, &problem))
            return;
        // A server row from this station is not reported; only a pass recorded at another station
        // calls passedTwice.
        if (!placed && present.station != settings.station)
            passedTwice(row.serial, ClaimStore::passedTwiceText(present));
    }
    // Cleared only when every row was sent or reported; rows held elsewhere keep the retry timer
    // going.
    offlineWaiting = anyLeft;
}

void ClaimsWorker::scheduleRetry()
{
    // Not restarted while running, so a request does not push the pending retry further back.
    if ((!waiting.isEmpty() || offlineWaiting) && !retryTimer.isActive())
        retryTimer.start();
}

// A connection that worked may have been dropped meanwhile (a server restart): once more on a
// new one before the server is said to be away.
bool ClaimsWorker::onServer(const StoreWork &work, ServerTry serverTry, QString *problem)
{
    // A second attempt happens only when the first failure came on a connection that was already
    // open and may have been dropped.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Taken before openServer, which sets serverOpen on a fresh connection.
        const bool wasOpen = serverOpen;
        if (!openServer(serverTry, problem))
            return false;
        ClaimStore store(serverDb(), settings.station, holder);
        if (work(store)) {
            // A success clears the remembered failure, so UnlessFailedLately tries connect at once
            // again.
            serverFailedAt.invalidate();
            return true;
        }
        *problem = reasonOf(store.lastError());
        serverFailed(*problem);
        // A freshly opened connection that failed counts as a real failure, with no second try.
        if (!wasOpen)
            return false;
        // The retry must reconnect even though serverFailed has just recorded a failure.
        serverTry = ServerTry::EvenIfFailedLately;
    }
    return false;
}

bool ClaimsWorker::onFile(const StoreWork &work, QString *problem)
{
    // The file keeps no failure memory: every call tries to open it again.
    if (!openFile(problem))
        return false;
    ClaimStore store(fileDb(), settings.station, holder);
    if (work(store))
        return true;
    *problem = StoreProblem::ofFile(settings.file, store.lastError()).message;
    // Closed so that the next call reopens the file and checks its schema again.
    fileFailed();
    return false;
}

bool ClaimsWorker::openServer(ServerTry serverTry, QString *problem)
{
    // serverOpen alone is not trusted; a connection found closed is opened again.
    if (serverOpen && serverDb().isOpen())
        return true;
    // Within retrySeconds of the last failure, the remembered problem answers without a connection
    // attempt; e.g. retrySeconds 30 and a failure 10 s ago returns the old problem.
    if (serverTry == ServerTry::UnlessFailedLately && serverFailedAt.isValid()
        && !serverFailedAt.hasExpired(qint64(settings.retrySeconds) * 1000)) {
        *problem = serverProblem;
        return false;
    }
    // Each failure below goes through serverFailed, so it is remembered and the connection is
    // closed.
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL"))) {
        serverFailed(StoreProblem::driverMissing(QStringLiteral("QPSQL")).message);
        *problem = serverProblem;
        return false;
    }
    QSqlDatabase db = RecordConnection::named(QStringLiteral("QPSQL"), serverConnection);
    RecordConnection::setUpServer(db, settings);
    if (!db.open()) {
        serverFailed(reasonOf(db.lastError()));
        *problem = serverProblem;
        return false;
    }
    int found = 0;
    QSqlError error;
    // The schema is checked on each new connection; anything but Ready (newer, damaged or
    // unreadable) keeps the server closed.
    const RecordSchema::Outcome outcome = RecordSchema::prepare(db, &found, &error);
    if (outcome != RecordSchema::Outcome::Ready) {
        const QString where = QStringLiteral("on the server %1").arg(RecordConnection::serverName(settings));
        serverFailed(outcome == RecordSchema::Outcome::Newer ? StoreProblem::newerSchema(where, found).message
                     : outcome == RecordSchema::Outcome::Damaged
                         ? StoreProblem::damaged(where, error.databaseText()).message
                         : reasonOf(error));
        *problem = serverProblem;
        return false;
    }
    // Set only after the schema check, so a connection with a refused schema is never used.
    serverOpen = true;
    return true;
}

bool ClaimsWorker::openFile(QString *problem)
{
    if (fileOpen)
        return true;
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE"))) {
        *problem = StoreProblem::driverMissing(QStringLiteral("QSQLITE")).message;
        return false;
    }
    QSqlDatabase db = RecordConnection::named(QStringLiteral("QSQLITE"), fileConnection);
    RecordConnection::setUpFile(db, settings);
    const QFileInfo info(settings.file);
    // An existing read-only file is refused before opening; a missing file is left for SQLite to
    // create on open.
    if (info.exists() && !info.isWritable()) {
        *problem = StoreProblem::notWritable(settings.file).message;
        return false;
    }
    if (!db.open()) {
        *problem = StoreProblem::ofFile(settings.file, db.lastError()).message;
        return false;
    }
    int found = 0;
    QSqlError error;
    switch (RecordSchema::prepare(db, &found, &error)) {
    case RecordSchema::Outcome::Ready:
        fileOpen = true;
        return true;
    case RecordSchema::Outcome::Newer:
        *problem = StoreProblem::newerSchema(settings.file, found).message;
        break;
    case RecordSchema::Outcome::Damaged:
        *problem = StoreProblem::damaged(settings.file, error.databaseText()).message;
        break;
    case RecordSchema::Outcome::Failed:
        *problem = StoreProblem::ofFile(settings.file, error).message;
        break;
    }
    // Closed so that fileOpen stays false and the next call opens and checks again.
    db.close();
    return false;
}

// The connection closes, so that the next try connects afresh (a dropped connection stays broken).
void ClaimsWorker::serverFailed(const QString &problem)
{
    serverProblem = problem;
    // Restarted on each failure, so the retry window counts from the latest one.
    serverFailedAt.start();
    serverDb().close();
    serverOpen = false;
}

void ClaimsWorker::fileFailed()
{
    fileDb().close();
    fileOpen = false;
}

QSqlDatabase ClaimsWorker::serverDb() const
{
    // false fetches the connection without opening it, leaving opening to openServer.
    return QSqlDatabase::database(serverConnection, false);
}

QSqlDatabase ClaimsWorker::fileDb() const
{
    return QSqlDatabase::database(fileConnection, false);
}

QString ClaimsWorker::serverUnreachableText(const QString &problem) const
{
    return QStringLiteral("the line's server %1 cannot be reached (%2): units are not checked against the line, so "
                          "none is let through")
        .arg(RecordConnection::serverName(settings), problem);
}

QString ClaimsWorker::fileUnreadableText(const QString &problem)
{
    return QStringLiteral("the production record cannot be read: %1").arg(problem);
}

void ClaimsWorker::shutDown()
{
    // releaseAll runs catchUp, giving held and waiting settlements their last try before the timer
    // stops.
    releaseAll();
    retryTimer.stop();
    // The handles fetched here are temporaries that end with their statement, so none is still
    // alive when removeDatabase runs.
    for (const QString &name : {fileConnection, serverConnection}) {
        QSqlDatabase::database(name, false).close();
        QSqlDatabase::removeDatabase(name);
    }
}

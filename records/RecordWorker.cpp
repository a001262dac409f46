/*
 * Queues runs and station events in memory and writes each into the station's SQLite file in a
 * transaction of its own. The file's outboxes then feed the line's PostgreSQL server in batches of
 * sendBatch, and runs the file would not take go to the server straight from memory. drain is the
 * one pass that start, store, storeEvent, the retry timer and shutDown all run: file first, then
 * server, then the outbox count, the status report and the retry timer. Each store's state
 * (Closed, ReadOnly, Writable) and its StoreProblem decide whether it is opened again, written or
 * only read. Look-ups go through read(), which tries the server before the file.
 */
#include "records/RecordWorker.h"

#include "records/CsvExport.h"
#include "records/MesOutboxNews.h"
#include "records/RecordConnection.h"
#include "records/RecordQuery.h"
#include "records/RecordSchema.h"
#include "records/RunColumns.h"
#include "records/RunFields.h"
#include "records/RunsTable.h"
#include "records/ScheduledOrders.h"
#include "records/SqlSteps.h"

#include <QFileInfo>
#include <QMutexLocker>
#include <QSaveFile>

namespace {
// Runs sent to the server in one transaction.
constexpr int sendBatch = 100;
}

RecordStatus::Snapshot RecordStatus::snapshot() const
{
    // Copied under the lock, so a reader never sees a snapshot that set() has only partly
    // replaced.
    QMutexLocker locker(&mutex);
    return current;
}

void RecordStatus::set(const Snapshot &snapshot)
{
    QMutexLocker locker(&mutex);
    current = snapshot;
}

RecordWorker::RecordWorker(const RecordSettings &settings, RecordStatus *status)
    : settings(settings), status(status), fileConnection(RecordConnection::name("file", this)),
      serverConnection(RecordConnection::name("server", this)), retryTimer(this)
{
    // Single-shot: scheduleRetry starts it again only while something is still worth retrying, so
    // an idle worker keeps no timer running.
    retryTimer.setSingleShot(true);
    retryTimer.setInterval(settings.retrySeconds * 1000);
    connect(&retryTimer, &QTimer::timeout, this, [this] { drain(); });
}

void RecordWorker::start()
{
    drain();
}

void RecordWorker::store(const RunRecord &run)
{
    // Queued before any store is tried, so a run that no store takes now stays in memory for the
    // next drain.
    waiting.append(run);
    // UnlessAway skips the server while serverAway() holds, so a server that just failed is not
    // contacted again for every new run; the run still goes to the file.
    drain(ServerTry::UnlessAway);
}

void RecordWorker::storeEvent(const StationEvent &event)
{
    waitingEvents.append(event);
    drain(ServerTry::UnlessAway);
}

bool RecordWorker::drain(ServerTry serverTry)
{
    // Reset for each pass; a save to the file or a send to the server sets it, and only then is
    // runsStored emitted.
    anyStored = false;
    saveWaitingToFile();
    if (settings.hasServer()) {
        if (serverTry == ServerTry::EvenIfAway || !serverAway()) {
            // Taken before sending, to tell a connection that broke during this pass from one that
            // never worked.
            const bool wasConnected = server == Store::Writable;
            sendWaiting();
            // A connection that worked may have been dropped meanwhile (a server restart): once
            // more on a new one before the runs wait for the retry.
            if (wasConnected && serverAway())
                sendWaiting();
        }
        // Counted after the sends, so the report shows what still waits in the file's outbox.
        countUnsent();
    }
    if (anyStored)
        Q_EMIT runsStored();
    report();
    // Armed last, from the store states and counts this pass left behind.
    scheduleRetry();
    // Only the in-memory queues count here; runs still waiting in the file's outbox do not make
    // the answer false.
    return waiting.isEmpty() && waitingEvents.isEmpty();
}

QSqlDatabase RecordWorker::fileDb() const
{
    // The named connection is fetched without being opened; openFile and openFileReadOnly decide
    // when it opens.
    return QSqlDatabase::database(fileConnection, false);
}

QSqlDatabase RecordWorker::serverDb() const
{
    return QSqlDatabase::database(serverConnection, false);
}

void RecordWorker::openFileReadOnly(QSqlDatabase &db)
{
    // Closed first, since connect options only take effect on the next open.
    db.close();
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    db.open();
}

QString RecordWorker::storeProblem()
{
    // Each store is tried in turn; the answer is empty when the file or the server can be written.
    const bool takes = openFile() == Store::Writable || (settings.hasServer() && openServer() == Store::Writable);
    report();
    if (takes)
        return QString();
    QStringList problems;
    for (const StoreProblem *problem : {&fileProblem, &serverProblem})
        if (!problem->message.isEmpty())
            problems << problem->message;
    return problems.isEmpty() ? tr("The production record cannot be opened.") : problems.join(QLatin1Char(' '));
}

RecordWorker::Store RecordWorker::openFile()
{
    // Only a closed store is opened again, so a file once marked read-only is not tried for
    // writing again here.
    if (file != Store::Closed)
        return file;
    // Without the SQLite driver the state stays Closed and the check is repeated on each later
    // call.
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE"))) {
        fileProblem = StoreProblem::driverMissing(QStringLiteral("QSQLITE"));
        return file;
    }
    QSqlDatabase db = RecordConnection::named(QStringLiteral("QSQLITE"), fileConnection);
    RecordConnection::setUpFile(db, settings);
    const QFileInfo info(settings.file);
    // An existing file this process cannot write is opened read-only for look-ups and never
    // migrated.
    if (info.exists() && !info.isWritable()) {
        openFileReadOnly(db);
        file = Store::ReadOnly;
        fileProblem = StoreProblem::notWritable(settings.file);
        return file;
    }
    if (!db.open()) {
        fileFailed(StoreProblem::ofFile(settings.file, db.lastError()));
        return file;
    }
    int found = 0;
    QSqlError error;
    // prepare migrates the file to the current version; Newer leaves it read-only so a schema this
    // tool does not know is never written.
    switch (RecordSchema::prepare(db, &found, &error)) {
    case RecordSchema::Outcome::Ready:
        file = Store::Writable;
        fileProblem = {};
        break;
    case RecordSchema::Outcome::Newer:
        openFileReadOnly(db);
        file = Store::ReadOnly;
        fileProblem = StoreProblem::newerSchema(settings.file, found);
        break;
    case RecordSchema::Outcome::Failed:
        // Failed and Damaged both go through fileFailed, where the problem's kind picks between
        // read-only and closed.
        fileFailed(StoreProblem::ofFile(settings.file, error));
        break;
    case RecordSchema::Outcome::Damaged:
        fileFailed(StoreProblem::damaged(settings.file, error.databaseText()));
        break;
    }
    return file;
}

// A lasting problem keeps the file open read-only for look-ups and never writes it again; after
// a passing one the connection closes and the next try opens it afresh.
void RecordWorker::fileFailed(const StoreProblem &problem)
{
    fileProblem = problem;
    QSqlDatabase db = fileDb();
    // A read-only problem lasts, so the file stays open for look-ups; any other kind closes it so
    // the next openFile starts afresh.
    if (problem.kind == StoreProblem::Kind::ReadOnly) {
        openFileReadOnly(db);
        file = Store::ReadOnly;
    } else {
        db.close();
        file = Store::Closed;
    }
}

QString RecordWorker::serverName() const
{
    return RecordConnection::serverName(settings);
}

bool RecordWorker::serverAway() const
{
    // A server that was never tried has no problem message and so is not away; only a closed
    // server with a recorded problem is.
    return server == Store::Closed && !serverProblem.message.isEmpty();
}

RecordWorker::Store RecordWorker::openServer()
{
    // ReadOnly and Writable are returned as they are; only a closed server is connected again.
    if (server != Store::Closed)
        return server;
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL"))) {
        serverProblem = StoreProblem::driverMissing(QStringLiteral("QPSQL"));
        return server;
    }
    QSqlDatabase db = RecordConnection::named(QStringLiteral("QPSQL"), serverConnection);
    RecordConnection::setUpServer(db, settings);
    if (!db.open()) {
        serverFailed(StoreProblem::ofServer(serverName(), db.lastError()));
        return server;
    }
    int found = 0;
    QSqlError error;
    switch (RecordSchema::prepare(db, &found, &error)) {
    case RecordSchema::Outcome::Ready:
        server = Store::Writable;
        serverProblem = {};
        break;
    // Newer and Damaged mark the server read-only without reopening it: look-ups still read it,
    // but nothing is sent to it.
    case RecordSchema::Outcome::Newer:
        server = Store::ReadOnly;
        serverProblem = StoreProblem::newerSchema(tr("on the server %1").arg(serverName()), found);
        break;
    case RecordSchema::Outcome::Failed:
        serverFailed(StoreProblem::ofServer(serverName(), error));
        break;
    case RecordSchema::Outcome::Damaged:
        server = Store::ReadOnly;
        serverProblem = StoreProblem::damaged(tr("on the server %1").arg(serverName()), error.databaseText());
        break;
    }
    return server;
}

// The connection closes, so that the next try connects afresh (a dropped connection stays broken).
void RecordWorker::serverFailed(const StoreProblem &problem)
{
    serverProblem = problem;
    serverDb().close();
    server = Store::Closed;
}

bool RecordWorker::saveToFile(const RunRecord &run)
{
    const QSqlDatabase db = fileDb();
    RunsTable table(db);
    qint64 id = 0;
    QSqlError error;
    if (!SqlSteps::begin(db, &error)) {
        fileFailed(StoreProblem::ofFile(settings.file, error));
        return false;
    }
    // The run, its server outbox row and its MES outbox row commit together, so no outbox names a
    // run the file lacks and no stored run is missing from an outbox it belongs in.
    if (!table.insert(run, &id) || (settings.hasServer() && !table.addToOutbox(id))
        || (settings.mesOutbox && !table.addToMesOutbox(id))) {
        SqlSteps::rollback(db);
        fileFailed(StoreProblem::ofFile(settings.file, table.lastError()));
        return false;
    }
    if (!SqlSteps::commit(db, &error)) {
        SqlSteps::rollback(db);
        fileFailed(StoreProblem::ofFile(settings.file, error));
        return false;
    }
    // Announced only after the commit, one run at a time.
    if (settings.mesOutbox)
        MesOutboxNews::runsQueued(settings.file, 1);
    return true;
}

// On a line the event waits in the file's event outbox for the server, as a run does.
bool RecordWorker::saveEventToFile(const StationEvent &event)
{
    const QSqlDatabase db = fileDb();
    QSqlError error;
    qint64 id = 0;
    // The event and its outbox row are one transaction; any failed step rolls both back and marks
    // the file failed.
    if (!SqlSteps::begin(db, &error) || !StationEvent::insert(db, event, &error, &id)
        || (settings.hasServer() && id > 0 && !StationEvent::addToOutbox(db, id, &error))
        || !SqlSteps::commit(db, &error)) {
        SqlSteps::rollback(db);
        fileFailed(StoreProblem::ofFile(settings.file, error));
        return false;
    }
    return true;
}

void RecordWorker::saveWaitingToFile()
{
    // A run leaves the queue only after its save commits, so a failure keeps it first in line; the
    // loop ends at the first failure, since saveToFile has then marked the file failed.
    while (!waiting.isEmpty() && openFile() == Store::Writable && saveToFile(waiting.first())) {
        waiting.removeFirst();
        // A successful save clears any problem that an earlier failed save left.
        fileProblem = {};
        anyStored = true;
    }
    // Events are saved after runs and do not set anyStored, so they never cause runsStored.
    while (!waitingEvents.isEmpty() && openFile() == Store::Writable && saveEventToFile(waitingEvents.first())) {
        waitingEvents.removeFirst();
        fileProblem = {};
    }
}

// A file that cannot be read now keeps the count it last gave.
void RecordWorker::countUnsent()
{
    if (file != Store::Closed)
        RunsTable(fileDb()).outboxSize(&unsent);
}

void RecordWorker::sendOutbox()
{
    // Also read when the file is read-only, so runs already waiting in its outbox can still be
    // sent.
    if (openFile() == Store::Closed)
        return;
    RunsTable table(fileDb());
    QVector<RunRecord> runs;
    // Batches of at most sendBatch runs until the outbox reads empty, the server stops being
    // writable or a step fails; 250 waiting runs go as 100, 100 and 50, and an empty read then
    // ends the loop.
    while (openServer() == Store::Writable && table.outboxRuns(sendBatch, &runs) && !runs.isEmpty()) {
        // On failure sendToServer has already closed the server connection, so the loop stops and
        // the batch stays in the outbox.
        if (!sendToServer(runs))
            break;
        // Taken off the outbox only once the server has them; if this fails they are sent again,
        // and the server keeps the first copy.
        const QSqlDatabase db = fileDb();
        QSqlError error;
        if (!SqlSteps::begin(db, &error) || !table.removeFromOutbox(runs) || !SqlSteps::commit(db, &error)) {
            SqlSteps::rollback(db);
            break;
        }
    }
}

void RecordWorker::sendWaiting()
{
    // The file's outboxes go first, then the runs that no file took and that exist only in memory.
    sendOutbox();
    sendEventOutbox();
    sendWaitingToServer();
}

void RecordWorker::sendEventOutbox()
{
    if (openFile() == Store::Closed)
        return;
    const QSqlDatabase db = fileDb();
    QVector<StationEvent> events;
    QVector<qint64> ids;
    QSqlError error;
    while (openServer() == Store::Writable && StationEvent::outbox(db, sendBatch, &events, &ids, &error)
           && !events.isEmpty()) {
        if (!sendEventsToServer(events))
            break;
        if (!SqlSteps::begin(db, &error) || !StationEvent::removeFromOutbox(db, ids, &error)
            || !SqlSteps::commit(db, &error)) {
            SqlSteps::rollback(db);
            break;
        }
    }
}

bool RecordWorker::sendEventsToServer(const QVector<StationEvent> &events)
{
    const QSqlDatabase db = serverDb();
    QSqlError error;
    // One server transaction for the whole batch: the first failed insert rolls every event back
    // and closes the connection.
    bool sent = SqlSteps::begin(db, &error);
    for (int i = 0; sent && i < events.size(); ++i)
        sent = StationEvent::insert(db, events.at(i), &error);
    if (sent && SqlSteps::commit(db, &error))
        return true;
    SqlSteps::rollback(db);
    serverFailed(StoreProblem::ofServer(serverName(), error));
    return false;
}

void RecordWorker::sendWaitingToServer()
{
    // Only runs the file could not take are still queued here; all of them go in one transaction.
    if (waiting.isEmpty() || openServer() != Store::Writable)
        return;
    // The queue is emptied only after the commit, so a failed send keeps every run for the next
    // pass.
    if (sendToServer(waiting))
        waiting.clear();
}

bool RecordWorker::sendToServer(const QVector<RunRecord> &runs)
{
    const QSqlDatabase db = serverDb();
    RunsTable table(db);
    QSqlError error;
    if (!SqlSteps::begin(db, &error)) {
        serverFailed(StoreProblem::ofServer(serverName(), error));
        return false;
    }
    // Any failed insert rolls back the whole set, so the server never holds part of a batch.
    for (const RunRecord &run : runs) {
        if (!table.insert(run)) {
            SqlSteps::rollback(db);
            serverFailed(StoreProblem::ofServer(serverName(), table.lastError()));
            return false;
        }
    }
    if (!SqlSteps::commit(db, &error)) {
        SqlSteps::rollback(db);
        serverFailed(StoreProblem::ofServer(serverName(), error));
        return false;
    }
    // A committed send clears the server's problem, which ends serverAway(), and counts as stored
    // for runsStored.
    serverProblem = {};
    anyStored = true;
    return true;
}

// The status others read, and a signal for each change they show.
void RecordWorker::report()
{
    RecordStatus::Snapshot now;
    QStringList problems;
    for (const StoreProblem *problem : {&fileProblem, &serverProblem})
        if (!problem->message.isEmpty())
            problems << problem->message;
    // Runs held in memory get the more urgent message; the file's outbox is mentioned only when
    // the server has a problem and something is unsent.
    if (!waiting.isEmpty() || !waitingEvents.isEmpty())
        problems << tr("Runs that no store took yet are kept while the tool runs and stored as soon as it can.");
    else if (!serverProblem.message.isEmpty() && unsent > 0)
        problems << tr("Runs wait in the file %1 and are sent to the server when it can take them.").arg(settings.file);
    now.error = problems.join(QLatin1Char(' '));
    // The home store is the server on a line and the file otherwise; read-only status and its
    // reason come from that store alone.
    const Store &home = settings.hasServer() ? server : file;
    const StoreProblem &homeProblem = settings.hasServer() ? serverProblem : fileProblem;
    now.readOnly = home == Store::ReadOnly;
    now.readOnlyReason = now.readOnly ? homeProblem.message : QString();
    now.unsaved = waiting.size() + waitingEvents.size();
    now.unsent = unsent;
    status->set(now);

    // Signals go out only when a value differs from the last report, so repeated drains in the
    // same state stay quiet.
    if (now.readOnly != reported.readOnly)
        Q_EMIT readOnlyChanged(now.readOnly, now.readOnlyReason);
    if (now.error != reported.error) {
        if (now.error.isEmpty())
            Q_EMIT errorCleared();
        else
            Q_EMIT errorOccurred(now.error);
    }
    reported = now;
}

void RecordWorker::scheduleRetry()
{
    // A read-only store never takes a write and so gives no reason to retry; a closed one may open
    // on the next try.
    const bool fileMayTake = file != Store::ReadOnly;
    const bool serverMayTake = settings.hasServer() && server != Store::ReadOnly;
    // Events only ever go into the file, so only a file that may take them makes them worth a
    // retry; with the file read-only, the server closed, two events waiting and nothing unsent, no
    // retry is armed.
    const bool worthRetrying = (!waiting.isEmpty() && (fileMayTake || serverMayTake))
                               || (!waitingEvents.isEmpty() && fileMayTake) || (unsent > 0 && serverMayTake);
    // A running timer is left as it is, so new runs do not push the pending retry further out.
    if (worthRetrying && !retryTimer.isActive())
        retryTimer.start();
}

// Reads from the line's server when one is set and answers, else from the station's file,
// saying which in from. A read that failed on the server after it gave rows out is not read
// again anywhere: those rows would be given twice.
bool RecordWorker::read(const std::function<bool(RecordQuery &)> &work, RecordSource *from)
{
    if (settings.hasServer()) {
        // True for a connection that existed before this read, as opposed to one opened by it.
        const bool wasConnected = server != Store::Closed;
        // Once more on a new connection when one that worked fails (see drain).
        if (!serverAway()
            && (readOnServer(work, from) || (wasConnected && from->given == 0 && readOnServer(work, from))))
            return true;
        if (from->given > 0) {
            from->error = tr("The record server %1 failed part-way (%2).").arg(serverName(), serverProblem.message);
            return false;
        }
        from->notice = tr("The record server cannot be reached; these are the runs of this station only.");
        // Reported at once, so the server's new problem shows while the file answers the look-up.
        report();
    }
    from->source = tr("the file %1").arg(settings.file);
    // A read-only file is still read; only a closed one fails the look-up.
    if (openFile() == Store::Closed) {
        from->error = fileProblem.message;
        return false;
    }
    RecordQuery query(fileDb());
    if (work(query))
        return true;
    from->error = tr("The production record in %1 cannot be read (%2).").arg(from->source, query.lastError().text());
    return false;
}

bool RecordWorker::readOnServer(const std::function<bool(RecordQuery &)> &work, RecordSource *from)
{
    // A read-only server is still read; only one that cannot be connected sends the look-up on to
    // the file.
    if (openServer() == Store::Closed)
        return false;
    from->source = tr("the record server %1").arg(serverName());
    RecordQuery query(serverDb());
    if (work(query))
        return true;
    // The connection is closed on a failed read, so the second try in read() connects afresh.
    serverFailed(StoreProblem::ofServer(serverName(), query.lastError()));
    return false;
}

namespace {
// Where a look-up was read and how it ended, into any answer that says so.
template<typename Lookup>
void tell(Lookup *lookup, const RecordSource &from)
{
    lookup->source = from.source;
    lookup->notice = from.notice;
    lookup->error = from.error;
}
}

RecordLookup RecordWorker::lookUp(const RecordFilter &filter, int limit)
{
    RecordLookup lookup;
    RecordSource from;
    // The result of read is not needed here: where the look-up came from and how it ended are in
    // from, copied by tell.
    read([&](RecordQuery &query) { return query.lookUp(filter, limit, &lookup); }, &from);
    tell(&lookup, from);
    return lookup;
}

RecordLookup RecordWorker::page(const RecordFilter &filter, int limit)
{
    RecordLookup lookup;
    RecordSource from;
    read([&](RecordQuery &query) { return query.runs(filter, limit, &lookup.runs); }, &from);
    tell(&lookup, from);
    return lookup;
}

RecordLookup RecordWorker::summaryOf(const RecordFilter &filter)
{
    RecordLookup lookup;
    RecordSource from;
    read([&](RecordQuery &query) { return query.summary(filter, &lookup.summary); }, &from);
    tell(&lookup, from);
    return lookup;
}

FiguresLookup RecordWorker::figuresOf(const RecordFilter &filter, bool choicesOnly)
{
    FiguresLookup lookup;
    RecordSource from;
    read(
        [&](RecordQuery &query) {
            // The figures are read on the same connection; their error is moved into the
            // RecordQuery so read() handles it like any other failure, and choicesOnly skips them
            // to read only stations and models.
            LineFiguresQuery figures(query.database());
            if (!choicesOnly && !figures.figures(filter, &lookup.figures)) {
                query.setError(figures.lastError());
                return false;
            }
            return query.stations(&lookup.stations) && query.models(&lookup.models);
        },
        &from);
    tell(&lookup, from);
    return lookup;
}

UnitStory RecordWorker::storyOf(const QString &serial)
{
    UnitStory story;
    RecordSource from;
    readWith([&](const QSqlDatabase &db, QSqlError *error) { return UnitStory::read(db, serial, &story, error); },
             &from);
    tell(&story, from);
    return story;
}

CertificateLookup RecordWorker::certificateOf(const QString &workOrder)
{
    CertificateLookup lookup;
    RecordSource from;
    readWith(
        [&](const QSqlDatabase &db, QSqlError *error) {
            OrderCertificateQuery certificate(db);
            if (certificate.read(workOrder, &lookup.certificate))
                return true;
            *error = certificate.lastError();
            return false;
        },
        &from);
    tell(&lookup, from);
    return lookup;
}

// The station's own orders, from its file whatever the line's server holds.
ScheduledOrdersLookup RecordWorker::scheduledOrders()
{
    ScheduledOrdersLookup lookup;
    if (openFile() == Store::Closed) {
        // A closed file with no recorded problem still gets a message, so an empty error never
        // hides the failure.
        lookup.error = fileProblem.message.isEmpty() ? tr("The production record cannot be opened.") : fileProblem.message;
        return lookup;
    }
    ScheduledOrders orders(fileDb());
    if (!orders.list(&lookup.orders))
        lookup.error = orders.lastError().text();
    return lookup;
}

// A look-up of its own (not RecordQuery's) on the connection read() picks.
bool RecordWorker::readWith(const std::function<bool(const QSqlDatabase &, QSqlError *)> &work, RecordSource *from)
{
    // The bare look-up's error is kept in the RecordQuery, so read() can build its message and
    // close a failed server connection from it.
    return read(
        [&](RecordQuery &query) {
            QSqlError error;
            if (work(query.database(), &error))
                return true;
            query.setError(error);
            return false;
        },
        from);
}

RecordExport RecordWorker::eachRun(const RecordFilter &filter, const RecordQuery::RunSink &take)
{
    RecordSource from;
    read(
        [&](RecordQuery &query) {
            // A limit of 0 takes every run; each run handed on is counted in from.given, which
            // keeps read() from a second try after a partial read.
            return query.eachRun(filter, 0, [&](const RunRecord &run) {
                ++from.given;
                return take(run);
            });
        },
        &from);
    RecordExport outcome;
    outcome.runs = from.given;
    outcome.notice = from.notice;
    outcome.error = from.error;
    return outcome;
}

RecordExport RecordWorker::eachRow(const RecordFilter &filter, const QVector<int> &columns,
                                   const RecordQuery::RowSink &take)
{
    RecordSource from;
    read(
        [&](RecordQuery &query) {
            // Each row given is counted in from.given, just as eachRun counts its runs.
            return query.eachRow(filter, columns, [&](const RunFields &run) {
                ++from.given;
                return take(run);
            });
        },
        &from);
    RecordExport outcome;
    outcome.runs = from.given;
    outcome.notice = from.notice;
    outcome.error = from.error;
    return outcome;
}

// Written as the runs are read, into a file that takes the place of an earlier one only when
// complete; a cancelled or failed export leaves the earlier file as it was.
RecordExport RecordWorker::exportCsv(const RecordFilter &filter, const QString &path, const ExportProgress &progress,
                                     const std::atomic_bool *cancelled)
{
    RecordExport outcome;
    QSaveFile file(path);
    // The header is written before the database is read, so a path that cannot be written fails
    // before any look-up.
    if (!file.open(QIODevice::WriteOnly) || file.write(CsvExport::headerBytes()) < 0) {
        outcome.error = tr("The file %1 cannot be written (%2).").arg(path, file.errorString());
        return outcome;
    }
    // -1 means no known total; the summary's run count is used only when that look-up gave no
    // error.
    int total = -1;
    if (progress) {
        const RecordLookup counted = summaryOf(filter);
        total = counted.error.isEmpty() ? counted.summary.runs : -1;
        progress(0, total);
    }
    bool writeFailed = false;
    QVector<int> columns;
    // Every column index from 0 up to the column count minus one, in RunColumns' order.
    for (int i = 0; i < RunColumns::all().size(); ++i)
        columns << i;
    QByteArray line;
    const RecordExport read = eachRow(filter, columns, [&](const RunFields &run) {
        // Cancellation is checked before each run; returning false stops the read.
        if (cancelled && cancelled->load())
            return false;
        line.resize(0);
        RunWriter::csvLine(run, &line);
        // A failed write stops the read at once and is reported below, unless the read itself
        // failed.
        writeFailed = file.write(line) < 0;
        if (writeFailed)
            return false;
        ++outcome.runs;
        // Progress is reported only on each multiple of exportProgressStep, not for every run.
        if (progress && outcome.runs % exportProgressStep == 0)
            progress(outcome.runs, total);
        return true;
    });
    outcome.notice = read.notice;
    // The read's own error comes first, then a cancel, and only then a write or commit failure;
    // commit runs only when the first two did not happen.
    if (!read.error.isEmpty())
        outcome.error = read.error;
    else if (cancelled && cancelled->load())
        outcome.cancelled = true;
    else if (writeFailed || !file.commit())
        outcome.error = tr("The file %1 cannot be written (%2).").arg(path, file.errorString());
    // On any error or cancel the partial output is dropped, and the file at that path is left as
    // it was.
    if (!outcome.error.isEmpty() || outcome.cancelled)
        file.cancelWriting();
    return outcome;
}

void RecordWorker::shutDown()
{
    // Stopped first, and again after the last drain, since drain may arm the timer through
    // scheduleRetry.
    retryTimer.stop();
    drain(ServerTry::UnlessAway);
    retryTimer.stop();
    for (const QString &name : {fileConnection, serverConnection}) {
        // Each connection is closed and then removed by name.
        QSqlDatabase::database(name, false).close();
        QSqlDatabase::removeDatabase(name);
    }
}

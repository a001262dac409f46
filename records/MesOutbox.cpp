/*
 * Reads and takes runs off the cfx_outbox table on the publisher's connection. waiting() pages
 * through waiting runs by run id and joins each outbox row to its run. accept() ORs the accepted
 * bits into the rows and deletes the rows whose bits cover all, inside one transaction that rolls
 * back on any failure. Every failing call keeps the driver's error through failed() for
 * lastError().
 */
#include "records/MesOutbox.h"

#include "records/RunsTable.h"
#include "records/SqlSteps.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

MesOutbox::MesOutbox(const QSqlDatabase &db) : db(db)
{
}

bool MesOutbox::exists(bool *present)
{
    QSqlQuery query(db);
    // sqlite_master is SQLite's own catalogue, so this check reads the file as SQLite; a count
    // above zero means the table exists.
    if (!query.exec(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = 'cfx_outbox'"))
        || !query.next())
        return failed(query);
    *present = query.value(0).toInt() > 0;
    return true;
}

// Driven from the outbox, which is small, never from the runs, which may be millions: SQLite
// takes a CROSS JOIN's tables in the order written.
bool MesOutbox::waiting(int limit, qint64 afterId, QVector<MesOutboxEntry> *entries)
{
    QSqlQuery query(db);
    // Forward-only lets the driver hand rows out one by one instead of keeping them for scrolling
    // back.
    query.setForwardOnly(true);
    if (!SqlSteps::prepare(query,
                           QStringLiteral("SELECT %1, cfx_outbox.accepted AS cfx_accepted FROM cfx_outbox CROSS JOIN runs "
                                          "ON runs.id = cfx_outbox.run_id WHERE cfx_outbox.run_id > ? "
                                          "ORDER BY cfx_outbox.run_id LIMIT ?")
                               .arg(RunsTable::selectedColumns()),
                           &error))
        return false;
    // afterId works as a cursor: the caller passes 0 for the first page, then the highest run_id
    // it read, so each call carries on in run_id order without re-reading earlier rows.
    query.addBindValue(afterId);
    query.addBindValue(limit);
    if (!query.exec())
        return failed(query);
    entries->clear();
    // Column positions are found once, by name, before the loop, so each row is read by index.
    const QVector<int> positions = RunsTable::positionsIn(query);
    const int accepted = query.record().indexOf(QStringLiteral("cfx_accepted"));
    while (query.next())
        entries->append({RunsTable::fromQuery(query, positions), query.value(accepted).toInt()});
    return true;
}

bool MesOutbox::accept(qint64 runId, int bit, int all)
{
    int removed = 0;
    // A batch of one; its removed count is not passed on.
    return accept({{runId, bit, all}}, &removed);
}

bool MesOutbox::accept(const QVector<MesOutboxAccepts> &accepts, int *removed)
{
    *removed = 0;
    // Every run's mark and delete share this transaction, so a failure part-way leaves no run of
    // the batch changed.
    if (!SqlSteps::begin(db, &error))
        return false;
    QSqlQuery mark(db);
    QSqlQuery done(db);
    // Example: all = 7 for three messages; a row at 3 given bits 4 becomes 7, and (7 & 7) = 7
    // deletes it; given nothing new, (3 & 7) = 3 keeps it.
    bool ok = SqlSteps::prepare(mark, QStringLiteral("UPDATE cfx_outbox SET accepted = accepted | ? WHERE run_id = ?"), &error)
              && SqlSteps::prepare(done, QStringLiteral("DELETE FROM cfx_outbox WHERE run_id = ? AND (accepted & ?) = ?"),
                                   &error);
    for (auto next = accepts.cbegin(); ok && next != accepts.cend(); ++next) {
        mark.addBindValue(next->bits);
        mark.addBindValue(next->runId);
        done.addBindValue(next->runId);
        done.addBindValue(next->all);
        done.addBindValue(next->all);
        // failed() records the error and gives false, so the first failure ends the loop; the
        // delete runs only once the mark has worked.
        ok = (mark.exec() || failed(mark)) && (done.exec() || failed(done));
        if (ok)
            *removed += qMax(0, done.numRowsAffected());
    }
    if (!ok || !SqlSteps::commit(db, &error)) {
        // Nothing of the batch stayed, so none of its runs counts as removed.
        SqlSteps::rollback(db);
        *removed = 0;
        return false;
    }
    return true;
}

bool MesOutbox::size(int *count)
{
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("SELECT COUNT(*) FROM cfx_outbox")) || !query.next())
        return failed(query);
    *count = query.value(0).toInt();
    return true;
}

// Returns false so that callers can end with return failed(query).
bool MesOutbox::failed(const QSqlQuery &query)
{
    error = query.lastError();
    return false;
}

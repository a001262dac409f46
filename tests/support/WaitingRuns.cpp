/*
 * Builds sample program runs and writes them into a record file in bulk. store() first lets
 * ProductionRecord create or check the record's tables. It then opens its own SQLite connection
 * under a fixed name and inserts each run with its outbox entry in one transaction. Last, it
 * removes that connection again.
 */
#include "support/WaitingRuns.h"

#include "files/SettingsProfile.h"
#include "link/DriverSettings.h"
#include "records/ProductionRecord.h"
#include "records/RunsTable.h"
#include "records/SqlSteps.h"
#include "support/SampleRuns.h"

#include <QSqlDatabase>
#include <QSqlError>

namespace {
// The connection exists only inside store(), which removes it before returning.
const QString connectionName = QStringLiteral("waiting-runs");

RunRecord programRun(const QString &uid, const QDateTime &time, bool passed)
{
    // Passed runs get the result "ok"; the others get "verify-failed" and a reason naming the
    // differing value.
    RunRecord run = SampleRuns::make(uid, time, 4101, passed ? QStringLiteral("ok") : QStringLiteral("verify-failed"));
    DriverSettings settings;
    settings.outputCurrent = 700;
    settings.dimMode = 1;
    settings.cloEnabled = true;
    run.settingsWritten = SettingsProfile::fromSettings(settings, 4101).toText();
    // Read-back equals what was written for every run, the failed ones too; only the result and
    // the reason mark a failure.
    run.valuesReadBack = run.settingsWritten;
    run.unitSerial = QStringLiteral("SN-%1").arg(uid);
    run.workOrder = QStringLiteral("WO-MES");
    if (!passed)
        run.reason = QStringLiteral("outputCurrent: wrote 700, read 650");
    return run;
}

bool makeTables(const QString &file, QString *error)
{
    RecordSettings settings;
    settings.file = file;
    settings.mesOutbox = true;
    ProductionRecord record(settings);
    *error = record.storeProblem(60000);
    return error->isEmpty();
}

bool insertAll(QSqlDatabase db, const QVector<RunRecord> &runs, QString *error)
{
    QSqlError sqlError;
    if (!SqlSteps::begin(db, &sqlError)) {
        *error = sqlError.text();
        return false;
    }
    RunsTable table(db);
    // Each run is queued for the outbox under the id its insert gave; the first failure rolls back
    // every run of the call.
    for (const RunRecord &run : runs) {
        qint64 id = 0;
        if (!table.insert(run, &id) || !table.addToMesOutbox(id)) {
            *error = table.lastError().text();
            SqlSteps::rollback(db);
            return false;
        }
    }
    if (!SqlSteps::commit(db, &sqlError)) {
        *error = sqlError.text();
        // A failed commit is rolled back as well, so no transaction is left open on the
        // connection.
        SqlSteps::rollback(db);
        return false;
    }
    return true;
}
}

QVector<RunRecord> WaitingRuns::programRuns(int count, const QString &prefix)
{
    const QDateTime start = SampleRuns::at(6, 6);
    QVector<RunRecord> runs;
    runs.reserve(count);
    for (int i = 0; i < count; ++i)
        runs.append(programRun(QStringLiteral("%1-%2").arg(prefix).arg(i), start.addSecs(60 * i), i % 10 != 9));
    return runs;
}

bool WaitingRuns::store(const QString &file, const QVector<RunRecord> &runs, QString *error)
{
    if (!makeTables(file, error))
        return false;
    bool stored = false;
    {
        // The database object lives only in this block, so no copy of the connection is left when
        // removeDatabase runs.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
        db.setDatabaseName(file);
        if (db.open())
            stored = insertAll(db, runs, error);
        else
            *error = db.lastError().text();
        db.close();
    }
    QSqlDatabase::removeDatabase(connectionName);
    return stored;
}

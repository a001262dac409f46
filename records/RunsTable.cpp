/*
 * Reads and writes the runs table and its side tables through one database connection, mapping
 * each value by RunColumns. boundValue turns a run's fields into bind values for an insert;
 * positionsIn and fromQuery turn a result row back into a RunRecord. insert stores a run once per
 * uid, and only when a row was actually added does it record the run's station and model as
 * choices and count it in its hour. The outbox tables hold ids of runs waiting to be sent. Each
 * failing query leaves its error in error and returns false.
 */
#include "records/RunsTable.h"

#include "records/RunColumns.h"
#include "records/SqlSteps.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

namespace {
// A NULL typed as a 64-bit number, built with whichever constructor the Qt in use offers.
QVariant nullNumber()
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    return QVariant(QMetaType::fromType<qlonglong>());
#else
    return QVariant(QVariant::LongLong);
#endif
}

// A column's value as it is bound: -1 stands for an unknown number (NULL), text is never NULL.
// A blank text is stored as empty text, never as NULL.
QString text(const QString &value)
{
    // A null QString would bind as SQL NULL, so it is swapped for an empty one.
    return value.isNull() ? QStringLiteral("") : value;
}

QVariant boundValue(const RunColumn &column, const RunRecord &run)
{
    const QVariant value = column.get(run);
    switch (column.kind) {
    case RunColumn::Kind::Number:
        // Any negative number is stored as NULL here, whereas the models and run_hours tables keep
        // an unknown model code as -1.
        return value.toLongLong() < 0 ? nullNumber() : value;
    case RunColumn::Kind::Time:
        return RunRecord::timeText(value.toDateTime());
    case RunColumn::Kind::Text:
        return text(value.toString());
    case RunColumn::Kind::RowNumber:
        break;
    }
    return value;
}

// For example, 3 gives "?, ?, ?", one placeholder per stored column.
QString marks(int count)
{
    QStringList list;
    for (int i = 0; i < count; ++i)
        list << QStringLiteral("?");
    return list.join(QStringLiteral(", "));
}
}

RunsTable::RunsTable(const QSqlDatabase &db) : db(db)
{
}

QString RunsTable::selectedColumns()
{
    return RunColumns::names(RunColumns::all()).join(QStringLiteral(", "));
}

// Position i belongs to column i of RunColumns::all(); a column missing from the result gets -1.
QVector<int> RunsTable::positionsIn(const QSqlQuery &query)
{
    const QSqlRecord record = query.record();
    QVector<int> positions;
    for (const RunColumn &column : RunColumns::all())
        positions << record.indexOf(QString::fromLatin1(column.name));
    return positions;
}

RunRecord RunsTable::fromQuery(const QSqlQuery &query, const QVector<int> &positions)
{
    RunRecord run;
    // The positions must come from positionsIn on this same query, since column i of all() is read
    // from position i.
    for (int i = 0; i < positions.size(); ++i)
        RunColumns::all().at(i).set(run, query.value(positions.at(i)));
    return run;
}

bool RunsTable::insert(const RunRecord &run, qint64 *id)
{
    const QList<RunColumn> &columns = RunColumns::stored();
    QSqlQuery query(db);
    // A run whose uid is already stored adds no row, so the affected row count below is 0 and the
    // side tables are not counted twice.
    if (!SqlSteps::prepare(query,
                           QStringLiteral("INSERT INTO runs (%1) VALUES (%2) ON CONFLICT (uid) DO NOTHING")
                               .arg(RunColumns::names(columns).join(QStringLiteral(", ")), marks(columns.size())),
                           &error))
        return false;
    for (const RunColumn &column : columns)
        query.addBindValue(boundValue(column, run));
    if (!query.exec())
        return failed(query);
    // A run sent again is in the table already, and in its counts.
    if (query.numRowsAffected() > 0 && (!addChoices(run) || !countInItsHour(run)))
        return false;
    // The id is looked up by uid rather than taken from the insert, so a run that was already
    // stored still reports its existing row's id.
    if (!id)
        return true;
    QSqlQuery rowNumber(db);
    if (!SqlSteps::prepare(rowNumber, QStringLiteral("SELECT id FROM runs WHERE uid = ?"), &error))
        return false;
    rowNumber.addBindValue(run.uid);
    if (!rowNumber.exec() || !rowNumber.next())
        return failed(rowNumber);
    *id = rowNumber.value(0).toLongLong();
    return true;
}

// The run's station and model become choices of a look-up, once each.
bool RunsTable::addChoices(const RunRecord &run)
{
    QSqlQuery station(db);
    if (!SqlSteps::prepare(station,
                           QStringLiteral("INSERT INTO stations (station) VALUES (?) ON CONFLICT (station) DO NOTHING"),
                           &error))
        return false;
    station.addBindValue(text(run.station));
    if (!station.exec())
        return failed(station);
    QSqlQuery model(db);
    if (!SqlSteps::prepare(model,
                           QStringLiteral("INSERT INTO models (model_code, model_name) VALUES (?, ?) "
                                          "ON CONFLICT (model_code, model_name) DO NOTHING"),
                           &error))
        return false;
    // -1 rather than NULL, so the unique key on (model_code, model_name) matches an unknown model,
    // as NULLs never equal each other in a unique key.
    model.addBindValue(run.modelCode < 0 ? -1 : run.modelCode);
    model.addBindValue(text(run.modelName));
    // True on success; otherwise failed records the error and gives false.
    return model.exec() || failed(model);
}

bool RunsTable::countInItsHour(const RunRecord &run)
{
    QSqlQuery query(db);
    // The first run of a group inserts runs = 1; each later run in the same hour, station, model,
    // action, result and flags adds 1.
    if (!SqlSteps::prepare(query,
                           QStringLiteral("INSERT INTO run_hours (hour, station, model_code, model_name, action, result, "
                                          "first_attempt, wrote, runs) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 1) "
                                          "ON CONFLICT (hour, station, model_code, model_name, action, result, "
                                          "first_attempt, wrote) DO UPDATE SET runs = run_hours.runs + 1"),
                           &error))
        return false;
    // Example: attempts 1 binds first_attempt 1 and wrote 1; attempts 3 binds 0 and 1; attempts 0
    // binds 0 and 0. The hour is text such as "2024-05-01T12".
    for (const QVariant &value :
         {QVariant(RunRecord::hourText(run.time)), QVariant(text(run.station)), QVariant(run.modelCode < 0 ? -1 : run.modelCode),
          QVariant(text(run.modelName)), QVariant(text(run.action)), QVariant(text(run.result)),
          QVariant(run.attempts == 1 ? 1 : 0), QVariant(run.attempts > 0 ? 1 : 0)})
        query.addBindValue(value);
    return query.exec() || failed(query);
}

bool RunsTable::addToOutbox(qint64 id)
{
    QSqlQuery query(db);
    if (!SqlSteps::prepare(query, QStringLiteral("INSERT INTO outbox (run_id) VALUES (?) ON CONFLICT (run_id) DO NOTHING"),
                           &error))
        return false;
    query.addBindValue(id);
    return query.exec() || failed(query);
}

bool RunsTable::addToMesOutbox(qint64 id)
{
    QSqlQuery query(db);
    if (!SqlSteps::prepare(query,
                           QStringLiteral("INSERT INTO cfx_outbox (run_id) VALUES (?) ON CONFLICT (run_id) DO NOTHING"),
                           &error))
        return false;
    query.addBindValue(id);
    return query.exec() || failed(query);
}

bool RunsTable::outboxRuns(int limit, QVector<RunRecord> *runs)
{
    QSqlQuery query(db);
    // Rows are read once in order, so the driver need not keep them for going back.
    query.setForwardOnly(true);
    if (!SqlSteps::prepare(
            query, QStringLiteral("SELECT %1 FROM runs JOIN outbox ON outbox.run_id = runs.id ORDER BY runs.id LIMIT ?")
                       .arg(selectedColumns()),
            &error))
        return false;
    query.addBindValue(limit);
    if (!query.exec())
        return failed(query);
    // Cleared only after the query ran, so a failure leaves the caller's vector as it was.
    runs->clear();
    const QVector<int> positions = positionsIn(query);
    while (query.next())
        runs->append(fromQuery(query, positions));
    return true;
}

bool RunsTable::removeFromOutbox(const QVector<RunRecord> &runs)
{
    QSqlQuery query(db);
    if (!SqlSteps::prepare(query, QStringLiteral("DELETE FROM outbox WHERE run_id = ?"), &error))
        return false;
    // One prepared statement is reused for each run; the loop stops at the first failure, and the
    // ids before it are already deleted.
    for (const RunRecord &run : runs) {
        query.addBindValue(run.id);
        if (!query.exec())
            return failed(query);
    }
    return true;
}

bool RunsTable::outboxSize(int *count)
{
    QSqlQuery query(db);
    // Nothing to bind, so the statement runs directly without preparing.
    if (!query.exec(QStringLiteral("SELECT COUNT(*) FROM outbox")) || !query.next())
        return failed(query);
    *count = query.value(0).toInt();
    return true;
}

// Always false, so a caller can return its result directly.
bool RunsTable::failed(const QSqlQuery &query)
{
    error = query.lastError();
    return false;
}

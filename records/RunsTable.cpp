#include "records/RunsTable.h"

#include "records/SqlSteps.h"

#include <QSqlQuery>
#include <QVariant>

namespace {
QVariant nullNumber()
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    return QVariant(QMetaType::fromType<qlonglong>());
#else
    return QVariant(QVariant::LongLong);
#endif
}

// -1 stands for an unknown number, which is stored as NULL.
QVariant numberOrNull(qint64 value)
{
    return value < 0 ? nullNumber() : QVariant(qlonglong(value));
}

// Text is never NULL: a blank value is stored as empty text.
QVariant text(const QString &value)
{
    return value.isNull() ? QStringLiteral("") : value;
}

qint64 numberOrUnknown(const QVariant &value)
{
    return value.isNull() ? -1 : value.toLongLong();
}

const QString columns = QStringLiteral(
    "id, uid, time, station, operator, interface, tool_serial, model_code, model_name, action, result, "
    "attempts, settings_written, values_read_back, fw_version, led_module_hours, driver_hours, app_version, reason");
}

RunsTable::RunsTable(const QSqlDatabase &db) : db(db)
{
}

QString RunsTable::selectedColumns()
{
    return columns;
}

RunRecord RunsTable::fromQuery(const QSqlQuery &query)
{
    RunRecord run;
    run.id = query.value(0).toLongLong();
    run.uid = query.value(1).toString();
    run.time = RunRecord::timeFromText(query.value(2).toString());
    run.station = query.value(3).toString();
    run.operatorName = query.value(4).toString();
    run.interface = query.value(5).toString();
    run.toolSerial = query.value(6).toString();
    run.modelCode = int(numberOrUnknown(query.value(7)));
    run.modelName = query.value(8).toString();
    run.action = query.value(9).toString();
    run.result = query.value(10).toString();
    run.attempts = query.value(11).toInt();
    run.settingsWritten = query.value(12).toString();
    run.valuesReadBack = query.value(13).toString();
    run.fwVersion = int(numberOrUnknown(query.value(14)));
    run.ledModuleHours = numberOrUnknown(query.value(15));
    run.driverHours = numberOrUnknown(query.value(16));
    run.appVersion = query.value(17).toString();
    run.reason = query.value(18).toString();
    return run;
}

bool RunsTable::insert(const RunRecord &run, qint64 *id)
{
    QSqlQuery query(db);
    if (!SqlSteps::prepare(query, QStringLiteral(
        "INSERT INTO runs (uid, time, station, operator, interface, tool_serial, model_code, model_name, action, "
        "result, attempts, settings_written, values_read_back, fw_version, led_module_hours, driver_hours, "
        "app_version, reason) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT (uid) DO NOTHING"),
        &error))
        return false;
    query.addBindValue(text(run.uid));
    query.addBindValue(RunRecord::timeText(run.time));
    query.addBindValue(text(run.station));
    query.addBindValue(text(run.operatorName));
    query.addBindValue(text(run.interface));
    query.addBindValue(text(run.toolSerial));
    query.addBindValue(numberOrNull(run.modelCode));
    query.addBindValue(text(run.modelName));
    query.addBindValue(text(run.action));
    query.addBindValue(text(run.result));
    query.addBindValue(run.attempts);
    query.addBindValue(text(run.settingsWritten));
    query.addBindValue(text(run.valuesReadBack));
    query.addBindValue(numberOrNull(run.fwVersion));
    query.addBindValue(numberOrNull(run.ledModuleHours));
    query.addBindValue(numberOrNull(run.driverHours));
    query.addBindValue(text(run.appVersion));
    query.addBindValue(text(run.reason));
    if (!query.exec())
        return failed(query);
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

bool RunsTable::addToOutbox(qint64 id)
{
    QSqlQuery query(db);
    if (!SqlSteps::prepare(query, QStringLiteral("INSERT INTO outbox (run_id) VALUES (?) ON CONFLICT (run_id) DO NOTHING"),
                           &error))
        return false;
    query.addBindValue(id);
    return query.exec() || failed(query);
}

bool RunsTable::outboxRuns(int limit, QVector<RunRecord> *runs)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!SqlSteps::prepare(
            query, QStringLiteral("SELECT %1 FROM runs JOIN outbox ON outbox.run_id = runs.id ORDER BY runs.id LIMIT ?")
                       .arg(columns),
            &error))
        return false;
    query.addBindValue(limit);
    if (!query.exec())
        return failed(query);
    runs->clear();
    while (query.next())
        runs->append(fromQuery(query));
    return true;
}

bool RunsTable::removeFromOutbox(const QVector<RunRecord> &runs)
{
    QSqlQuery query(db);
    if (!SqlSteps::prepare(query, QStringLiteral("DELETE FROM outbox WHERE run_id = ?"), &error))
        return false;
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
    if (!query.exec(QStringLiteral("SELECT COUNT(*) FROM outbox")) || !query.next())
        return failed(query);
    *count = query.value(0).toInt();
    return true;
}

bool RunsTable::failed(const QSqlQuery &query)
{
    error = query.lastError();
    return false;
}

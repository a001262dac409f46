#include "records/RecordSchema.h"

#include "records/SqlSteps.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

namespace {
// The statements that take the tables from one version to the next; "%ID%" stands for the
// engine's auto-numbered key.
const QStringList &stepTo(int version)
{
    static const QStringList toVersion1{
        QStringLiteral("CREATE TABLE runs ("
                       "id %ID%, uid TEXT NOT NULL UNIQUE, time TEXT NOT NULL, station TEXT NOT NULL, "
                       "operator TEXT NOT NULL, interface TEXT NOT NULL, tool_serial TEXT NOT NULL, "
                       "model_code INTEGER, model_name TEXT NOT NULL, action TEXT NOT NULL, result TEXT NOT NULL, "
                       "attempts INTEGER NOT NULL, settings_written TEXT NOT NULL, values_read_back TEXT NOT NULL, "
                       "fw_version INTEGER, led_module_hours BIGINT, driver_hours BIGINT, app_version TEXT NOT NULL)"),
        QStringLiteral("CREATE INDEX runs_time ON runs (time)")};
    static const QStringList toVersion2{QStringLiteral("CREATE TABLE outbox (run_id BIGINT PRIMARY KEY)")};
    static const QStringList toVersion3{QStringLiteral("ALTER TABLE runs ADD COLUMN reason TEXT NOT NULL DEFAULT ''")};
    // A look-up costs what its rows cost: an index for each filter, each ordered as the rows
    // are shown (newest first); the stations and models to choose from kept in small tables.
    static const QStringList toVersion4{
        QStringLiteral("DROP INDEX runs_time"),
        QStringLiteral("CREATE INDEX runs_time ON runs (time, id)"),
        QStringLiteral("CREATE INDEX runs_model_time ON runs (model_code, time, id)"),
        QStringLiteral("CREATE INDEX runs_result_time ON runs (result, time, id)"),
        QStringLiteral("CREATE INDEX runs_station_time ON runs (station, time, id)"),
        QStringLiteral("CREATE INDEX runs_action_time ON runs (action, time, id)"),
        QStringLiteral("CREATE TABLE stations (station TEXT PRIMARY KEY)"),
        QStringLiteral("CREATE TABLE models (model_code INTEGER NOT NULL, model_name TEXT NOT NULL, "
                       "PRIMARY KEY (model_code, model_name))"),
        // The runs counted by the hour (UTC) they ended in and by everything a summary tells
        // apart, so that the summary of a month costs its hours, not its runs.
        QStringLiteral("CREATE TABLE run_hours (hour TEXT NOT NULL, station TEXT NOT NULL, "
                       "model_code INTEGER NOT NULL, model_name TEXT NOT NULL, action TEXT NOT NULL, "
                       "result TEXT NOT NULL, first_attempt INTEGER NOT NULL, wrote INTEGER NOT NULL, "
                       "runs BIGINT NOT NULL, PRIMARY KEY (hour, station, model_code, model_name, action, result, "
                       "first_attempt, wrote))"),
        QStringLiteral("INSERT INTO stations (station) SELECT DISTINCT station FROM runs"),
        QStringLiteral("INSERT INTO models (model_code, model_name) "
                       "SELECT DISTINCT COALESCE(model_code, -1), model_name FROM runs"),
        QStringLiteral("INSERT INTO run_hours (hour, station, model_code, model_name, action, result, first_attempt, "
                       "wrote, runs) SELECT substr(time, 1, 13), station, COALESCE(model_code, -1), model_name, "
                       "action, result, CASE WHEN attempts = 1 THEN 1 ELSE 0 END, "
                       "CASE WHEN attempts > 0 THEN 1 ELSE 0 END, COUNT(*) FROM runs GROUP BY 1, 2, 3, 4, 5, 6, 7, 8")};
    // A station ties each run to its unit, work order and recipe, and refuses a unit that
    // passed before: the serial and the work order are looked up.
    static const QStringList toVersion5{
        QStringLiteral("ALTER TABLE runs ADD COLUMN unit_serial TEXT NOT NULL DEFAULT ''"),
        QStringLiteral("ALTER TABLE runs ADD COLUMN work_order TEXT NOT NULL DEFAULT ''"),
        QStringLiteral("ALTER TABLE runs ADD COLUMN recipe_hash TEXT NOT NULL DEFAULT ''"),
        QStringLiteral("ALTER TABLE runs ADD COLUMN rework INTEGER NOT NULL DEFAULT 0"),
        QStringLiteral("ALTER TABLE runs ADD COLUMN label TEXT NOT NULL DEFAULT ''"),
        QStringLiteral("CREATE INDEX runs_unit_serial ON runs (unit_serial, time, id)"),
        QStringLiteral("CREATE INDEX runs_work_order ON runs (work_order, time, id)")};
    // What happens at a station besides runs: operators signing in and out, work orders opened
    // and closed, the locked settings unlocked with the service password.
    static const QStringList toVersion6{
        QStringLiteral("CREATE TABLE station_events (id %ID%, time TEXT NOT NULL, station TEXT NOT NULL, "
                       "operator TEXT NOT NULL, event TEXT NOT NULL, work_order TEXT NOT NULL, detail TEXT NOT NULL)"),
        QStringLiteral("CREATE INDEX station_events_time ON station_events (time, id)")};
        // Each run waits for the MES broker in the file's cfx_outbox, with a bit for each of its
    // messages the broker accepted.
    static const QStringList toVersion7{
        QStringLiteral("CREATE TABLE cfx_outbox (run_id BIGINT PRIMARY KEY, accepted INTEGER NOT NULL DEFAULT 0)")};
    // A unit is claimed by the head that programs it before its driver is touched, so that no
    // two heads (or stations) take the same serial; each order's units made are counted by
    // unit. Both are filled from the units that passed before.
    static const QStringList toVersion8{
        QStringLiteral("CREATE TABLE unit_claims (unit_serial TEXT PRIMARY KEY, state TEXT NOT NULL, "
                       "station TEXT NOT NULL, head TEXT NOT NULL, holder TEXT NOT NULL, work_order TEXT NOT NULL, "
                       "rework INTEGER NOT NULL, offline INTEGER NOT NULL DEFAULT 0, time TEXT NOT NULL)"),
        QStringLiteral("CREATE INDEX unit_claims_work_order ON unit_claims (work_order, state, rework)"),
        QStringLiteral("CREATE TABLE order_units (work_order TEXT NOT NULL, unit_serial TEXT NOT NULL, "
                       "rework INTEGER NOT NULL, PRIMARY KEY (work_order, unit_serial))"),
        // The latest ok program run of each serial names the station and time it passed.
        QStringLiteral("INSERT INTO unit_claims (unit_serial, state, station, head, holder, work_order, rework, "
                       "offline, time) SELECT passed.unit_serial, 'passed', passed.station, '', '', "
                       "passed.work_order, passed.rework, 0, passed.time FROM runs passed "
                       "WHERE passed.action = 'program' AND passed.result = 'ok' AND passed.unit_serial <> '' "
                       "AND passed.id = (SELECT latest.id FROM runs latest WHERE latest.unit_serial = "
                       "passed.unit_serial AND latest.action = 'program' AND latest.result = 'ok' "
                       "ORDER BY latest.time DESC, latest.id DESC LIMIT 1)"),
        // A unit made in an order and reworked in the same order is one unit of it, made
        // without rework.
        QStringLiteral("INSERT INTO order_units (work_order, unit_serial, rework) "
                       "SELECT work_order, unit_serial, MIN(rework) FROM runs WHERE action = 'program' "
                       "AND result = 'ok' AND unit_serial <> '' AND work_order <> '' GROUP BY work_order, unit_serial")};
    // A unit's story and an order's certificate read the station's events with its runs: each
    // event names the head and the scan it was about, and goes to the line's server like a run
    // (by its uid, kept once however often it is sent).
    static const QStringList toVersion9{
        QStringLiteral("ALTER TABLE station_events ADD COLUMN uid TEXT NOT NULL DEFAULT ''"),
        QStringLiteral("ALTER TABLE station_events ADD COLUMN head TEXT NOT NULL DEFAULT ''"),
        QStringLiteral("ALTER TABLE station_events ADD COLUMN unit_serial TEXT NOT NULL DEFAULT ''"),
        QStringLiteral("CREATE UNIQUE INDEX station_events_uid ON station_events (uid) WHERE uid <> ''"),
        QStringLiteral("CREATE INDEX station_events_unit_serial ON station_events (unit_serial, time, id)"),
        QStringLiteral("CREATE INDEX station_events_work_order ON station_events (work_order, event)"),
        QStringLiteral("CREATE TABLE event_outbox (event_id BIGINT PRIMARY KEY)")};
    // The dashboard counts units and failures over a period: the runs with a unit serial and
    // the failed runs each in an index of their own that holds all the count reads (a line
    // without serials keeps no entries in the first, the passed runs none in the second). With
    // these the planner needs no statistics to read only what it counts, and no row of the table.
    static const QStringList toVersion10{
        QStringLiteral("CREATE INDEX runs_units ON runs (action, time, station, model_code, unit_serial, attempts, "
                       "result) WHERE unit_serial > ''"),
        QStringLiteral("CREATE INDEX runs_failures ON runs (action, time, station, model_code, attempts, result, "
                       "reason) WHERE result <> 'ok'")};
    // How long each run took, so that the MES is told when the work on a unit started as well
    // as when it ended.
    static const QStringList toVersion11{QStringLiteral("ALTER TABLE runs ADD COLUMN duration_ms BIGINT")};
    // The work orders the factory's MES scheduled for this station, as its IPC-CFX messages
    // give them, kept until the MES unschedules them.
    static const QStringList toVersion12{
        QStringLiteral("CREATE TABLE scheduled_orders (work_order TEXT NOT NULL, batch TEXT NOT NULL, "
                       "part_number TEXT NOT NULL, quantity INTEGER NOT NULL, start_time TEXT NOT NULL, "
                       "end_time TEXT NOT NULL, scheduled_by TEXT NOT NULL, received TEXT NOT NULL, "
                       "PRIMARY KEY (work_order, batch))")};
    static const QStringList none;
    switch (version) {
    case 1:
        return toVersion1;
    case 2:
        return toVersion2;
    case 3:
        return toVersion3;
    case 4:
        return toVersion4;
    case 5:
        return toVersion5;
    case 6:
        return toVersion6;
    case 7:
        return toVersion7;
    case 8:
        return toVersion8;
    case 9:
        return toVersion9;
    case 10:
        return toVersion10;
    case 11:
        return toVersion11;
    case 12:
        return toVersion12;
    default:
        return none;
    }
}

QString forEngine(QString statement, bool postgres)
{
    return statement.replace(QLatin1String("%ID%"), postgres ? QLatin1String("BIGSERIAL PRIMARY KEY")
                                                             : QLatin1String("INTEGER PRIMARY KEY AUTOINCREMENT"));
}

bool hasTable(const QSqlDatabase &db, const QString &table, bool *present, QSqlError *error)
{
    QSqlQuery query(db);
    const QString statement = RecordSchema::isPostgres(db)
                                  ? QStringLiteral("SELECT COUNT(*) FROM information_schema.tables "
                                                   "WHERE table_schema = current_schema() AND table_name = ?")
                                  : QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = ?");
    if (!SqlSteps::prepare(query, statement, error))
        return false;
    query.addBindValue(table);
    if (!query.exec() || !query.next()) {
        *error = query.lastError();
        return false;
    }
    *present = query.value(0).toInt() > 0;
    return true;
}

// The version row, made with 0 when the table is new; -1 on failure.
int lockedVersion(const QSqlDatabase &db, QSqlError *error)
{
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("SELECT MAX(version) FROM schema_version")) || !query.next()) {
        *error = query.lastError();
        return -1;
    }
    if (!query.value(0).isNull())
        return query.value(0).toInt();
    return SqlSteps::exec(db, QStringLiteral("INSERT INTO schema_version (version) VALUES (0)"), error) ? 0 : -1;
}

bool setVersion(const QSqlDatabase &db, int version, QSqlError *error)
{
    QSqlQuery query(db);
    if (!SqlSteps::prepare(query, QStringLiteral("UPDATE schema_version SET version = ?"), error))
        return false;
    query.addBindValue(version);
    if (query.exec())
        return true;
    *error = query.lastError();
    return false;
}

// The first table that a record of this version has and this one lacks; empty when none.
QString missingTable(const QSqlDatabase &db, int version, QSqlError *error)
{
    for (const QString &table : RecordSchema::tablesOf(version)) {
        bool present = true;
        if (hasTable(db, table, &present, error) && !present)
            return table;
    }
    return QString();
}

bool migrate(const QSqlDatabase &db, int from, int target, QSqlError *error)
{
    const bool postgres = RecordSchema::isPostgres(db);
    for (int version = from + 1; version <= target; ++version)
        for (const QString &statement : stepTo(version))
            if (!SqlSteps::exec(db, forEngine(statement, postgres), error))
                return false;
    return setVersion(db, target, error);
}
}

QStringList RecordSchema::tablesOf(int version)
{
    QStringList tables;
    if (version >= 1)
        tables << QStringLiteral("runs");
    if (version >= 2)
        tables << QStringLiteral("outbox");
    if (version >= 4)
        tables << QStringLiteral("stations") << QStringLiteral("models") << QStringLiteral("run_hours");
    if (version >= 6)
        tables << QStringLiteral("station_events");
    if (version >= 7)
        tables << QStringLiteral("cfx_outbox");
    if (version >= 8)
        tables << QStringLiteral("unit_claims") << QStringLiteral("order_units");
    if (version >= 9)
        tables << QStringLiteral("event_outbox");
    if (version >= 12)
        tables << QStringLiteral("scheduled_orders");
    return tables;
}

bool RecordSchema::isPostgres(const QSqlDatabase &db)
{
    return db.driver() && db.driver()->dbmsType() == QSqlDriver::PostgreSQL;
}

int RecordSchema::version(const QSqlDatabase &db, QSqlError *error)
{
    bool present = false;
    if (!hasTable(db, QStringLiteral("schema_version"), &present, error))
        return -1;
    if (!present)
        return 0;
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("SELECT MAX(version) FROM schema_version")) || !query.next()) {
        *error = query.lastError();
        return -1;
    }
    return query.value(0).toInt();
}

RecordSchema::Outcome RecordSchema::prepare(const QSqlDatabase &db, int *foundVersion, QSqlError *error, int target)
{
    *foundVersion = version(db, error);
    if (*foundVersion < 0)
        return Outcome::Failed;
    if (*foundVersion > currentVersion)
        return Outcome::Newer;
    const QString missing = missingTable(db, *foundVersion, error);
    if (!missing.isEmpty()) {
        *error = QSqlError(QString(), QStringLiteral("its table %1 is missing").arg(missing));
        return Outcome::Damaged;
    }
    if (*foundVersion >= target)
        return Outcome::Ready;

    // Another station may be doing the same on a server: the version is read again under a
    // lock that keeps the others waiting until this migration is committed.
    if (!SqlSteps::exec(db, QStringLiteral("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)"),
                        error)
        || !SqlSteps::begin(db, error))
        return Outcome::Failed;
    if (isPostgres(db) && !SqlSteps::exec(db, QStringLiteral("LOCK TABLE schema_version IN EXCLUSIVE MODE"), error)) {
        SqlSteps::rollback(db);
        return Outcome::Failed;
    }
    const int locked = lockedVersion(db, error);
    if (locked < 0 || locked > currentVersion || (locked < target && !migrate(db, locked, target, error))
        || !SqlSteps::commit(db, error)) {
        SqlSteps::rollback(db);
        if (locked > currentVersion) {
            *foundVersion = locked;
            return Outcome::Newer;
        }
        return Outcome::Failed;
    }
    *foundVersion = locked;
    return Outcome::Ready;
}

#include "records/RecordQuery.h"

#include "records/StationEvent.h"
#include "records/UnitJoin.h"

#include "records/RecordSchema.h"
#include "records/RunsTable.h"
#include "records/SqlSteps.h"

#include <QSqlDriver>
#include <QSqlQuery>
#include <QVariant>

#include <sqlite3.h>

#include <algorithm>
#include <memory>

RecordQuery::RecordQuery(const QSqlDatabase &db) : db(db)
{
}

// A condition with its bound values, added to a where clause.
void RecordQuery::Where::add(const QString &condition, const QVariantList &bound)
{
    clause += (clause.isEmpty() ? QStringLiteral(" WHERE ") : QStringLiteral(" AND ")) + condition;
    values += bound;
}

// What the runs table and the hourly counts both tell apart: model, result, station, action.
// The runs hold an unknown model as NULL, the hourly counts as -1.
void RecordQuery::addKinds(const RecordFilter &filter, const QString &unknownModel, Where *where)
{
    if (filter.modelCode == -1)
        where->add(unknownModel);
    else if (filter.modelCode != RecordFilter::anyModel)
        where->add(QStringLiteral("model_code = ?"), {filter.modelCode});
    if (!filter.results.isEmpty()) {
        QStringList marks;
        QVariantList results;
        for (const QString &result : filter.results) {
            marks << QStringLiteral("?");
            results << result;
        }
        where->add(QStringLiteral("result IN (%1)").arg(marks.join(QStringLiteral(", "))), results);
    }
    if (!filter.station.isEmpty())
        where->add(QStringLiteral("station = ?"), {filter.station});
    if (!filter.action.isEmpty())
        where->add(QStringLiteral("action = ?"), {filter.action});
}

RecordQuery::Engine RecordQuery::engineOf(const QSqlDatabase &db)
{
    return RecordSchema::isPostgres(db) ? Engine::PostgreSQL : Engine::SQLite;
}

QString RecordQuery::prefixEnd(const QString &prefix)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    QList<uint> points = prefix.toUcs4();
#else
    QVector<uint> points = prefix.toUcs4();
#endif
    while (!points.isEmpty()) {
        uint last = points.takeLast();
        if (last >= 0x10FFFF)
            continue;   // no character above it: the one before goes up instead
        ++last;
        if (QChar::isSurrogate(last))
            last = 0xE000;
        points.append(last);
        QString end;
        for (const uint point : points) {
            if (QChar::requiresSurrogates(point)) {
                end += QChar(QChar::highSurrogate(point));
                end += QChar(QChar::lowSurrogate(point));
            } else {
                end += QChar(ushort(point));
            }
        }
        return end;
    }
    return QString();
}

namespace {
// A LIKE pattern of the text followed by anything, each of the pattern's own marks in the
// text escaped with a backslash.
QString likePrefix(QString text)
{
    text.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    text.replace(QLatin1Char('%'), QLatin1String("\\%"));
    text.replace(QLatin1Char('_'), QLatin1String("\\_"));
    return text + QLatin1Char('%');
}

// The condition on a serial or work order column (see RecordFilter): exact, or a prefix as a
// range of the column's index.
void addTextMatch(const QString &column, const QString &value, RecordQuery::Engine engine, RecordQuery::Where *where)
{
    if (!RecordFilter::isPrefix(value)) {
        where->add(column + QStringLiteral(" = ?"), {value});
        return;
    }
    const QString prefix = RecordFilter::prefixOf(value);
    if (prefix.isEmpty()) {
        where->add(column + QStringLiteral(" > ''"));
        return;
    }
    if (engine == RecordQuery::Engine::PostgreSQL) {
        where->add(column + QStringLiteral(" LIKE ? ESCAPE '\\'"), {likePrefix(prefix)});
        return;
    }
    const QString end = RecordQuery::prefixEnd(prefix);
    if (end.isEmpty())
        where->add(column + QStringLiteral(" >= ?"), {prefix});
    else
        where->add(QStringLiteral("%1 >= ? AND %1 < ?").arg(column), {prefix, end});
}
}

RecordQuery::Where RecordQuery::whereOf(const RecordFilter &filter, Engine engine)
{
    Where where;
    if (filter.from.isValid())
        where.add(QStringLiteral("time >= ?"), {RunRecord::timeText(filter.from)});
    if (filter.to.isValid())
        where.add(QStringLiteral("time < ?"), {RunRecord::timeText(filter.to)});
    addKinds(filter, QStringLiteral("model_code IS NULL"), &where);
    if (!filter.unitSerial.isEmpty())
        addTextMatch(QStringLiteral("unit_serial"), filter.unitSerial, engine, &where);
    if (!filter.workOrder.isEmpty())
        addTextMatch(QStringLiteral("work_order"), filter.workOrder, engine, &where);
    if (filter.rework != RecordFilter::Rework::Any)
        where.add(QStringLiteral("rework = ?"), {filter.rework == RecordFilter::Rework::Only ? 1 : 0});
    if (filter.olderThanId > 0) {
        const QString time = RunRecord::timeText(filter.olderThanTime);
        where.add(QStringLiteral("time <= ? AND (time < ? OR id < ?)"), {time, time, filter.olderThanId});
    }
    return where;
}

bool RecordQuery::runs(const RecordFilter &filter, int limit, QVector<RunRecord> *out)
{
    out->clear();
    return eachRun(filter, limit, [out](const RunRecord &run) {
        out->append(run);
        return true;
    });
}

bool RecordQuery::eachRun(const RecordFilter &filter, int limit, const RunSink &take)
{
    if (!RecordSchema::isPostgres(db))
        return readRuns(filter, limit, true, take);
    // The PostgreSQL driver streams a forward-only query one row to a message, several times
    // slower than the rows themselves: read pages of rows instead, each going on after the
    // last, which holds no more than a page.
    RecordFilter page = filter;
    int given = 0;
    for (;;) {
        const int wanted = limit > 0 ? qMin(serverPageRows, limit - given) : serverPageRows;
        int read = 0;
        bool stopped = false;
        RunRecord last;
        if (!readRuns(page, wanted, false, [&](const RunRecord &run) {
                ++read;
                last = run;
                stopped = !take(run);
                return !stopped;
            }))
            return false;
        given += read;
        if (stopped || read < wanted || (limit > 0 && given >= limit))
            return true;
        page.continueAfter(last);
    }
}

namespace {
// The connection's own SQLite handle; none for a server. Qt's SQLite driver is built on the
// system's SQLite library, which this program links too.
sqlite3 *sqliteHandle(const QSqlDatabase &db)
{
    if (RecordSchema::isPostgres(db) || !db.driver())
        return nullptr;
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(handle.constData());
}

// A column's value as Qt's SQLite driver reads it.
QVariant qtValue(sqlite3_stmt *statement, int at)
{
    switch (sqlite3_column_type(statement, at)) {
    case SQLITE_INTEGER:
        return QVariant(qint64(sqlite3_column_int64(statement, at)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(statement, at));
    case SQLITE_NULL:
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
        return QVariant(QMetaType::fromType<QString>());
#else
        return QVariant(QVariant::String);
#endif
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char *>(sqlite3_column_blob(statement, at)),
                                   sqlite3_column_bytes(statement, at)));
    default:
        break;
    }
    const auto *text = static_cast<const QChar *>(sqlite3_column_text16(statement, at));
    return QVariant(QString(text, sqlite3_column_bytes16(statement, at) / int(sizeof(QChar))));
}

// Whether the column reads a whole number from 0 to INT_MAX as itself (the counts and the row
// number do; a flag reads any number above 0 as 1).
bool keepsSmallNumbers(const RunColumn &column)
{
    RunRecord run;
    for (const qint64 value : {qint64(0), qint64(2), qint64(INT_MAX)}) {
        column.set(run, QVariant(value));
        if (column.get(run).toLongLong() != value)
            return false;
    }
    return true;
}

// One column of the statement's row into the fields: the bytes SQLite holds where they are
// what a run would give, else the value as reading it into a run makes it.
void readField(sqlite3_stmt *statement, int at, int column, bool plainNumbers, RunFields *fields)
{
    const RunColumn &which = RunColumns::all().at(column);
    RunFields::Field &field = (*fields)[column];
    const int type = sqlite3_column_type(statement, at);
    if (which.kind == RunColumn::Kind::Number || which.kind == RunColumn::Kind::RowNumber) {
        const qint64 value = type == SQLITE_INTEGER ? sqlite3_column_int64(statement, at) : -1;
        if (plainNumbers && type == SQLITE_INTEGER && value >= 0 && value <= INT_MAX)
            field.number = value;
        else
            fields->setNumber(column, qtValue(statement, at));
        return;
    }
    if (type == SQLITE_TEXT) {
        const char *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, at));
        const int size = sqlite3_column_bytes(statement, at);
        if (which.kind == RunColumn::Kind::Time ? RunWriter::isStoredTime(text, size) : RunWriter::isUtf8(text, size)) {
            field.text = text;
            field.size = size;
            return;
        }
    }
    RunRecord run;
    which.set(run, qtValue(statement, at));
    const QVariant value = which.get(run);
    fields->keepText(column, which.kind == RunColumn::Kind::Time ? RunRecord::timeText(value.toDateTime()).toUtf8()
                                                                 : value.toString().toUtf8());
}

void bind(sqlite3_stmt *statement, int at, const QVariant &value)
{
    if (value.userType() == QMetaType::Int || value.userType() == QMetaType::LongLong) {
        sqlite3_bind_int64(statement, at, value.toLongLong());
        return;
    }
    const QByteArray text = value.toString().toUtf8();
    sqlite3_bind_text(statement, at, text.constData(), int(text.size()), SQLITE_TRANSIENT);
}
}

bool RecordQuery::eachRow(const RecordFilter &filter, const QVector<int> &columns, const RowSink &take)
{
    sqlite3 *handle = sqliteHandle(db);
    RunFields fields;
    if (!handle) {
        return eachRun(filter, 0, [&](const RunRecord &run) {
            RunFields::fromRun(run, &fields);
            return take(fields);
        });
    }
    const Where where = whereOf(filter, Engine::SQLite);
    QStringList names;
    QVector<bool> plainNumbers;
    for (const int column : columns) {
        names << QString::fromLatin1(RunColumns::all().at(column).name);
        plainNumbers << keepsSmallNumbers(RunColumns::all().at(column));
    }
    const QByteArray text = QStringLiteral("SELECT %1 FROM runs%2 ORDER BY time DESC, id DESC")
                                .arg(names.join(QStringLiteral(", ")), where.clause)
                                .toUtf8();
    sqlite3_stmt *prepared = nullptr;
    if (sqlite3_prepare_v2(handle, text.constData(), int(text.size()), &prepared, nullptr) != SQLITE_OK)
        return sqliteFailed(handle);
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt *)> statement(prepared, &sqlite3_finalize);
    for (int i = 0; i < where.values.size(); ++i)
        bind(prepared, i + 1, where.values.at(i));
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(prepared)) == SQLITE_ROW) {
        for (int i = 0; i < columns.size(); ++i)
            readField(prepared, i, columns.at(i), plainNumbers.at(i), &fields);
        if (!take(fields))
            return true;
    }
    return step == SQLITE_DONE || sqliteFailed(handle);
}

bool RecordQuery::sqliteFailed(sqlite3 *handle)
{
    error = QSqlError(QStringLiteral("Unable to fetch row"), QString::fromUtf8(sqlite3_errmsg(handle)),
                      QSqlError::ConnectionError, QString::number(sqlite3_errcode(handle)));
    return false;
}

bool RecordQuery::readRuns(const RecordFilter &filter, int limit, bool forwardOnly, const RunSink &take)
{
    const Where where = whereOf(filter, engineOf(db));
    QSqlQuery query(db);
    query.setForwardOnly(forwardOnly);
    QString statement = QStringLiteral("SELECT %1 FROM runs%2 ORDER BY time DESC, id DESC")
                            .arg(RunsTable::selectedColumns(), where.clause);
    if (limit > 0)
        statement += QStringLiteral(" LIMIT ?");
    if (!SqlSteps::prepare(query, statement, &error))
        return false;
    for (const QVariant &value : where.values)
        query.addBindValue(value);
    if (limit > 0)
        query.addBindValue(limit);
    if (!query.exec())
        return failed(query);
    const QVector<int> positions = RunsTable::positionsIn(query);
    while (query.next())
        if (!take(RunsTable::fromQuery(query, positions)))
            return true;
    // A connection lost part-way ends the rows early: that is an error, not the end.
    return !query.lastError().isValid() || failed(query);
}

namespace {
QDateTime hourStart(const QDateTime &time)
{
    const qint64 seconds = time.toSecsSinceEpoch();
    return QDateTime::fromSecsSinceEpoch(seconds - ((seconds % 3600) + 3600) % 3600, Qt::UTC);
}

// Adds a group's counts to the summary: one group for each station and model.
void addGroup(RecordSummary *summary, const YieldGroup &group)
{
    summary->yield += group.yield;
    for (YieldGroup &known : summary->groups) {
        if (known.station == group.station && known.modelCode == group.modelCode) {
            known.yield += group.yield;
            known.retried += group.retried;
            known.modelName = qMax(known.modelName, group.modelName);
            return;
        }
    }
    summary->groups.append(group);
}
}

// The whole hours of the filter's time are counted from the hourly counts, the parts of an
// hour at its ends from the runs themselves: a month costs its hours, not its runs.
RecordQuery::Span RecordQuery::spanOf(const RecordFilter &filter)
{
    Span span;
    // A page's own summary, or one of a unit or a work order: only the runs know those.
    if (filter.olderThanId > 0 || !filter.unitSerial.isEmpty() || !filter.workOrder.isEmpty()
        || filter.rework != RecordFilter::Rework::Any) {
        span.edges << filter;
        return span;
    }
    const QDateTime firstHour = filter.from.isValid()
                                    ? (hourStart(filter.from) == filter.from ? filter.from
                                                                             : hourStart(filter.from).addSecs(3600))
                                    : QDateTime();
    const QDateTime endHour = filter.to.isValid() ? hourStart(filter.to) : QDateTime();
    if (firstHour.isValid() && endHour.isValid() && firstHour >= endHour) {
        span.edges << filter;
        return span;
    }
    span.hours = true;
    span.firstHour = firstHour;
    span.endHour = endHour;
    if (filter.from.isValid() && filter.from < firstHour) {
        RecordFilter head = filter;
        head.to = firstHour;
        span.edges << head;
    }
    if (filter.to.isValid() && endHour < filter.to) {
        RecordFilter tail = filter;
        tail.from = endHour;
        span.edges << tail;
    }
    return span;
}

// Every run the filter takes is counted; the yield only of program runs that wrote to a driver.
bool RecordQuery::summary(const RecordFilter &filter, RecordSummary *out)
{
    *out = RecordSummary();
    const Span span = spanOf(filter);
    for (const RecordFilter &edge : span.edges)
        if (!addRunsSummary(edge, out))
            return false;
    if (span.hours && !addHoursSummary(filter, span, out))
        return false;
    if (!UnitJoin::apply(db, filter, &out->groups, &out->yield, &error) || !countRefusedScans(filter, out))
        return false;
    // Sorted here: the engines disagree on where NULL (an unknown model) goes.
    std::sort(out->groups.begin(), out->groups.end(), [](const YieldGroup &a, const YieldGroup &b) {
        return a.station != b.station ? a.station < b.station : a.modelCode < b.modelCode;
    });
    return true;
}

bool RecordQuery::addRunsSummary(const RecordFilter &filter, RecordSummary *out)
{
    const Where where = whereOf(filter, engineOf(db));
    QSqlQuery count(db);
    if (!SqlSteps::prepare(count, QStringLiteral("SELECT COUNT(*) FROM runs") + where.clause, &error))
        return false;
    for (const QVariant &value : where.values)
        count.addBindValue(value);
    if (!count.exec() || !count.next())
        return failed(count);
    out->runs += count.value(0).toInt();

    // A unit's or an order's runs are few: on SQLite, which keeps no statistics, the action is
    // kept out of the index choice ("+action"), else its index is taken over the range of the
    // serial's or the order's and all program runs are read.
    const bool fewRuns = !filter.unitSerial.isEmpty() || !filter.workOrder.isEmpty();
    const QString programs = fewRuns && engineOf(db) == Engine::SQLite ? QStringLiteral("+action = ? AND attempts > 0")
                                                                       : QStringLiteral("action = ? AND attempts > 0");
    const QString clause = where.clause.isEmpty() ? QStringLiteral(" WHERE ") + programs
                                                  : where.clause + QStringLiteral(" AND ") + programs;
    QSqlQuery groups(db);
    groups.setForwardOnly(true);
    if (!SqlSteps::prepare(groups,
                           QStringLiteral("SELECT station, model_code, MAX(model_name), COUNT(*), "
                                          "SUM(CASE WHEN result = ? THEN 1 ELSE 0 END), "
                                          "SUM(CASE WHEN attempts > 1 THEN 1 ELSE 0 END) FROM runs")
                               + clause + QStringLiteral(" GROUP BY station, model_code"),
                           &error))
        return false;
    groups.addBindValue(QStringLiteral("ok"));
    for (const QVariant &value : where.values)
        groups.addBindValue(value);
    groups.addBindValue(QStringLiteral("program"));
    if (!groups.exec())
        return failed(groups);
    while (groups.next())
        addGroup(out, groupOf(groups));
    return true;
}

bool RecordQuery::addHoursSummary(const RecordFilter &filter, const Span &span, RecordSummary *out)
{
    Where where;
    if (span.firstHour.isValid())
        where.add(QStringLiteral("hour >= ?"), {RunRecord::hourText(span.firstHour)});
    if (span.endHour.isValid())
        where.add(QStringLiteral("hour < ?"), {RunRecord::hourText(span.endHour)});
    addKinds(filter, QStringLiteral("model_code = -1"), &where);
    // Per station and model: as in addRunsSummary the program runs, those ok and those retried,
    // then all runs.
    const QString unit = QStringLiteral("action = ? AND wrote = 1");
    QSqlQuery groups(db);
    groups.setForwardOnly(true);
    if (!SqlSteps::prepare(groups,
                           QStringLiteral("SELECT station, model_code, MAX(CASE WHEN %1 THEN model_name END), "
                                          "SUM(CASE WHEN %1 THEN runs ELSE 0 END), "
                                          "SUM(CASE WHEN %1 AND result = ? THEN runs ELSE 0 END), "
                                          "SUM(CASE WHEN %1 AND first_attempt = 0 THEN runs ELSE 0 END), "
                                          "SUM(runs) FROM run_hours%2 GROUP BY station, model_code")
                               .arg(unit, where.clause),
                           &error))
        return false;
    const QString program = QStringLiteral("program");
    const QString ok = QStringLiteral("ok");
    for (const QVariant &value : {QVariant(program), QVariant(program), QVariant(program), QVariant(ok),
                                  QVariant(program)})
        groups.addBindValue(value);
    for (const QVariant &value : where.values)
        groups.addBindValue(value);
    if (!groups.exec())
        return failed(groups);
    while (groups.next()) {
        out->runs += groups.value(6).toInt();
        const YieldGroup group = groupOf(groups);
        if (group.yield.runs > 0)
            addGroup(out, group);
    }
    return true;
}

// A row of station, model code, model name, program runs, those ok and those retried: each
// run a unit until UnitJoin joins the runs of each serial.
YieldGroup RecordQuery::groupOf(const QSqlQuery &row)
{
    YieldGroup group;
    group.station = row.value(0).toString();
    group.modelCode = row.value(1).isNull() || row.value(1).toInt() < 0 ? -1 : row.value(1).toInt();
    group.modelName = row.value(2).toString();
    group.yield = Yield::ofRuns(row.value(3).toInt(), row.value(4).toInt());
    group.retried = row.value(5).toInt();
    return group;
}

// A work order's figures count the scans refused for it, within the filter's period and station.
bool RecordQuery::countRefusedScans(const RecordFilter &filter, RecordSummary *out)
{
    if (filter.workOrder.isEmpty())
        return true;
    Where where;
    where.add(QStringLiteral("event = ?"), {StationEvent::scanRefused});
    addTextMatch(QStringLiteral("work_order"), filter.workOrder, engineOf(db), &where);
    if (filter.from.isValid())
        where.add(QStringLiteral("time >= ?"), {RunRecord::timeText(filter.from)});
    if (filter.to.isValid())
        where.add(QStringLiteral("time < ?"), {RunRecord::timeText(filter.to)});
    if (!filter.station.isEmpty())
        where.add(QStringLiteral("station = ?"), {filter.station});
    QSqlQuery count(db);
    if (!SqlSteps::prepare(count, QStringLiteral("SELECT COUNT(*) FROM station_events") + where.clause, &error))
        return false;
    for (const QVariant &value : where.values)
        count.addBindValue(value);
    if (!count.exec() || !count.next())
        return failed(count);
    out->refusedScans = count.value(0).toInt();
    return true;
}

bool RecordQuery::stations(QStringList *out)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("SELECT station FROM stations ORDER BY station")))
        return failed(query);
    out->clear();
    while (query.next())
        out->append(query.value(0).toString());
    return true;
}

bool RecordQuery::models(QList<QPair<int, QString>> *out)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("SELECT model_code, MAX(model_name) FROM models GROUP BY model_code")))
        return failed(query);
    out->clear();
    while (query.next())
        out->append({query.value(0).toInt(), query.value(1).toString()});
    std::sort(out->begin(), out->end());
    return true;
}

bool RecordQuery::lookUp(const RecordFilter &filter, int limit, RecordLookup *lookup)
{
    const bool done = runs(filter, limit, &lookup->runs) && summary(filter, &lookup->summary)
                      && stations(&lookup->stations) && models(&lookup->models);
    lookup->error = done ? QString() : error.text();
    return done;
}

bool RecordQuery::failed(const QSqlQuery &query)
{
    error = query.lastError();
    return false;
}

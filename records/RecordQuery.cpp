/*
 * Reads the production record through one Qt SQL connection, alike on SQLite and PostgreSQL. A
 * RecordFilter becomes a where clause whose values are bound in placeholder order, and runs go one
 * by one to a sink; on PostgreSQL they are read in pages, each continuing after the last run read.
 * Summaries add counts from the runs table, for the parts of hours at a filter's ends and for
 * filters only runs can answer, to counts from the hourly run_hours table for whole hours. The
 * groups are merged by station and model, then UnitJoin and the refused-scan count are applied.
 * Every method returns false on failure and keeps the SQL error in the shared error member, which
 * lookUp turns into text.
 */
#include "records/RecordQuery.h"

#include "records/StationEvent.h"
#include "records/UnitJoin.h"

#include "records/RecordSchema.h"
#include "records/RunsTable.h"
#include "records/SqlSteps.h"

#include <QSqlQuery>
#include <QVariant>

#include <algorithm>

RecordQuery::RecordQuery(const QSqlDatabase &db) : db(db)
{
}

// A condition with its bound values, added to a where clause.
void RecordQuery::Where::add(const QString &condition, const QVariantList &bound)
{
    // The first condition opens the clause and later ones join with AND; values are appended in
    // the same order as their placeholders, so binding where.values in sequence matches the
    // clause.
    clause += (clause.isEmpty() ? QStringLiteral(" WHERE ") : QStringLiteral(" AND ")) + condition;
    values += bound;
}

// What the runs table and the hourly counts both tell apart: model, result, station, action.
// The runs hold an unknown model as NULL, the hourly counts as -1.
void RecordQuery::addKinds(const RecordFilter &filter, const QString &unknownModel, Where *where)
{
    // -1 picks unknown-model runs through the caller's own condition, which binds nothing;
    // anyModel adds no condition at all.
    if (filter.modelCode == -1)
        where->add(unknownModel);
    else if (filter.modelCode != RecordFilter::anyModel)
        where->add(QStringLiteral("model_code = ?"), {filter.modelCode});
    if (!filter.results.isEmpty()) {
        QStringList marks;
        QVariantList results;
        // One placeholder per result: two results give "result IN (?, ?)", with both values bound
        // in that order.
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

RecordQuery::Where RecordQuery::whereOf(const RecordFilter &filter)
{
    Where where;
    // from is inclusive and to exclusive, so two filters that share a bound never both take a run
    // at that time.
    if (filter.from.isValid())
        where.add(QStringLiteral("time >= ?"), {RunRecord::timeText(filter.from)});
    if (filter.to.isValid())
        where.add(QStringLiteral("time < ?"), {RunRecord::timeText(filter.to)});
    addKinds(filter, QStringLiteral("model_code IS NULL"), &where);
    if (!filter.unitSerial.isEmpty())
        where.add(QStringLiteral("unit_serial = ?"), {filter.unitSerial});
    if (!filter.workOrder.isEmpty())
        where.add(QStringLiteral("work_order = ?"), {filter.workOrder});
    if (filter.rework != RecordFilter::Rework::Any)
        where.add(QStringLiteral("rework = ?"), {filter.rework == RecordFilter::Rework::Only ? 1 : 0});
    // The page condition follows the sort order time DESC, id DESC: after a run at time t with id
    // 40, it keeps runs older than t and runs at t with an id below 40.
    if (filter.olderThanId > 0) {
        const QString time = RunRecord::timeText(filter.olderThanTime);
        where.add(QStringLiteral("time <= ? AND (time < ? OR id < ?)"), {time, time, filter.olderThanId});
    }
    return where;
}

bool RecordQuery::runs(const RecordFilter &filter, int limit, QVector<RunRecord> *out)
{
    out->clear();
    // The sink never stops, so every run up to the limit is collected.
    return eachRun(filter, limit, [out](const RunRecord &run) {
        out->append(run);
        return true;
    });
}

bool RecordQuery::eachRun(const RecordFilter &filter, int limit, const RunSink &take)
{
    // SQLite reads everything in one forward-only query with the caller's limit.
    if (!RecordSchema::isPostgres(db))
        return readRuns(filter, limit, true, take);
    // The PostgreSQL driver streams a forward-only query one row to a message, several times
    // slower than the rows themselves: read pages of rows instead, each going on after the
    // last, which holds no more than a page.
    RecordFilter page = filter;
    int given = 0;
    for (;;) {
        // Each page asks for no more than the limit still allows: with a limit of 250 and 200
        // already given, at most 50, even when serverPageRows is larger.
        const int wanted = limit > 0 ? qMin(serverPageRows, limit - given) : serverPageRows;
        int read = 0;
        bool stopped = false;
        RunRecord last;
        // Not forward-only: the driver then fetches the page's rows together, and the page size
        // bounds what that holds.
        if (!readRuns(page, wanted, false, [&](const RunRecord &run) {
                ++read;
                last = run;
                stopped = !take(run);
                return !stopped;
            }))
            return false;
        given += read;
        // A sink that stops, a page shorter than asked (no rows left) or a reached limit ends the
        // listing; otherwise the next page starts after the last run read.
        if (stopped || read < wanted || (limit > 0 && given >= limit))
            return true;
        page.continueAfter(last);
    }
}

bool RecordQuery::readRuns(const RecordFilter &filter, int limit, bool forwardOnly, const RunSink &take)
{
    const Where where = whereOf(filter);
    QSqlQuery query(db);
    query.setForwardOnly(forwardOnly);
    QString statement = QStringLiteral("SELECT %1 FROM runs%2 ORDER BY time DESC, id DESC")
                            .arg(RunsTable::selectedColumns(), where.clause);
    if (limit > 0)
        statement += QStringLiteral(" LIMIT ?");
    if (!SqlSteps::prepare(query, statement, &error))
        return false;
    // The filter's values first, then the limit, in the order of the statement's placeholders.
    for (const QVariant &value : where.values)
        query.addBindValue(value);
    if (limit > 0)
        query.addBindValue(limit);
    if (!query.exec())
        return failed(query);
    // Column places are looked up once from the result, not for each row.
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
    // The remainder is made non-negative so that times before 1970 also round down: -100 s gives
    // -3600 s, not 0.
    const qint64 seconds = time.toSecsSinceEpoch();
    return QDateTime::fromSecsSinceEpoch(seconds - ((seconds % 3600) + 3600) % 3600, Qt::UTC);
}

// Adds a group's counts to the summary: one group for each station and model.
void addGroup(RecordSummary *summary, const YieldGroup &group)
{
    // The total takes every group's counts once, whether the group merges into a known one or is
    // appended.
    summary->yield += group.yield;
    for (YieldGroup &known : summary->groups) {
        if (known.station == group.station && known.modelCode == group.modelCode) {
            known.yield += group.yield;
            known.retried += group.retried;
            // A merged group keeps the greatest name, as the queries' MAX(model_name) does, so the
            // name does not depend on which part came first.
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
    // The first whole hour is from itself when it falls on the hour, else the next hour: 09:20
    // gives 10:00, 10:00 stays 10:00. The end hour rounds down: to 12:40 gives 12:00.
    const QDateTime firstHour = filter.from.isValid()
                                    ? (hourStart(filter.from) == filter.from ? filter.from
                                                                             : hourStart(filter.from).addSecs(3600))
                                    : QDateTime();
    const QDateTime endHour = filter.to.isValid() ? hourStart(filter.to) : QDateTime();
    // A period inside one hour has no whole hour (11:30 to 11:50 gives 12:00 and 11:00), so it is
    // counted from the runs alone.
    if (firstHour.isValid() && endHour.isValid() && firstHour >= endHour) {
        span.edges << filter;
        return span;
    }
    span.hours = true;
    span.firstHour = firstHour;
    span.endHour = endHour;
    // Continuing 09:20 to 12:40: the head 09:20 to 10:00 and the tail 12:00 to 12:40 come from the
    // runs, 10:00 to 12:00 from run_hours. An open end has no edge, and the hours are unbounded on
    // that side.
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
    // The head, the hours and the tail cover separate times, so their counts add without overlap.
    for (const RecordFilter &edge : span.edges)
        if (!addRunsSummary(edge, out))
            return false;
    if (span.hours && !addHoursSummary(filter, span, out))
        return false;
    // UnitJoin is applied only once every edge and the hours are in the groups.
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
    const Where where = whereOf(filter);
    QSqlQuery count(db);
    if (!SqlSteps::prepare(count, QStringLiteral("SELECT COUNT(*) FROM runs") + where.clause, &error))
        return false;
    for (const QVariant &value : where.values)
        count.addBindValue(value);
    if (!count.exec() || !count.next())
        return failed(count);
    // Every run the filter takes is counted, program or not.
    out->runs += count.value(0).toInt();

    // Only program runs with at least one attempt feed the yield groups.
    const QString programs = QStringLiteral("action = ? AND attempts > 0");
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
    // Binding follows placeholder order: the result in the select list, then the filter's values,
    // then the action at the end of the clause.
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
    // run_hours keeps an unknown model as -1, not NULL.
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
    // Each %1 brings one action placeholder and the third sum adds the result: hence program three
    // times, then ok, then program, all before the filter's values.
    for (const QVariant &value : {QVariant(program), QVariant(program), QVariant(program), QVariant(ok),
                                  QVariant(program)})
        groups.addBindValue(value);
    for (const QVariant &value : where.values)
        groups.addBindValue(value);
    if (!groups.exec())
        return failed(groups);
    while (groups.next()) {
        // Column 6 counts every run of the station and model, program or not, so these runs add
        // even when the group itself is dropped below.
        out->runs += groups.value(6).toInt();
        const YieldGroup group = groupOf(groups);
        // A station and model with no program runs in these hours adds nothing to the yield
        // groups.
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
    // NULL from runs and -1 from run_hours both become -1, so addGroup merges the two parts into
    // one group.
    group.modelCode = row.value(1).isNull() || row.value(1).toInt() < 0 ? -1 : row.value(1).toInt();
    group.modelName = row.value(2).toString();
    group.yield = Yield::ofRuns(row.value(3).toInt(), row.value(4).toInt());
    group.retried = row.value(5).toInt();
    return group;
}

// A work order's figures count the scans refused for it, within the filter's period and station.
bool RecordQuery::countRefusedScans(const RecordFilter &filter, RecordSummary *out)
{
    // Without a work order, refusedScans stays at -1: not counted.
    if (filter.workOrder.isEmpty())
        return true;
    // Only the period and the station narrow this count; model, results, action, unit and rework
    // are not used here.
    Where where;
    where.add(QStringLiteral("event = ? AND work_order = ?"), {StationEvent::scanRefused, filter.workOrder});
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
    // One name per code, the greatest recorded; the pairs are then sorted by code, then name.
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
    // The steps stop at the first failure, and only that step's error is reported; the lookup
    // keeps whatever the earlier steps filled in.
    const bool done = runs(filter, limit, &lookup->runs) && summary(filter, &lookup->summary)
                      && stations(&lookup->stations) && models(&lookup->models);
    lookup->error = done ? QString() : error.text();
    return done;
}

bool RecordQuery::failed(const QSqlQuery &query)
{
    // The error is kept in the member for the caller to read once false comes back.
    error = query.lastError();
    return false;
}

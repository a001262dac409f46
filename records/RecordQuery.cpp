#include "records/RecordQuery.h"

#include "records/RunsTable.h"
#include "records/SqlSteps.h"

#include <QSqlQuery>
#include <QVariant>

#include <algorithm>

RecordQuery::RecordQuery(const QSqlDatabase &db) : db(db)
{
}

RecordQuery::Where RecordQuery::whereOf(const RecordFilter &filter)
{
    QStringList conditions;
    Where where;
    if (filter.from.isValid()) {
        conditions << QStringLiteral("time >= ?");
        where.values << RunRecord::timeText(filter.from);
    }
    if (filter.to.isValid()) {
        conditions << QStringLiteral("time < ?");
        where.values << RunRecord::timeText(filter.to);
    }
    if (filter.modelCode == -1) {
        conditions << QStringLiteral("model_code IS NULL");
    } else if (filter.modelCode != RecordFilter::anyModel) {
        conditions << QStringLiteral("model_code = ?");
        where.values << filter.modelCode;
    }
    if (!filter.results.isEmpty()) {
        QStringList marks;
        for (const QString &result : filter.results) {
            marks << QStringLiteral("?");
            where.values << result;
        }
        conditions << QStringLiteral("result IN (%1)").arg(marks.join(QStringLiteral(", ")));
    }
    if (!filter.station.isEmpty()) {
        conditions << QStringLiteral("station = ?");
        where.values << filter.station;
    }
    if (!filter.action.isEmpty()) {
        conditions << QStringLiteral("action = ?");
        where.values << filter.action;
    }
    if (filter.olderThanId > 0) {
        const QString time = RunRecord::timeText(filter.olderThanTime);
        conditions << QStringLiteral("time <= ? AND (time < ? OR id < ?)");
        where.values << time << time << filter.olderThanId;
    }
    if (!conditions.isEmpty())
        where.clause = QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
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
    const Where where = whereOf(filter);
    QSqlQuery query(db);
    query.setForwardOnly(true);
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

// Every run the filter takes is counted; the yield only of program runs that wrote to a driver.
bool RecordQuery::summary(const RecordFilter &filter, RecordSummary *out)
{
    const Where where = whereOf(filter);
    QSqlQuery count(db);
    if (!SqlSteps::prepare(count, QStringLiteral("SELECT COUNT(*) FROM runs") + where.clause, &error))
        return false;
    for (const QVariant &value : where.values)
        count.addBindValue(value);
    if (!count.exec() || !count.next())
        return failed(count);
    *out = RecordSummary();
    out->runs = count.value(0).toInt();

    const QString programs = QStringLiteral("action = ? AND attempts > 0");
    const QString clause = where.clause.isEmpty() ? QStringLiteral(" WHERE ") + programs
                                                  : where.clause + QStringLiteral(" AND ") + programs;
    QSqlQuery groups(db);
    groups.setForwardOnly(true);
    if (!SqlSteps::prepare(groups,
                           QStringLiteral("SELECT station, model_code, MAX(model_name), COUNT(*), "
                                          "SUM(CASE WHEN result = ? THEN 1 ELSE 0 END), "
                                          "SUM(CASE WHEN result = ? AND attempts = 1 THEN 1 ELSE 0 END) FROM runs")
                               + clause + QStringLiteral(" GROUP BY station, model_code"),
                           &error))
        return false;
    groups.addBindValue(QStringLiteral("ok"));
    groups.addBindValue(QStringLiteral("ok"));
    for (const QVariant &value : where.values)
        groups.addBindValue(value);
    groups.addBindValue(QStringLiteral("program"));
    if (!groups.exec())
        return failed(groups);
    while (groups.next()) {
        YieldGroup group;
        group.station = groups.value(0).toString();
        group.modelCode = groups.value(1).isNull() ? -1 : groups.value(1).toInt();
        group.modelName = groups.value(2).toString();
        group.count.units = groups.value(3).toInt();
        group.count.ok = groups.value(4).toInt();
        group.count.firstPass = groups.value(5).toInt();
        out->programs += group.count;
        out->groups.append(group);
    }
    // Sorted here: the engines disagree on where NULL (an unknown model) goes.
    std::sort(out->groups.begin(), out->groups.end(), [](const YieldGroup &a, const YieldGroup &b) {
        return a.station != b.station ? a.station < b.station : a.modelCode < b.modelCode;
    });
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

#include "records/LineFigures.h"

#include "records/RecordQuery.h"
#include "records/RunRecord.h"
#include "records/SqlSteps.h"
#include "records/UnitJoin.h"

#include <QHash>
#include <QMap>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>

double LineFigures::runsPerHour() const
{
    return hours.isEmpty() ? 0.0 : double(total.runs) / hours.size();
}

namespace {
const QString program = QStringLiteral("program");
const QString ok = QStringLiteral("ok");

using Where = RecordQuery::Where;

Where runsWhere(const RecordFilter &filter)
{
    return RecordQuery::whereOf(filter);
}

// The whole hours of a period come from the hourly counts, the parts of an hour at its ends
// from the runs (RecordQuery::spanOf): a month costs its hours, not its runs.
using Span = RecordQuery::Span;

constexpr qint64 maxFilledHours = 24 * 366 * 10;

QDateTime hourFromText(const QString &hour)
{
    return QDateTime::fromString(hour + QStringLiteral(":00:00Z"), Qt::ISODate).toUTC();
}
}

LineFiguresQuery::LineFiguresQuery(const QSqlDatabase &db) : db(db)
{
}

bool LineFiguresQuery::figures(const RecordFilter &filter, LineFigures *out)
{
    *out = LineFigures();
    QVector<HourRow> rows;
    const Span span = RecordQuery::spanOf(filter);
    for (const RecordFilter &edge : span.edges)
        if (!readTableHours(edge, &rows))
            return false;
    if (span.hours) {
        RecordFilter whole = filter;
        whole.from = span.firstHour;
        whole.to = span.endHour;
        if (!readRunHours(whole, &rows))
            return false;
    }
    addRows(rows, out);
    return UnitJoin::apply(db, filter, &out->groups, &out->total, &error) && readFailures(filter, out);
}

// Rows of hour, station, model code, model name, all runs, program runs, ok, retried.
bool LineFiguresQuery::readHourRows(const QString &statement, const QVariantList &values, QVector<HourRow> *rows)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!SqlSteps::prepare(query, statement, &error))
        return false;
    for (const QVariant &value : values)
        query.addBindValue(value);
    if (!query.exec()) {
        error = query.lastError();
        return false;
    }
    while (query.next()) {
        HourRow row;
        row.hour = query.value(0).toString();
        row.group.station = query.value(1).toString();
        row.group.modelCode = query.value(2).toInt() < 0 ? -1 : query.value(2).toInt();
        row.group.modelName = query.value(3).toString();
        row.runs = query.value(4).toInt();
        row.group.yield = Yield::ofRuns(query.value(5).toInt(), query.value(6).toInt());
        row.group.retried = query.value(7).toInt();
        rows->append(row);
    }
    if (query.lastError().isValid()) {
        error = query.lastError();
        return false;
    }
    return true;
}

bool LineFiguresQuery::readRunHours(const RecordFilter &filter, QVector<HourRow> *rows)
{
    Where where;
    if (filter.from.isValid())
        where.add(QStringLiteral("hour >= ?"), {RunRecord::hourText(filter.from)});
    if (filter.to.isValid())
        where.add(QStringLiteral("hour < ?"), {RunRecord::hourText(filter.to)});
    RecordQuery::addKinds(filter, QStringLiteral("model_code = -1"), &where);
    const QString unit = QStringLiteral("action = ? AND wrote = 1");
    const QString statement =
        QStringLiteral("SELECT hour, station, model_code, MAX(model_name), SUM(runs), "
                       "SUM(CASE WHEN %1 THEN runs ELSE 0 END), "
                       "SUM(CASE WHEN %1 AND result = ? THEN runs ELSE 0 END), "
                       "SUM(CASE WHEN %1 AND first_attempt = 0 THEN runs ELSE 0 END) "
                       "FROM run_hours%2 GROUP BY hour, station, model_code")
            .arg(unit, where.clause);
    const QVariantList values = QVariantList{program, program, ok, program} + where.values;
    return readHourRows(statement, values, rows);
}

bool LineFiguresQuery::readTableHours(const RecordFilter &filter, QVector<HourRow> *rows)
{
    const Where where = runsWhere(filter);
    const QString unit = QStringLiteral("action = ? AND attempts > 0");
    const QString statement =
        QStringLiteral("SELECT substr(time, 1, 13), station, COALESCE(model_code, -1), MAX(model_name), COUNT(*), "
                       "SUM(CASE WHEN %1 THEN 1 ELSE 0 END), "
                       "SUM(CASE WHEN %1 AND result = ? THEN 1 ELSE 0 END), "
                       "SUM(CASE WHEN %1 AND attempts > 1 THEN 1 ELSE 0 END) "
                       "FROM runs%2 GROUP BY substr(time, 1, 13), station, COALESCE(model_code, -1)")
            .arg(unit, where.clause);
    const QVariantList values = QVariantList{program, program, ok, program} + where.values;
    return readHourRows(statement, values, rows);
}

// Sums the hourly rows into the total, the groups and the hours; every run counts as a unit
// until UnitJoin joins the runs of a serial.
void LineFiguresQuery::addRows(const QVector<HourRow> &rows, LineFigures *out)
{
    QMap<QString, HourFigures> hours;
    for (const HourRow &row : rows) {
        const Yield &count = row.group.yield;
        out->runs += row.runs;
        out->total += count;
        out->retried += row.group.retried;
        HourFigures &hour = hours[row.hour];
        hour.hour = hourFromText(row.hour);
        hour.runs += count.runs;
        hour.runsPassed += count.runsPassed;
        if (count.runs == 0)
            continue;
        auto known = std::find_if(out->groups.begin(), out->groups.end(), [&](const YieldGroup &group) {
            return group.station == row.group.station && group.modelCode == row.group.modelCode;
        });
        if (known == out->groups.end()) {
            out->groups.append(row.group);
        } else {
            known->yield += count;
            known->retried += row.group.retried;
            known->modelName = qMax(known->modelName, row.group.modelName);
        }
    }
    std::sort(out->groups.begin(), out->groups.end(), [](const YieldGroup &a, const YieldGroup &b) {
        return a.station != b.station ? a.station < b.station : a.modelCode < b.modelCode;
    });
    // A time that is no time (a damaged file) has no place among the hours; it still counts.
    QVector<HourFigures> listed;
    for (const HourFigures &hour : qAsConst(hours))
        if (hour.hour.isValid())
            listed.append(hour);
    if (listed.isEmpty())
        return;
    // Every hour between the first and the last, the quiet ones with zeros; over a span longer
    // than any record keeps (a damaged time, a clock set decades off) only the hours with runs.
    const QDateTime last = listed.last().hour;
    if (listed.first().hour.secsTo(last) / 3600 > maxFilledHours) {
        out->hours = listed;
        return;
    }
    for (QDateTime hour = listed.first().hour; hour <= last; hour = hour.addSecs(3600)) {
        const auto found = hours.constFind(RunRecord::hourText(hour));
        HourFigures figures = found != hours.constEnd() ? *found : HourFigures();
        figures.hour = hour;
        out->hours.append(figures);
    }
}

// Failed program runs that wrote to a driver, by reason (or result where the run gives no
// reason), most first; equal counts by reason, the same on both engines.
bool LineFiguresQuery::readFailures(const RecordFilter &filter, LineFigures *out)
{
    Where where = runsWhere(filter);
    // The failures listed by name, so that the index on result reads the failed runs alone.
    const QStringList failures = RunRecord::results().mid(1);
    QVariantList bound{program};
    QStringList marks;
    for (const QString &failure : failures) {
        bound << failure;
        marks << QStringLiteral("?");
    }
    where.add(QStringLiteral("action = ? AND attempts > 0 AND result IN (%1)").arg(marks.join(QStringLiteral(", "))),
              bound);
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!SqlSteps::prepare(query,
                           QStringLiteral("SELECT CASE WHEN reason = '' THEN result ELSE reason END, COUNT(*) "
                                          "FROM runs%1 GROUP BY CASE WHEN reason = '' THEN result ELSE reason END")
                               .arg(where.clause),
                           &error))
        return false;
    for (const QVariant &value : where.values)
        query.addBindValue(value);
    if (!query.exec()) {
        error = query.lastError();
        return false;
    }
    while (query.next())
        out->failures.append({query.value(0).toString(), query.value(1).toInt()});
    if (query.lastError().isValid()) {
        error = query.lastError();
        return false;
    }
    std::sort(out->failures.begin(), out->failures.end(), [](const FailureReason &a, const FailureReason &b) {
        return a.runs != b.runs ? a.runs > b.runs : a.reason < b.reason;
    });
    return true;
}

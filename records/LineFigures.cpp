#include "records/LineFigures.h"

#include "records/RecordQuery.h"
#include "records/RunRecord.h"
#include "records/SqlSteps.h"

#include <QHash>
#include <QMap>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>

FigureCount &FigureCount::operator+=(const FigureCount &other)
{
    programmed += other.programmed;
    ok += other.ok;
    firstPass += other.firstPass;
    retried += other.retried;
    units += other.units;
    unitsPassed += other.unitsPassed;
    return *this;
}

QString FigureCount::percentText(double percent)
{
    return percent < 0 ? QStringLiteral("-") : QStringLiteral("%1 %").arg(percent, 0, 'f', 1);
}

QString FigureCount::unitsLine() const
{
    return QStringLiteral("units %1, passed %2, final yield by unit %3")
        .arg(units)
        .arg(unitsPassed)
        .arg(percentText(finalYieldPercent()));
}

double LineFigures::programmedPerHour() const
{
    return hours.isEmpty() ? 0.0 : double(total.programmed) / hours.size();
}

namespace {
const QString program = QStringLiteral("program");
const QString ok = QStringLiteral("ok");

using Where = RecordQuery::Where;

// What the figures take of a filter: its period, station and model, nothing else.
RecordFilter periodStationAndModel(const RecordFilter &filter)
{
    RecordFilter taken;
    taken.from = filter.from;
    taken.to = filter.to;
    taken.station = filter.station;
    taken.modelCode = filter.modelCode;
    return taken;
}

Where runsWhere(const RecordFilter &filter)
{
    // No serial or work order: the engine makes no difference.
    return RecordQuery::whereOf(periodStationAndModel(filter), RecordQuery::Engine::SQLite);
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
    return countUnits(filter, out) && readFailures(filter, out);
}

// Rows of hour, station, model code, model name, all runs, programmed, ok, first pass, retried.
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
        row.group.count.programmed = query.value(5).toInt();
        row.group.count.ok = query.value(6).toInt();
        row.group.count.firstPass = query.value(7).toInt();
        row.group.count.retried = query.value(8).toInt();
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
    RecordQuery::addKinds(periodStationAndModel(filter), QStringLiteral("model_code = -1"), &where);
    const QString unit = QStringLiteral("action = ? AND wrote = 1");
    const QString statement =
        QStringLiteral("SELECT hour, station, model_code, MAX(model_name), SUM(runs), "
                       "SUM(CASE WHEN %1 THEN runs ELSE 0 END), "
                       "SUM(CASE WHEN %1 AND result = ? THEN runs ELSE 0 END), "
                       "SUM(CASE WHEN %1 AND result = ? AND first_attempt = 1 THEN runs ELSE 0 END), "
                       "SUM(CASE WHEN %1 AND first_attempt = 0 THEN runs ELSE 0 END) "
                       "FROM run_hours%2 GROUP BY hour, station, model_code")
            .arg(unit, where.clause);
    const QVariantList values = QVariantList{program, program, ok, program, ok, program} + where.values;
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
                       "SUM(CASE WHEN %1 AND result = ? AND attempts = 1 THEN 1 ELSE 0 END), "
                       "SUM(CASE WHEN %1 AND attempts > 1 THEN 1 ELSE 0 END) "
                       "FROM runs%2 GROUP BY substr(time, 1, 13), station, COALESCE(model_code, -1)")
            .arg(unit, where.clause);
    const QVariantList values = QVariantList{program, program, ok, program, ok, program} + where.values;
    return readHourRows(statement, values, rows);
}

// Sums the hourly rows into the total, the groups and the hours; every run counts as a unit
// until countUnits joins the runs of a serial.
void LineFiguresQuery::addRows(const QVector<HourRow> &rows, LineFigures *out)
{
    QMap<QString, HourFigures> hours;
    for (const HourRow &row : rows) {
        FigureCount count = row.group.count;
        count.units = count.programmed;
        count.unitsPassed = count.ok;
        out->runs += row.runs;
        out->total += count;
        HourFigures &hour = hours[row.hour];
        hour.hour = hourFromText(row.hour);
        hour.programmed += count.programmed;
        hour.ok += count.ok;
        hour.firstPass += count.firstPass;
        if (count.programmed == 0)
            continue;
        auto known = std::find_if(out->groups.begin(), out->groups.end(), [&](const FigureGroup &group) {
            return group.station == row.group.station && group.modelCode == row.group.modelCode;
        });
        if (known == out->groups.end()) {
            out->groups.append(row.group);
            out->groups.last().count = count;
        } else {
            known->count += count;
            known->modelName = qMax(known->modelName, row.group.modelName);
        }
    }
    std::sort(out->groups.begin(), out->groups.end(), [](const FigureGroup &a, const FigureGroup &b) {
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

// The runs of one serial are one unit: each serial's runs, counted as units by addRows, are
// taken back to one unit, passed if any of them passed.
bool LineFiguresQuery::countUnits(const RecordFilter &filter, LineFigures *out)
{
    Where where = runsWhere(filter);
    // "> ''" as the index of the runs with a serial (runs_units) is made: it holds every value
    // read here, so only the runs with a serial in the period are read.
    where.add(QStringLiteral("action = ? AND attempts > 0 AND unit_serial > ''"), {program});
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!SqlSteps::prepare(query,
                           QStringLiteral("SELECT station, COALESCE(model_code, -1), unit_serial, COUNT(*), "
                                          "SUM(CASE WHEN result = ? THEN 1 ELSE 0 END) FROM runs%1 "
                                          "GROUP BY station, COALESCE(model_code, -1), unit_serial")
                               .arg(where.clause),
                           &error))
        return false;
    query.addBindValue(ok);
    for (const QVariant &value : where.values)
        query.addBindValue(value);
    if (!query.exec()) {
        error = query.lastError();
        return false;
    }
    QHash<QString, QPair<int, int>> serials;   // runs and passed runs of each serial, line-wide
    while (query.next()) {
        const QString station = query.value(0).toString();
        const int modelCode = query.value(1).toInt() < 0 ? -1 : query.value(1).toInt();
        const int runs = query.value(3).toInt();
        const int passed = query.value(4).toInt();
        for (FigureGroup &group : out->groups) {
            if (group.station == station && group.modelCode == modelCode) {
                group.count.units -= runs - 1;
                group.count.unitsPassed -= passed - qMin(passed, 1);
            }
        }
        QPair<int, int> &serial = serials[query.value(2).toString()];
        serial.first += runs;
        serial.second += passed;
    }
    if (query.lastError().isValid()) {
        error = query.lastError();
        return false;
    }
    for (const QPair<int, int> &serial : qAsConst(serials)) {
        out->total.units -= serial.first - 1;
        out->total.unitsPassed -= serial.second - qMin(serial.second, 1);
    }
    return true;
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
    // "result <> 'ok'" as the index of the failed runs (runs_failures) is made, which holds
    // every value read here: only the failed runs of the period are read.
    where.add(QStringLiteral("action = ? AND attempts > 0 AND result IN (%1) AND result <> 'ok'")
                  .arg(marks.join(QStringLiteral(", "))),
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

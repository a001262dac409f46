/*
 * Generates runs inside the database: one INSERT ... SELECT takes its rows from a series of n and
 * derives every column from n through modulo CASE expressions. insertStatement uses PostgreSQL's
 * generate_series or a recursive CTE for SQLite, and writes each time as start + n * step. fill
 * prepares that statement once and executes it per chunk of n, each chunk in its own transaction.
 */
#include "RecordFiller.h"

#include "files/SettingsProfile.h"
#include "link/DriverSettings.h"
#include "records/RecordSchema.h"
#include "records/RunRecord.h"

#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

#include <cstdio>

const int RecordFiller::modelCodes[6] = {4101, 4102, 4103, 4201, 4202, 4301};

namespace {
// For 600000 runs the chunks are 0..249999, 250000..499999 and 500000..599999.
constexpr qint64 runsPerStatement = 250000;

// A CASE over n that picks one of the values by n % count: texts quoted, numbers not.
QString pick(const QString &n, const QStringList &values, bool quoted = true)
{
    // For n and {a, b, c} this yields CASE n % 3 WHEN 0 THEN 'a' WHEN 1 THEN 'b' WHEN 2 THEN 'c'
    // END.
    QString expression = QStringLiteral("CASE %1 % %2").arg(n).arg(values.size());
    const QString quote = quoted ? QStringLiteral("'") : QString();
    for (int i = 0; i < values.size(); ++i)
        expression += QStringLiteral(" WHEN %1 THEN %2%3%2").arg(i).arg(quote, values.at(i));
    return expression + QStringLiteral(" END");
}

// Mostly ok; about one in thirty fails, each failure by one of the reasons a run can fail for.
QString resultOf(const QString &n)
{
    // The first result is the passing one and the rest are the failures, which failing n take in
    // turn by n / 31. For example, n = 7 takes the first failure and n = 38 the second, since both
    // leave 7 after % 31.
    const QStringList failures = RunRecord::results().mid(1);
    QString expression = QStringLiteral("CASE WHEN %1 % 31 <> 7 THEN '%2' ELSE %3 END")
                             .arg(n, RunRecord::results().first(), pick(QStringLiteral("(%1 / 31)").arg(n), failures));
    return expression;
}

// Mostly program runs; one in forty a read, one in four hundred a reset.
QString actionOf(const QString &n)
{
    const QStringList actions = RunRecord::actions();
    // The two cases never overlap: n % 400 = 11 means n % 40 = 11, never 3.
    return QStringLiteral("CASE WHEN %1 % 40 = 3 THEN '%2' WHEN %1 % 400 = 11 THEN '%3' ELSE '%4' END")
        .arg(n, actions.at(1), actions.at(2), actions.at(0));
}
}

QString RecordFiller::insertStatement(bool postgres)
{
    QStringList codes;
    QStringList names;
    for (const int code : modelCodes) {
        codes << QString::number(code);
        names << QStringLiteral("LED Driver %1").arg(code);
    }
    QStringList stationNames;
    for (int station = 1; station <= stations; ++station)
        stationNames << QStringLiteral("Line 1 station %1").arg(station);
    // Model 4101's default profile as text fills both settings_written and values_read_back of
    // every run.
    const QString profile = SettingsProfile::fromSettings(DriverSettings(), 4101).toText();
    const QString n = QStringLiteral("n");
    // ? 1: the first n, ? 2: the last n, ? 3: the start as seconds since 1970, ? 4: seconds between runs
    const QString time = postgres ? QStringLiteral("to_char(to_timestamp(CAST(? AS double precision) + n * CAST(? AS double precision)) "
                                                   "AT TIME ZONE 'UTC', "
                                                   "'YYYY-MM-DD\"T\"HH24:MI:SS.MS\"Z\"')")
                                  : QStringLiteral("strftime('%Y-%m-%dT%H:%M:%f', ? + n * ?, 'unixepoch') || 'Z'");
    const QString series = postgres ? QStringLiteral("generate_series(CAST(? AS bigint), CAST(? AS bigint)) AS g(n)")
                                    : QStringLiteral("(WITH RECURSIVE s(n) AS (SELECT ? UNION ALL SELECT n + 1 FROM s "
                                                     "WHERE n < ?) SELECT n FROM s) AS g");
    const QString columns = QStringLiteral(
        "uid, time, station, operator, interface, tool_serial, model_code, model_name, action, result, attempts, "
        "settings_written, values_read_back, fw_version, led_module_hours, driver_hours, app_version, reason");
    // Code and name are both picked by n / 7 from lists built in the same order, so seven
    // consecutive runs share one model whose code and name match.
    const QString values =
        QStringLiteral("'bench-' || n, %1, %2, 'operator', 'tool', 'FT4' || (n % %3), %4, %5, %6, %7, "
                       "CASE WHEN n % 13 = 5 THEN 2 ELSE 1 END, '%8', '%8', 9, n % 5000, n % 20000, '1.0.0', ''")
            .arg(time, pick(n, stationNames))
            .arg(stations)
            .arg(pick(QStringLiteral("(n / 7)"), codes, false), pick(QStringLiteral("(n / 7)"), names), actionOf(n),
                 resultOf(n), profile);
    // The time goes first among the bound values: the series' bounds come after it.
    return QStringLiteral("INSERT INTO runs (%1) SELECT %2 FROM %3").arg(columns, values, series);
}

bool RecordFiller::fill(QSqlDatabase db, qint64 count, int days, QString *error)
{
    const bool postgres = RecordSchema::isPostgres(db);
    const qint64 now = QDateTime::currentSecsSinceEpoch() - 1;
    // For 365 days and 5000000 runs, step is 6.3072 s. qMax avoids dividing by a count of 0, in
    // which case the loop does nothing.
    const double step = days * 86400.0 / qMax<qint64>(1, count);
    // This places n = count - 1 exactly at now, a second before the current time.
    const double start = now - step * (count - 1);
    QSqlQuery insert(db);
    if (!insert.prepare(insertStatement(postgres))) {
        *error = insert.lastError().text();
        return false;
    }
    for (qint64 first = 0; first < count; first += runsPerStatement) {
        const qint64 last = qMin(count, first + runsPerStatement) - 1;
        if (!db.transaction()) {
            *error = db.lastError().text();
            return false;
        }
        // The values are bound again for each execution, in placeholder order: the time's start
        // and step, then the series' first and last n.
        insert.addBindValue(start);
        insert.addBindValue(step);
        insert.addBindValue(first);
        insert.addBindValue(last);
        if (!insert.exec() || !db.commit()) {
            *error = insert.lastError().text();
            // Only this chunk is undone; chunks already committed stay.
            db.rollback();
            return false;
        }
        std::fprintf(stderr, "\r  %lld of %lld runs", static_cast<long long>(last + 1), static_cast<long long>(count));
    }
    std::fprintf(stderr, "\n");
    return true;
}

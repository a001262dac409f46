/*
 * Builds a work order's certificate from its runs, which are read from the record in a single
 * statement. OrderCertificateQuery::read fills the runs oldest first, together with the
 * refused-scan count and the opening detail. The certificate's methods then keep only program runs
 * with attempts above zero (unitRuns) and group them by unit key for units and yields, or go over
 * all runs for the distinct stations, heads, operators and recipe hashes. Each derived value is
 * worked out again from runs on every call.
 */
#include "records/OrderCertificate.h"

#include "records/RecordSchema.h"
#include "records/RunsTable.h"
#include "records/SqlSteps.h"
#include "records/StationEvent.h"

#include <QHash>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

namespace {
bool isProgram(const RunRecord &run)
{
    return run.action == QLatin1String("program");
}

bool passed(const RunRecord &run)
{
    return run.result == QLatin1String("ok");
}

// A run without a serial is a unit of its own (see Yield).
QString unitKey(const RunRecord &run)
{
    // A run with uid abc and no serial keys as "\nabc". The newline prefix keeps such keys apart
    // from any serial that does not itself start with a newline.
    return run.unitSerial.isEmpty() ? QStringLiteral("\n%1").arg(run.uid) : run.unitSerial;
}

template<typename Field>
QStringList distinct(const QVector<RunRecord> &runs, Field field)
{
    // Values stay in the order first seen, and empty ones are skipped.
    QStringList values;
    for (const RunRecord &run : runs) {
        const QString value = field(run);
        if (!value.isEmpty() && !values.contains(value))
            values.append(value);
    }
    return values;
}

const RunRecord *latestProgram(const QVector<RunRecord> &runs, bool wroteSettings)
{
    // The runs are oldest first, so walking them backwards finds the latest match. wroteSettings
    // also asks for a non-empty settingsWritten.
    for (auto run = runs.crbegin(); run != runs.crend(); ++run)
        if (isProgram(*run) && (!wroteSettings || !run->settingsWritten.isEmpty()))
            return &*run;
    return nullptr;
}
}

QVector<RunRecord> OrderCertificate::unitRuns() const
{
    QVector<RunRecord> wrote;
    for (const RunRecord &run : runs)
        if (isProgram(run) && run.attempts > 0)
            wrote.append(run);
    return wrote;
}

QVector<OrderCertificate::Unit> OrderCertificate::units() const
{
    QVector<Unit> list;
    QHash<QString, int> indexOf;
    for (const RunRecord &run : unitRuns()) {
        const QString key = unitKey(run);
        auto found = indexOf.constFind(key);
        // A unit's first run fixes its place in the list and its starting run.
        if (found == indexOf.constEnd()) {
            indexOf.insert(key, list.size());
            list.append(Unit{run.unitSerial, run, run.rework});
            continue;
        }
        Unit &unit = list[*found];
        unit.rework = unit.rework || run.rework;
        // A later run takes over if it passed, or if the held one did not. With fail, pass, fail
        // the pass takes over and the last fail does not replace it, so the unit shows its pass.
        if (passed(run) || !passed(unit.run))
            unit.run = run;
    }
    return list;
}

Yield OrderCertificate::yield() const
{
    Yield yield;
    // Example: unit A fails then passes, unit B passes. That gives runs 3, runsPassed 2, units 2,
    // firstPass 1 (B), passed 2.
    QHash<QString, bool> firstPassed;   // by unit: whether its first program run passed
    QHash<QString, bool> anyPassed;
    for (const RunRecord &run : unitRuns()) {
        const QString key = unitKey(run);
        ++yield.runs;
        yield.runsPassed += passed(run) ? 1 : 0;
        if (!firstPassed.contains(key))
            firstPassed.insert(key, passed(run));
        anyPassed[key] = anyPassed.value(key) || passed(run);
    }
    yield.units = firstPassed.size();
    for (auto unit = firstPassed.cbegin(); unit != firstPassed.cend(); ++unit) {
        yield.firstPass += unit.value() ? 1 : 0;
        yield.passed += anyPassed.value(unit.key()) ? 1 : 0;
    }
    return yield;
}

int OrderCertificate::reworkUnits() const
{
    int count = 0;
    for (const Unit &unit : units())
        count += unit.rework ? 1 : 0;
    return count;
}

int OrderCertificate::quantity() const
{
    // "profile <path>, <n> units[, rework], recipe <hash>": read from the end, since the
    // path may hold anything.
    static const QRegularExpression units(QStringLiteral(", (\\d+) units(?:, rework)?, recipe [0-9a-fA-F]*$"));
    const QRegularExpressionMatch match = units.match(openedDetail);
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

QString OrderCertificate::product() const
{
    const RunRecord *run = latestProgram(runs, false);
    // A negative model code means none is known. trimmed() drops the trailing space when the name
    // is empty, e.g. "4101".
    if (!run || run->modelCode < 0)
        return QString();
    return QStringLiteral("%1 %2").arg(run->modelCode).arg(run->modelName).trimmed();
}

QString OrderCertificate::recipeLine() const
{
    const RunRecord *run = latestProgram(runs, true);
    return run ? run->settingsWritten : QString();
}

QStringList OrderCertificate::recipeHashes() const
{
    return distinct(runs, [](const RunRecord &run) { return run.recipeHash; });
}

QStringList OrderCertificate::stations() const
{
    return distinct(runs, [](const RunRecord &run) { return run.station; });
}

QStringList OrderCertificate::heads() const
{
    return distinct(runs, [](const RunRecord &run) { return run.toolSerial; });
}

QStringList OrderCertificate::operators() const
{
    return distinct(runs, [](const RunRecord &run) { return run.operatorName; });
}

QDateTime OrderCertificate::firstUnitTime() const
{
    const QVector<RunRecord> wrote = unitRuns();
    // unitRuns() keeps the oldest-first order, so first and last are the earliest and latest unit
    // runs.
    return wrote.isEmpty() ? QDateTime() : wrote.first().time;
}

QDateTime OrderCertificate::lastUnitTime() const
{
    const QVector<RunRecord> wrote = unitRuns();
    return wrote.isEmpty() ? QDateTime() : wrote.last().time;
}

OrderCertificateQuery::OrderCertificateQuery(const QSqlDatabase &db)
    : db(db)
{
}

// The order's runs oldest first along the index on (work_order, time, id), each row with the
// count of refused scans and the opening's detail beside it: one statement, one read.
bool OrderCertificateQuery::read(const QString &workOrder, OrderCertificate *out)
{
    QSqlQuery query(db);
    // SQLite streams a forward-only query; PostgreSQL's driver would send it a row a message.
    query.setForwardOnly(!RecordSchema::isPostgres(db));
    const QString statement =
        QStringLiteral("SELECT %1, "
                       "(SELECT COUNT(*) FROM station_events WHERE event = ? AND work_order = ?) AS refused_scans, "
                       "(SELECT detail FROM station_events WHERE event = ? AND work_order = ? "
                       "ORDER BY time DESC, id DESC LIMIT 1) AS opened_detail "
                       "FROM runs WHERE work_order = ? ORDER BY time, id")
            .arg(RunsTable::selectedColumns());
    if (!SqlSteps::prepare(query, statement, &error))
        return false;
    // Bound in the order of the five placeholders: two for the count, two for the detail, one for
    // the runs.
    for (const QString &value : {StationEvent::scanRefused, workOrder, StationEvent::orderOpened, workOrder,
                                 workOrder})
        query.addBindValue(value);
    if (!query.exec()) {
        error = query.lastError();
        return false;
    }
    OrderCertificate certificate;
    certificate.workOrder = workOrder;
    const QVector<int> positions = RunsTable::positionsIn(query);
    const int refused = query.record().indexOf(QStringLiteral("refused_scans"));
    const int opened = query.record().indexOf(QStringLiteral("opened_detail"));
    while (query.next()) {
        // The subqueries give the same values on every row, so only the first row is read for
        // them.
        if (certificate.runs.isEmpty()) {
            certificate.refusedScans = query.value(refused).toInt();
            certificate.openedDetail = query.value(opened).toString();
        }
        certificate.runs.append(RunsTable::fromQuery(query, positions));
    }
    // A connection lost part-way ends the rows early: that is an error, not the end.
    if (query.lastError().isValid()) {
        error = query.lastError();
        return false;
    }
    *out = certificate;
    return true;
}

/*
 * Turns run-based yield counts into unit-based ones. apply groups the program runs that have
 * attempts and a serial by station, model code and serial. Each row gives the run count, the
 * passes, and the times of the first run and first pass. Each row corrects the YieldGroup of the
 * same station and model. Rows are also summed per serial across stations, and those sums correct
 * the line-wide total. The groups and total must already count each run as one unit.
 */
#include "records/UnitJoin.h"

#include "records/RecordQuery.h"
#include "records/SqlSteps.h"

#include <QHash>
#include <QSqlQuery>
#include <QVariant>

namespace {
// The program runs of one serial in one group, or line-wide.
struct SerialRuns
{
    int runs = 0;
    int passed = 0;
    QString firstTime;     // of its first run
    QString firstPassed;   // of its first run that passed; empty when none did

    void add(const SerialRuns &other)
    {
        runs += other.runs;
        passed += other.passed;
        // Times are compared as text, so the earliest is right only while all of them share one
        // sortable text form.
        if (firstTime.isEmpty() || other.firstTime < firstTime)
            firstTime = other.firstTime;
        if (!other.firstPassed.isEmpty() && (firstPassed.isEmpty() || other.firstPassed < firstPassed))
            firstPassed = other.firstPassed;
    }

    // The serial's runs were counted as that many units (Yield::ofRuns): one unit now.
    void joinInto(Yield *yield) const
    {
        // Example: 3 runs, 2 passed, first run failed. units drops by 2, passed by 2−1=1, and
        // firstPass by 2−0=2, because the first pass was not the first run.
        yield->units -= runs - 1;
        yield->passed -= passed - qMin(passed, 1);
        const bool firstPass = !firstPassed.isEmpty() && firstPassed == firstTime;
        yield->firstPass -= passed - (firstPass ? 1 : 0);
    }
};
}

bool UnitJoin::apply(const QSqlDatabase &db, const RecordFilter &filter, QVector<YieldGroup> *groups, Yield *total,
                     QSqlError *error)
{
    RecordQuery::Where where = RecordQuery::whereOf(filter);
    // "> ''" rather than "<> ''": a range the index on unit_serial can take, so runs without
    // serials cost nothing here.
    where.add(QStringLiteral("action = ? AND attempts > 0 AND unit_serial > ''"), {QStringLiteral("program")});
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!SqlSteps::prepare(query,
                           QStringLiteral("SELECT station, COALESCE(model_code, -1), unit_serial, COUNT(*), "
                                          "SUM(CASE WHEN result = 'ok' THEN 1 ELSE 0 END), MIN(time), "
                                          "MIN(CASE WHEN result = 'ok' THEN time END) FROM runs%1 "
                                          "GROUP BY station, COALESCE(model_code, -1), unit_serial")
                               .arg(where.clause),
                           error))
        return false;
    for (const QVariant &value : where.values)
        query.addBindValue(value);
    if (!query.exec()) {
        *error = query.lastError();
        return false;
    }
    QHash<QString, SerialRuns> lineWide;
    while (query.next()) {
        const QString station = query.value(0).toString();
        // A NULL model code comes out of COALESCE as -1, and any negative value is read as -1 to
        // match the groups' key.
        const int modelCode = query.value(1).toInt() < 0 ? -1 : query.value(1).toInt();
        SerialRuns serial;
        serial.runs = query.value(3).toInt();
        serial.passed = query.value(4).toInt();
        serial.firstTime = query.value(5).toString();
        serial.firstPassed = query.value(6).toString();
        // Each row is checked against every group by a linear scan.
        for (YieldGroup &group : *groups)
            if (group.station == station && group.modelCode == modelCode)
                serial.joinInto(&group.yield);
        // Summed by serial alone, so a unit run at two stations counts as one unit in total, while
        // each group keeps its own station's share.
        lineWide[query.value(2).toString()].add(serial);
    }
    // A failure while stepping through rows ends the loop just like the last row does; only this
    // check tells the two apart.
    if (query.lastError().isValid()) {
        *error = query.lastError();
        return false;
    }
    for (const SerialRuns &serial : qAsConst(lineWide))
        serial.joinInto(total);
    return true;
}

/*
 * Builds a fixed morning of production runs at two stations and can write them into a record file.
 * Each run comes from SampleRuns::make with a model chosen by its station, then gets its attempts,
 * unit serial and reason. writeTo() adds the runs to a ProductionRecord and waits for it to flush.
 */
#include "support/LineRuns.h"

#include "records/ProductionRecord.h"
#include "support/SampleRuns.h"

const QString LineRuns::stationA = QStringLiteral("Line A");
const QString LineRuns::stationB = QStringLiteral("Line B");
const QString LineRuns::readBack = QStringLiteral("outputCurrent: wrote 950, read 700");

QDateTime LineRuns::at(int hour, int minute)
{
    // All times fall on one day in UTC, so the figures do not depend on the local time zone.
    return QDateTime(QDate(2024, 5, 1), QTime(hour, minute), Qt::UTC);
}

namespace {
RunRecord run(const QString &uid, const QDateTime &time, const QString &station, const QString &result, int attempts,
              const QString &serial, const QString &reason = QString(), const QString &action = QStringLiteral("program"))
{
    // Model 4101 for Line A, 4102 for any other station.
    RunRecord made = SampleRuns::make(uid, time, station == LineRuns::stationA ? 4101 : 4102, result, station, action);
    made.attempts = attempts;
    made.unitSerial = serial;
    made.reason = reason;
    return made;
}
}

QVector<RunRecord> LineRuns::runs()
{
    const QString a = stationA;
    const QString b = stationB;
    // Line A has six runs, five of them programs (three ok, one failed, one verify-failed) and one
    // read; Line B has five programs. The times interleave across stations (b1 at 8:30 falls
    // between a2 and a3), so the list is not sorted by time.
    return {run("a1", at(8, 10), a, "ok", 1, "SN-1"),
            run("a2", at(8, 20), a, "failed", 11, "SN-2"),
            run("a3", at(8, 40), a, "ok", 2, "SN-2"),
            run("a4", at(9, 5), a, "verify-failed", 1, "SN-3", readBack),
            run("a5", at(9, 15), a, "ok", 1, QString()),
            run("a6", at(9, 20), a, "ok", 1, QString(), QString(), "read"),
            run("b1", at(8, 30), b, "ok", 1, "SN-4"),
            run("b2", at(10, 5), b, "timeout", 1, "SN-5"),
            run("b3", at(10, 15), b, "verify-failed", 1, "SN-5", readBack),
            run("b4", at(10, 20), b, "model-mismatch", 0, QString(), "model 4103 on the tool, 4102 expected"),
            run("b5", at(10, 30), b, "failed", 11, "SN-6")};
}

bool LineRuns::writeTo(const QString &file)
{
    RecordSettings settings;
    settings.file = file;
    ProductionRecord record(settings);
    for (const RunRecord &line : runs())
        record.add(line);
    // Waits up to 30 s for the record to write out; flush()'s result is the result.
    return record.flush(30000);
}

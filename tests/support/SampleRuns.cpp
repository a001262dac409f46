/*
 * Builds runs with fixed values for the record's tests; make fills every field, and mixed() gives
 * a fixed list of six runs.
 */
#include "support/SampleRuns.h"

QDateTime SampleRuns::at(int day, int hour)
{
    // E.g. at(2, 9) is 2 May 2024, 09:00 UTC.
    return QDateTime(QDate(2024, 5, day), QTime(hour, 0), Qt::UTC);
}

RunRecord SampleRuns::make(const QString &uid, const QDateTime &time, int modelCode, const QString &result,
                           const QString &station, const QString &action)
{
    RunRecord run;
    run.uid = uid;
    run.time = time;
    run.station = station;
    run.operatorName = QStringLiteral("Ann");
    run.interface = QStringLiteral("serial");
    run.toolSerial = QStringLiteral("VIRTUAL");
    run.modelCode = modelCode;
    // Only code 4102 gets "NV-150W"; every other code, -1 included, gets "NV-100W".
    run.modelName = modelCode == 4102 ? QStringLiteral("NV-150W") : QStringLiteral("NV-100W");
    run.action = action;
    run.result = result;
    run.attempts = 1;
    run.settingsWritten = QStringLiteral("4101,1,700,");
    run.valuesReadBack = QStringLiteral("4101,1,700,");
    run.fwVersion = 3;
    run.ledModuleHours = 1000;
    run.driverHours = 1200;
    run.appVersion = QStringLiteral("1.1.0");
    return run;
}

namespace {
// Takes the run by value, so it changes its own copy and returns that.
RunRecord retried(RunRecord run, int attempts)
{
    run.attempts = attempts;
    return run;
}
}

QVector<RunRecord> SampleRuns::mixed()
{
    // In time order: days 1 to 3, 8:00 and 9:00 each; "e" has model code -1.
    return {make("a", at(1, 8), 4101, "ok"),
            make("b", at(1, 9), 4101, "failed"),
            retried(make("c", at(2, 8), 4102, "ok", "Bench 2"), 3),
            make("d", at(2, 9), 4102, "timeout", "Bench 2"),
            make("e", at(3, 8), -1, "port-error"),
            make("f", at(3, 9), 4101, "ok", "Bench 1", "read")};
}

QStringList SampleRuns::uidsOf(const QVector<RunRecord> &runs)
{
    QStringList uids;
    // Keeps the order of runs.
    for (const RunRecord &run : runs)
        uids << run.uid;
    return uids;
}

// Runs for the production record's tests: one finished run with every value known, and the uids
// of a list of runs for comparing what a store holds.
#pragma once

#include "records/RunRecord.h"

#include <QDateTime>
#include <QStringList>
#include <QVector>

class SampleRuns
{
public:
    // A day in May 2024 at a full hour, UTC.
    static QDateTime at(int day, int hour);
    static RunRecord make(const QString &uid, const QDateTime &time, int modelCode, const QString &result,
                          const QString &station = QStringLiteral("Bench 1"),
                          const QString &action = QStringLiteral("program"));
    // Six runs over three days: two models and an unknown one, two stations, a read among the
    // programs, and one program run ("c") that passed at its third attempt.
    static QVector<RunRecord> mixed();
    static QStringList uidsOf(const QVector<RunRecord> &runs);
};

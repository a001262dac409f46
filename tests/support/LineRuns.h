// A morning of two stations for the line figures' tests: program runs that pass, fail, pass at a
// retry, a unit failed and then passed again under its serial, a run without a serial, a read and
// a driver turned away before anything was written; and the figures they make.
#pragma once

#include "records/RunRecord.h"

#include <QDateTime>
#include <QString>
#include <QVector>

class LineRuns
{
public:
    // 1 May 2024, UTC.
    static QDateTime at(int hour, int minute);
    static QVector<RunRecord> runs();
    // Writes the runs into a fresh record file; false when the record did not take them.
    static bool writeTo(const QString &file);

    static const QString stationA;   // "Line A", model 4101
    static const QString stationB;   // "Line B", model 4102
    static const QString readBack;   // the reason of both verify-failed runs
};

// Program runs are counted one unit each, from the hourly counts or the runs; the runs of one
// unit serial are then joined here into one unit: passed when any of them passed, first pass
// when the first of them did. What a filter takes of them is what it takes of the runs, so
// every yield follows the filter it is shown under.
#pragma once

#include "records/RecordFilter.h"
#include "records/Yield.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QVector>

class UnitJoin
{
public:
    // Joins the serials of the runs filter takes in each group (a unit per station and model)
    // and in total (a unit line-wide, wherever its runs were).
    static bool apply(const QSqlDatabase &db, const RecordFilter &filter, QVector<YieldGroup> *groups, Yield *total,
                      QSqlError *error);
};

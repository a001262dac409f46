// Runs of units with awkward serials and work orders, for the look-ups by unit and order on
// either engine: serials that differ only in case, that hold LIKE's own marks ('%', '_',
// '\') or characters beyond ASCII, and a serial that is another's prefix.
#pragma once

#include "records/RunRecord.h"

#include <QStringList>
#include <QVector>

class UnitRuns
{
public:
    // One program run a unit, uid "u<n>", each an hour after the one before.
    static QVector<RunRecord> runs();
    // Data columns serial, workOrder (the filter's values) and uids (the runs taken, newest
    // first), one row for each way of matching.
    static void addLookUpRows();
};

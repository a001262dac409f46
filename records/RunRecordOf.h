// The production record's row for a run as the driver session reports it.
#pragma once

#include "link/RunOutcome.h"
#include "records/RunRecord.h"

class RunRecordOf
{
public:
    // Station, operator, time, id and version are left to the record to fill in.
    static RunRecord outcome(const RunOutcome &outcome);
};

// The production record's row for a run as the driver session reports it.
#pragma once

#include "link/RunOutcome.h"
#include "records/RunRecord.h"

class RunRecordOf
{
public:
    // The run ends now (its time, and its duration from the outcome's start); station, operator,
    // id and version are left to the record to fill in.
    static RunRecord outcome(const RunOutcome &outcome);
};

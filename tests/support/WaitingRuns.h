// Many program runs waiting for the MES broker in a record file, as the station leaves them: the
// record's own tables, each run in runs and in cfx_outbox. Stored in one transaction, so that
// thousands of them take a moment (the record stores each run in a transaction of its own).
#pragma once

#include "records/RunRecord.h"

#include <QString>
#include <QVector>

class WaitingRuns
{
public:
    // count program runs of model 4101 that wrote 700 mA and read the same back, one a minute,
    // the uids prefix-0, prefix-1, ...; every tenth failed its read-back check.
    static QVector<RunRecord> programRuns(int count, const QString &prefix);
    // Makes the record file (or takes the one there) and stores the runs into runs and
    // cfx_outbox; false with the reason in *error.
    static bool store(const QString &file, const QVector<RunRecord> &runs, QString *error);
};

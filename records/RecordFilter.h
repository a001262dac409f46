// Which runs a look-up of the production record takes, and what it gives back.
#pragma once

#include "records/RunRecord.h"
#include "records/Yield.h"

#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

#include <climits>

struct RecordFilter
{
    static constexpr int anyModel = INT_MIN;

    QDateTime from;              // runs at or after; invalid: no lower bound
    QDateTime to;                // runs before; invalid: no upper bound
    int modelCode = anyModel;    // -1: runs of an unknown model
    QStringList results;         // any of these results; empty: any result
    QString station;             // empty: any station
    QString action;              // empty: any action
    QString unitSerial;          // empty: any unit
    QString workOrder;           // empty: any work order, or none
    enum class Rework { Any, Without, Only };
    Rework rework = Rework::Any;
    // A page that goes on from a run shown last: only the runs after it, newest first
    // (older, or as old with a smaller row number). 0: from the newest.
    QDateTime olderThanTime;
    qint64 olderThanId = 0;

    void continueAfter(const RunRecord &run)
    {
        olderThanTime = run.time;
        olderThanId = run.id;
    }
};

// The yield of one station with one model (see Yield), and its program runs that needed more
// than one attempt.
struct YieldGroup
{
    QString station;
    int modelCode = -1;   // -1: unknown
    QString modelName;
    Yield yield;
    int retried = 0;
};

// What a filter takes: the number of runs, the yield of its program runs by unit, in all and
// per station and model (ordered by station, then model code), and for a work order the scans
// refused.
struct RecordSummary
{
    int runs = 0;
    Yield yield;
    QVector<YieldGroup> groups;
    int refusedScans = -1;   // -1: not counted (the filter names no work order)

    // The summary as the window and the command line show it: the whole first, then one line
    // for each station and model.
    QStringList lines() const;
};

struct RecordLookup
{
    QVector<RunRecord> runs;                  // newest first, at most the limit asked for
    RecordSummary summary;                    // of every run the filter takes, beyond the limit too
    QStringList stations;                     // every station in the record, for choosing one
    QList<QPair<int, QString>> models;        // every model code with a name it was recorded with
    QString source;                           // where it was read: the file or the server
    QString notice;                           // why it was read from the file and not the server
    QString error;                            // empty when the look-up worked
};

// What an export or a listing wrote: the number of runs, or why it failed.
struct RecordExport
{
    int runs = 0;
    bool cancelled = false;   // stopped by the user: nothing was written
    QString notice;           // why it was read from the file and not the server
    QString error;
};

Q_DECLARE_METATYPE(RecordFilter)
Q_DECLARE_METATYPE(RecordLookup)
Q_DECLARE_METATYPE(RecordExport)

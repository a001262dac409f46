// Which runs a look-up of the production record takes, and what it gives back.
#pragma once

#include "records/RunRecord.h"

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
};

// The counts of the runs a filter takes: units (runs), ok, failed (every other result).
struct RecordSummary
{
    int units = 0;
    int ok = 0;
    int failed = 0;

    // ok as a percentage of units; -1 when there are no units.
    double yieldPercent() const { return units > 0 ? 100.0 * ok / units : -1.0; }
    bool operator==(const RecordSummary &other) const
    {
        return units == other.units && ok == other.ok && failed == other.failed;
    }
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

// What an export wrote: the number of runs, or why it failed.
struct RecordExport
{
    int runs = 0;
    QString error;
};

Q_DECLARE_METATYPE(RecordFilter)
Q_DECLARE_METATYPE(RecordLookup)
Q_DECLARE_METATYPE(RecordExport)

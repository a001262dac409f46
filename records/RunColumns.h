// The columns of a stored run, named once: the record's insert and select statements, the rows
// read back (by name), the CSV export and the log window take their names, order and values
// from this one list. The tables themselves are made by the schema's steps, which keep each
// version's statements as they were.
#pragma once

#include "records/RunRecord.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

struct RunColumn
{
    enum class Kind {
        RowNumber,   // the store's own key, given by the store
        Text,        // never NULL: a blank value is empty text
        Number,      // -1 stands for unknown, stored as NULL
        Time         // UTC, stored as ISO 8601 text
    };

    const char *name;    // in the tables and the CSV header
    const char *title;   // the log window's header; nullptr: not shown there
    Kind kind;
    // The value as the column holds it: text as QString, a number as qint64 (-1: unknown), a time as QDateTime.
    QVariant (*get)(const RunRecord &run);
    void (*set)(RunRecord &run, const QVariant &value);
};

class RunColumns
{
public:
    static const QList<RunColumn> &all();
    // The columns the store fills from a run (all but the row number), in order.
    static const QList<RunColumn> &stored();
    // The columns the log window shows, in order.
    static const QList<RunColumn> &shown();
    static QStringList names(const QList<RunColumn> &columns);
    // The place of the column of that name in all(); -1 when there is none.
    static int indexOf(const char *name);
};

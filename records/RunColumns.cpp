/*
 * Builds one table of run columns as a function-local static and derives two filtered lists from
 * it. Each entry pairs a name, an optional title, a kind and two captureless lambdas. get turns a
 * run member into the QVariant the column holds, and set writes a read-back value into the member.
 * TEXT_COLUMN and NUMBER_COLUMN stamp out the common cases. id, time, attempts and rework are
 * written out by hand because they convert differently. stored() and shown() copy entries in
 * all()'s order, so a column keeps its relative place everywhere, while indexOf gives positions in
 * all() alone.
 */
#include "records/RunColumns.h"

#include <QCoreApplication>

namespace {
using Kind = RunColumn::Kind;

// One column of a text member.
#define TEXT_COLUMN(name, title, member)                                                                   \
    {name, title, Kind::Text, [](const RunRecord &run) { return QVariant(run.member); },                   \
     [](RunRecord &run, const QVariant &value) { run.member = value.toString(); }}
// One column of a number member; a NULL reads back as -1, unknown.
#define NUMBER_COLUMN(name, title, member, type)                                                           \
    {name, title, Kind::Number, [](const RunRecord &run) { return QVariant(qint64(run.member)); },         \
     [](RunRecord &run, const QVariant &value) { run.member = value.isNull() ? -1 : type(value.toLongLong()); }}
}

// QT_TRANSLATE_NOOP only marks a title for translation under the RunTableModel context; the table
// keeps the untranslated text.
const QList<RunColumn> &RunColumns::all()
{
    // Built once, on the first call. This order is the column order of every derived list and the
    // index space of indexOf. Unlike NUMBER_COLUMN, attempts reads a NULL as 0 through toInt
    // rather than -1. rework is stored as 0 or 1 and reads back true only for a value above 0.
    static const QList<RunColumn> columns{
        {"id", nullptr, Kind::RowNumber, [](const RunRecord &run) { return QVariant(run.id); },
         [](RunRecord &run, const QVariant &value) { run.id = value.toLongLong(); }},
        TEXT_COLUMN("uid", nullptr, uid),
        {"time", QT_TRANSLATE_NOOP("RunTableModel", "Time"), Kind::Time,
         [](const RunRecord &run) { return QVariant(run.time); },
         [](RunRecord &run, const QVariant &value) { run.time = RunRecord::timeFromText(value.toString()); }},
        TEXT_COLUMN("station", QT_TRANSLATE_NOOP("RunTableModel", "Station"), station),
        TEXT_COLUMN("operator", QT_TRANSLATE_NOOP("RunTableModel", "Operator"), operatorName),
        TEXT_COLUMN("interface", QT_TRANSLATE_NOOP("RunTableModel", "Interface"), interface),
        TEXT_COLUMN("tool_serial", QT_TRANSLATE_NOOP("RunTableModel", "Tool"), toolSerial),
        NUMBER_COLUMN("model_code", QT_TRANSLATE_NOOP("RunTableModel", "Model"), modelCode, int),
        TEXT_COLUMN("model_name", QT_TRANSLATE_NOOP("RunTableModel", "Model name"), modelName),
        TEXT_COLUMN("action", QT_TRANSLATE_NOOP("RunTableModel", "Action"), action),
        TEXT_COLUMN("result", QT_TRANSLATE_NOOP("RunTableModel", "Result"), result),
        {"attempts", QT_TRANSLATE_NOOP("RunTableModel", "Attempts"), Kind::Number,
         [](const RunRecord &run) { return QVariant(qint64(run.attempts)); },
         [](RunRecord &run, const QVariant &value) { run.attempts = value.toInt(); }},
        TEXT_COLUMN("settings_written", QT_TRANSLATE_NOOP("RunTableModel", "Settings written"), settingsWritten),
        TEXT_COLUMN("values_read_back", QT_TRANSLATE_NOOP("RunTableModel", "Values read back"), valuesReadBack),
        NUMBER_COLUMN("fw_version", QT_TRANSLATE_NOOP("RunTableModel", "Firmware"), fwVersion, int),
        NUMBER_COLUMN("led_module_hours", QT_TRANSLATE_NOOP("RunTableModel", "LED module hours"), ledModuleHours, qint64),
        NUMBER_COLUMN("driver_hours", QT_TRANSLATE_NOOP("RunTableModel", "Driver hours"), driverHours, qint64),
        TEXT_COLUMN("app_version", QT_TRANSLATE_NOOP("RunTableModel", "Version"), appVersion),
        TEXT_COLUMN("reason", QT_TRANSLATE_NOOP("RunTableModel", "Reason"), reason),
        TEXT_COLUMN("unit_serial", QT_TRANSLATE_NOOP("RunTableModel", "Serial"), unitSerial),
        TEXT_COLUMN("work_order", QT_TRANSLATE_NOOP("RunTableModel", "Work order"), workOrder),
        TEXT_COLUMN("recipe_hash", nullptr, recipeHash),
        {"rework", QT_TRANSLATE_NOOP("RunTableModel", "Rework"), Kind::Number,
         [](const RunRecord &run) { return QVariant(qint64(run.rework ? 1 : 0)); },
         [](RunRecord &run, const QVariant &value) { run.rework = value.toLongLong() > 0; }},
        TEXT_COLUMN("label", QT_TRANSLATE_NOOP("RunTableModel", "Label"), label),
        NUMBER_COLUMN("duration_ms", nullptr, durationMs, qint64),
    };
    return columns;
}

namespace {
// Keeps the columns the test accepts, in all()'s order; the callers pass captureless lambdas,
// which convert to this plain function pointer.
QList<RunColumn> columnsWhere(bool (*taken)(const RunColumn &))
{
    QList<RunColumn> columns;
    for (const RunColumn &column : RunColumns::all())
        if (taken(column))
            columns << column;
    return columns;
}
}

const QList<RunColumn> &RunColumns::stored()
{
    // Only the RowNumber kind is dropped, so with the table above this is every column but id.
    static const QList<RunColumn> columns =
        columnsWhere([](const RunColumn &column) { return column.kind != Kind::RowNumber; });
    return columns;
}

// The window asks for these for every cell it paints: made once.
const QList<RunColumn> &RunColumns::shown()
{
    // Columns without a title are left out: with the table above, these are id, uid, recipe_hash
    // and duration_ms.
    static const QList<RunColumn> columns = columnsWhere([](const RunColumn &column) { return column.title != nullptr; });
    return columns;
}

// The names are decoded as Latin-1 and keep the order of the list passed in, so names(stored())
// starts with uid.
QStringList RunColumns::names(const QList<RunColumn> &columns)
{
    QStringList list;
    for (const RunColumn &column : columns)
        list << QString::fromLatin1(column.name);
    return list;
}

// A linear scan comparing C strings; the first match wins, and a name not in the table gives -1.
int RunColumns::indexOf(const char *name)
{
    const QList<RunColumn> &columns = all();
    for (int i = 0; i < columns.size(); ++i)
        if (qstrcmp(columns.at(i).name, name) == 0)
            return i;
    return -1;
}

/*
 * Reads everything recorded about one unit serial with a single query. storyStatement joins the
 * runs table and the station_events table with UNION ALL, aliasing event columns to the run column
 * names so both halves share one row shape. read binds the serial to both halves and decodes every
 * row as a RunRecord through RunsTable. It turns the event rows back into StationEvent values with
 * eventOf. lastPass then searches the stored entries from the newest back.
 */
#include "records/UnitStory.h"

#include "records/RunColumns.h"
#include "records/RunsTable.h"

#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

namespace {
// The event columns that stand in for the run columns of the same rows, NULL or empty for the
// rest: one select of runs and events in one row shape, ordered by time together.
QString eventColumnFor(const RunColumn &column)
{
    // Maps run column names to station_events columns. tool_serial, action and reason are taken
    // from head, event and detail; the other listed names are the same on both sides.
    static const QHash<QString, QString> standIns{
        {QStringLiteral("id"), QStringLiteral("id")},
        {QStringLiteral("uid"), QStringLiteral("uid")},
        {QStringLiteral("time"), QStringLiteral("time")},
        {QStringLiteral("station"), QStringLiteral("station")},
        {QStringLiteral("operator"), QStringLiteral("operator")},
        {QStringLiteral("tool_serial"), QStringLiteral("head")},
        {QStringLiteral("action"), QStringLiteral("event")},
        {QStringLiteral("reason"), QStringLiteral("detail")},
        {QStringLiteral("unit_serial"), QStringLiteral("unit_serial")},
        {QStringLiteral("work_order"), QStringLiteral("work_order")}};
    const QString name = QString::fromLatin1(column.name);
    if (standIns.contains(name))
        return standIns.value(name);
    // Numeric run columns with no event counterpart: attempts and rework read 0 on an event row
    // and the others read NULL. Text columns fall through to an empty string literal.
    if (column.kind == RunColumn::Kind::Number)
        return name == QLatin1String("attempts") || name == QLatin1String("rework") ? QStringLiteral("0")
                                                                                    : QStringLiteral("NULL");
    return QStringLiteral("''");
}

// Both SELECT lists follow RunColumns::all() in the same order, as UNION ALL matches columns by
// position. is_run comes first, so read finds it at index 0. Ordering by is_run DESC puts a run
// before an event with the same time, and id breaks the remaining ties.
QString storyStatement()
{
    QStringList runColumns;
    QStringList eventColumns;
    for (const RunColumn &column : RunColumns::all()) {
        runColumns << QString::fromLatin1(column.name);
        eventColumns << QStringLiteral("%1 AS %2").arg(eventColumnFor(column), QString::fromLatin1(column.name));
    }
    return QStringLiteral("SELECT 1 AS is_run, %1 FROM runs WHERE unit_serial = ? "
                          "UNION ALL SELECT 0 AS is_run, %2 FROM station_events WHERE unit_serial = ? "
                          "ORDER BY time, is_run DESC, id")
        .arg(runColumns.join(QStringLiteral(", ")), eventColumns.join(QStringLiteral(", ")));
}

// Undoes the standIns mapping: copies back only the fields that eventColumnFor took from real
// event columns, dropping the placeholder values.
StationEvent eventOf(const RunRecord &row)
{
    StationEvent event;
    event.uid = row.uid;
    event.time = row.time;
    event.station = row.station;
    event.operatorName = row.operatorName;
    event.head = row.toolSerial;
    event.event = row.action;
    event.detail = row.reason;
    event.unitSerial = row.unitSerial;
    event.workOrder = row.workOrder;
    return event;
}
}

const RunRecord *UnitStory::lastPass() const
{
    // Walks from the newest entry back, so the first match is the latest passing program run. The
    // pointer refers into entries and holds only while entries is unchanged.
    for (auto entry = entries.crbegin(); entry != entries.crend(); ++entry)
        if (entry->isRun && entry->run.action == QLatin1String("program") && entry->run.result == QLatin1String("ok"))
            return &entry->run;
    return nullptr;
}

bool UnitStory::read(const QSqlDatabase &db, const QString &serial, UnitStory *story, QSqlError *error)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.prepare(storyStatement())) {
        *error = query.lastError();
        return false;
    }
    // Two bind values, one for each ? placeholder: the same serial filters the runs half and the
    // events half.
    query.addBindValue(serial);
    query.addBindValue(serial);
    if (!query.exec()) {
        *error = query.lastError();
        return false;
    }
    // serial and entries are replaced only after exec succeeded, so a failed read leaves the story
    // untouched; source, notice and error are never set here.
    story->serial = serial;
    story->entries.clear();
    // Column positions are looked up once from the query and reused for every row.
    const QVector<int> positions = RunsTable::positionsIn(query);
    while (query.next()) {
        Entry entry;
        entry.isRun = query.value(0).toInt() == 1;
        // Event rows decode as RunRecords too, because their columns were aliased to run column
        // names.
        const RunRecord row = RunsTable::fromQuery(query, positions);
        if (entry.isRun)
            entry.run = row;
        else
            entry.event = eventOf(row);
        story->entries.append(entry);
    }
    return true;
}

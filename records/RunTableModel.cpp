/*
 * Holds the runs a look-up returned and gives them to a table view, one row per run and one column
 * per entry of RunColumns::shown(). setRuns replaces every row and appendRuns adds the next page.
 * fetchMore asks for that page through moreWanted, passing the last shown run. The asked flag
 * stops a second request until appendRuns or setRuns clears it. Cell text is worked out from the
 * run each time the view asks.
 */
#include "records/RunTableModel.h"

namespace {
// Any negative value, such as the -1 a run keeps for an unknown number, becomes an empty value, so
// the cell is blank.
QVariant knownNumber(qint64 value)
{
    return value < 0 ? QVariant() : QVariant(value);
}
}

void RunTableModel::setRuns(const QVector<RunRecord> &runs, bool more)
{
    beginResetModel();
    shown = runs;
    moreInRecord = more;
    asked = false;
    endResetModel();
}

void RunTableModel::appendRuns(const QVector<RunRecord> &runs, bool more)
{
    // Cleared even when no rows came, so with more still set the view may ask again.
    asked = false;
    moreInRecord = more;
    if (runs.isEmpty())
        return;
    // With 10 rows shown and 3 new ones, this inserts rows 10 to 12. The early return above is
    // needed because an empty page would give a last row before the first.
    beginInsertRows(QModelIndex(), shown.size(), shown.size() + runs.size() - 1);
    shown += runs;
    endInsertRows();
}

bool RunTableModel::canFetchMore(const QModelIndex &parent) const
{
    // At least one row is needed, since fetchMore sends the last shown run as the point to
    // continue from.
    return !parent.isValid() && moreInRecord && !asked && !shown.isEmpty();
}

void RunTableModel::fetchMore(const QModelIndex &parent)
{
    if (!canFetchMore(parent))
        return;
    asked = true;
    Q_EMIT moreWanted(shown.last());
}

int RunTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : shown.size();
}

int RunTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : RunColumns::shown().size();
}

int RunTableModel::column(const QString &name)
{
    return RunColumns::names(RunColumns::shown()).indexOf(name);
}

QVariant RunTableModel::text(const RunRecord &run, const RunColumn &column)
{
    const QVariant value = column.get(run);
    switch (column.kind) {
    case RunColumn::Kind::Time:
        return RunRecord::localTimeText(value.toDateTime());
    case RunColumn::Kind::Number:
    case RunColumn::Kind::RowNumber:
        return knownNumber(value.toLongLong());
    case RunColumn::Kind::Text:
        break;
    }
    return value;
}

QVariant RunTableModel::data(const QModelIndex &index, int role) const
{
    const QList<RunColumn> &columns = RunColumns::shown();
    if (!index.isValid() || index.row() >= shown.size() || index.column() >= columns.size())
        return QVariant();
    const RunRecord &run = shown.at(index.row());
    const RunColumn &column = columns.at(index.column());
    if (role == Qt::DisplayRole)
        return text(run, column);
    // The tooltip of any time column is the run's own time in its stored UTC form.
    if (role == Qt::ToolTipRole && column.kind == RunColumn::Kind::Time)
        return RunRecord::timeText(run.time);
    return QVariant();
}

QVariant RunTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    const QList<RunColumn> &columns = RunColumns::shown();
    return section >= 0 && section < columns.size() ? tr(columns.at(section).title) : QVariant();
}

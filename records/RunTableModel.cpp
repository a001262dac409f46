#include "records/RunTableModel.h"

namespace {
QVariant knownNumber(qint64 value)
{
    return value < 0 ? QVariant() : QVariant(value);
}
}

void RunTableModel::setRuns(const QVector<RunRecord> &runs)
{
    beginResetModel();
    shown = runs;
    endResetModel();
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

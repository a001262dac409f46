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
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant RunTableModel::text(const RunRecord &run, int column)
{
    switch (column) {
    case Time:
        return RunRecord::localTimeText(run.time);
    case Station:
        return run.station;
    case Operator:
        return run.operatorName;
    case Interface:
        return run.interface;
    case ToolSerial:
        return run.toolSerial;
    case ModelCode:
        return knownNumber(run.modelCode);
    case ModelName:
        return run.modelName;
    case Action:
        return run.action;
    case Result:
        return run.result;
    case Reason:
        return run.reason;
    case Attempts:
        return run.attempts;
    case FwVersion:
        return knownNumber(run.fwVersion);
    case LedModuleHours:
        return knownNumber(run.ledModuleHours);
    case DriverHours:
        return knownNumber(run.driverHours);
    case SettingsWritten:
        return run.settingsWritten;
    case ValuesReadBack:
        return run.valuesReadBack;
    case AppVersion:
        return run.appVersion;
    default:
        return QVariant();
    }
}

QVariant RunTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= shown.size())
        return QVariant();
    const RunRecord &run = shown.at(index.row());
    if (role == Qt::DisplayRole)
        return text(run, index.column());
    if (role == Qt::ToolTipRole && index.column() == Time)
        return RunRecord::timeText(run.time);
    return QVariant();
}

QVariant RunTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    static const char *const titles[ColumnCount] = {
        QT_TR_NOOP("Time"),       QT_TR_NOOP("Station"),          QT_TR_NOOP("Operator"),
        QT_TR_NOOP("Interface"),  QT_TR_NOOP("Tool"),             QT_TR_NOOP("Model"),
        QT_TR_NOOP("Model name"), QT_TR_NOOP("Action"),           QT_TR_NOOP("Result"),          QT_TR_NOOP("Reason"),
        QT_TR_NOOP("Attempts"),   QT_TR_NOOP("Firmware"),         QT_TR_NOOP("LED module hours"),
        QT_TR_NOOP("Driver hours"), QT_TR_NOOP("Settings written"), QT_TR_NOOP("Values read back"),
        QT_TR_NOOP("Version")};
    return section >= 0 && section < ColumnCount ? tr(titles[section]) : QVariant();
}

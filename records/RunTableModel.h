// Runs as the rows of a table view: one column per stored value, times in local time,
// unknown numbers left blank.
#pragma once

#include "records/RunRecord.h"

#include <QAbstractTableModel>
#include <QVector>

class RunTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column {
        Time, Station, Operator, Interface, ToolSerial, ModelCode, ModelName, Action, Result, Reason, Attempts,
        FwVersion, LedModuleHours, DriverHours, SettingsWritten, ValuesReadBack, AppVersion, ColumnCount
    };

    using QAbstractTableModel::QAbstractTableModel;

    void setRuns(const QVector<RunRecord> &runs);
    const QVector<RunRecord> &runs() const { return shown; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    static QVariant text(const RunRecord &run, int column);

    QVector<RunRecord> shown;
};

// Runs as the rows of a table view: the record's columns that the window shows, in their
// order, times in local time with their offset, unknown numbers left blank.
#pragma once

#include "records/RunColumns.h"
#include "records/RunRecord.h"

#include <QAbstractTableModel>
#include <QVector>

class RunTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    using QAbstractTableModel::QAbstractTableModel;

    // The position of the record's column of this name, -1 when the window does not show it.
    static int column(const QString &name);

    void setRuns(const QVector<RunRecord> &runs);
    const QVector<RunRecord> &runs() const { return shown; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    static QVariant text(const RunRecord &run, const RunColumn &column);

    QVector<RunRecord> shown;
};

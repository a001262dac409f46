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

    // The first rows of a look-up, and whether the record holds more after them.
    void setRuns(const QVector<RunRecord> &runs, bool more = false);
    // The next rows, read when the view asked for more.
    void appendRuns(const QVector<RunRecord> &runs, bool more);
    const QVector<RunRecord> &runs() const { return shown; }

    // A view scrolled to the last row asks for more: moreWanted, once until rows arrive.
    bool canFetchMore(const QModelIndex &parent = QModelIndex()) const override;
    void fetchMore(const QModelIndex &parent = QModelIndex()) override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

Q_SIGNALS:
    // Read the runs after the last one shown.
    void moreWanted(const RunRecord &lastShown);

private:
    static QVariant text(const RunRecord &run, const RunColumn &column);

    QVector<RunRecord> shown;
    bool moreInRecord = false;
    bool asked = false;   // moreWanted was sent and its rows have not come yet
};

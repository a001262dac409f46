// The rows of the runs table and of the outbox on one open connection (SQLite or PostgreSQL).
// Every value goes in as a bound value; the statements are fixed texts.
#pragma once

#include "records/RunRecord.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QVector>

class QSqlQuery;

class RunsTable
{
public:
    explicit RunsTable(const QSqlDatabase &db);

    // Adds the run unless a run with its uid is there already (a run sent again after a lost
    // answer), and gives the row number it has in this table.
    bool insert(const RunRecord &run, qint64 *id = nullptr);
    bool addToOutbox(qint64 id);
    // The run waits for the MES publisher too (the cfx_outbox).
    bool addToMesOutbox(qint64 id);
    // The oldest runs of the outbox, at most limit.
    bool outboxRuns(int limit, QVector<RunRecord> *runs);
    bool removeFromOutbox(const QVector<RunRecord> &runs);
    bool outboxSize(int *count);

    QSqlError lastError() const { return error; }

    // The columns every read selects.
    static QString selectedColumns();
    // Where each of the record's columns sits in the query's rows, found by name once a query
    // (asking a row's value by name builds the query's record anew every time).
    static QVector<int> positionsIn(const QSqlQuery &query);
    static RunRecord fromQuery(const QSqlQuery &query, const QVector<int> &positions);

private:
    bool addChoices(const RunRecord &run);
    bool countInItsHour(const RunRecord &run);
    bool failed(const QSqlQuery &query);

    QSqlDatabase db;
    QSqlError error;
};

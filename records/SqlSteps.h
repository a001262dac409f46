// Small steps on a connection that keep the engine's own error, code included: Qt's prepare
// and transaction calls report some failures only in part (a failed commit loses SQLite's
// result code; an exec after a failed prepare reports a parameter mismatch instead).
#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>

class QSqlQuery;

class SqlSteps
{
public:
    static bool exec(const QSqlDatabase &db, const QString &statement, QSqlError *error);
    static bool prepare(QSqlQuery &query, const QString &statement, QSqlError *error);
    // SQLite takes the write lock at once (BEGIN IMMEDIATE), so a lock held by another
    // program shows here and not half-way through.
    static bool begin(const QSqlDatabase &db, QSqlError *error);
    static bool commit(const QSqlDatabase &db, QSqlError *error);
    // Ends a failed transaction; its own failure changes nothing for the caller.
    static void rollback(const QSqlDatabase &db);
};

/*
 * Thin steps on a connection. Each one runs or prepares a statement and, when it fails, copies
 * that query's lastError into the caller's error. begin, commit and rollback are plain SQL texts
 * sent through exec.
 */
#include "records/SqlSteps.h"

#include <QSqlDriver>
#include <QSqlQuery>

bool SqlSteps::exec(const QSqlDatabase &db, const QString &statement, QSqlError *error)
{
    QSqlQuery query(db);
    if (query.exec(statement))
        return true;
    *error = query.lastError();
    return false;
}

bool SqlSteps::prepare(QSqlQuery &query, const QString &statement, QSqlError *error)
{
    if (query.prepare(statement))
        return true;
    *error = query.lastError();
    return false;
}

bool SqlSteps::begin(const QSqlDatabase &db, QSqlError *error)
{
    // A connection without a driver counts as not SQLite and gets a plain BEGIN.
    const bool sqlite = db.driver() && db.driver()->dbmsType() == QSqlDriver::SQLite;
    return exec(db, sqlite ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN"), error);
}

bool SqlSteps::commit(const QSqlDatabase &db, QSqlError *error)
{
    return exec(db, QStringLiteral("COMMIT"), error);
}

void SqlSteps::rollback(const QSqlDatabase &db)
{
    if (!db.isOpen())   // a dropped connection has nothing to roll back
        return;
    QSqlError ignored;
    exec(db, QStringLiteral("ROLLBACK"), &ignored);
}

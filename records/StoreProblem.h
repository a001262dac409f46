// What went wrong with one of the record's stores, in words for the user, and whether trying
// again later can help.
#pragma once

#include <QSqlError>
#include <QString>

struct StoreProblem
{
    enum class Kind {
        Transient,   // locked, disk full, server away: the runs wait and are tried again
        ReadOnly,    // the store may be read but never written
    };

    Kind kind = Kind::Transient;
    QString message;

    // The SQLite file at path failed with error.
    static StoreProblem ofFile(const QString &path, const QSqlError &error);
    // The server (host:port/database) failed with error.
    static StoreProblem ofServer(const QString &server, const QSqlError &error);
    // The file exists and this user may not write it.
    static StoreProblem notWritable(const QString &path);
    // Qt's SQL driver for the store (QSQLITE, QPSQL) is not installed: which package brings it.
    static StoreProblem driverMissing(const QString &driver);
    // The store's tables are not those its version says (what: which one is missing).
    static StoreProblem damaged(const QString &store, const QString &what);
    // The store holds tables of a later version of the tool.
    static StoreProblem newerSchema(const QString &store, int version);
};

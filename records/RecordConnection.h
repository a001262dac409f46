// The record's database connections as its workers open them: a name of their own per owner
// and kind, the station's file with the lock wait of the settings, the line's server with the
// connect options (the password never set here: the PostgreSQL client library takes it from
// PGPASSFILE, ~/.pgpass or PGPASSWORD).
#pragma once

#include "records/RecordSettings.h"

#include <QSqlDatabase>
#include <QString>

class RecordConnection
{
public:
    // How long opening a server connection may take before the work waits for the next try.
    static constexpr int serverConnectSeconds = 10;

    // A connection name no other owner uses, e.g. "production-record-file-55d0c8a0".
    static QString name(const char *kind, const void *owner);
    // The connection of that name, added with the driver when it is not there yet.
    static QSqlDatabase named(const QString &driver, const QString &name);
    // Points a QSQLITE connection at the settings' file (its folder made) with their lock wait.
    static void setUpFile(QSqlDatabase &db, const RecordSettings &settings);
    // Points a QPSQL connection at the settings' server.
    static void setUpServer(QSqlDatabase &db, const RecordSettings &settings);
    // The server as people read it: "host:port/database".
    static QString serverName(const RecordSettings &settings);
};

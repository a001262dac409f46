// Where the production record is kept and who is named in it, from the tool's settings
// (QSettings of ToolSettings' organisation and application):
//   record/station          the station's name in each run (default: the host name)
//   record/operator         the operator's name in each run (default: the OS user)
//   record/file             the local SQLite file (default: production-record.sqlite in the
//                           application data folder)
//   record/server/host      a PostgreSQL server for the whole line; empty: none
//   record/server/port      (5432)
//   record/server/database  ("ledconfig")
//   record/server/user      (empty: the PostgreSQL client's default, the OS user)
//   record/server/retrySeconds  how often runs waiting for the server are tried again (30)
//   cfx/broker              (read through ToolSettings) set: each run also goes into the
//                           cfx_outbox table, in the same transaction, for the MES publisher
// There is no password setting: the PostgreSQL client takes it from PGPASSFILE, ~/.pgpass or
// PGPASSWORD, so it is never kept in the clear by the tool nor traced.
#pragma once

#include <QString>

struct RecordSettings
{
    QString station;
    QString operatorName;
    QString file;
    QString serverHost;
    int serverPort = 5432;
    QString serverDatabase = QStringLiteral("ledconfig");
    QString serverUser;
    int retrySeconds = 30;
    // How long a write waits for another program's lock on the local file before it gives up
    // for now (the run stays queued).
    int lockWaitMs = 5000;
    // Each run stored in the file also waits in its cfx_outbox for the MES publisher (cfx/).
    bool mesOutbox = false;

    bool hasServer() const { return !serverHost.isEmpty(); }

    static RecordSettings load();
    static QString defaultFile();
    static QString hostName();
    static QString osUser();
    // The version of this program, which every run records.
    static QString appVersion();
};

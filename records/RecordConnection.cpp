/*
 * Sets up the record's named Qt SQL connections: a name per owner and kind, reuse of a name
 * already registered, the SQLite file with its lock wait, and the PostgreSQL server with a connect
 * timeout.
 */
#include "records/RecordConnection.h"

#include <QDir>
#include <QFileInfo>

QString RecordConnection::name(const char *kind, const void *owner)
{
    // The owner's address in hex keeps names apart between owners alive at once: kind "file" with
    // owner 0x1f gives "production-record-file-1f".
    return QStringLiteral("production-record-%1-%2").arg(QLatin1String(kind)).arg(quintptr(owner), 0, 16);
}

QSqlDatabase RecordConnection::named(const QString &driver, const QString &name)
{
    // An existing connection comes back without being opened, so opening it is left to the caller.
    return QSqlDatabase::contains(name) ? QSqlDatabase::database(name, false) : QSqlDatabase::addDatabase(driver, name);
}

void RecordConnection::setUpFile(QSqlDatabase &db, const RecordSettings &settings)
{
    // The folder is made first so that SQLite can create a file that is not there yet.
    QDir().mkpath(QFileInfo(settings.file).absolutePath());
    db.setDatabaseName(settings.file);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(settings.lockWaitMs));
}

void RecordConnection::setUpServer(QSqlDatabase &db, const RecordSettings &settings)
{
    db.setHostName(settings.serverHost);
    db.setPort(settings.serverPort);
    db.setDatabaseName(settings.serverDatabase);
    db.setUserName(settings.serverUser);
    // The server's notices (a table that is there already) are not news for anyone.
    db.setConnectOptions(QStringLiteral("connect_timeout=%1;application_name=ledconfig;"
                                        "options='-c client_min_messages=warning'")
                             .arg(serverConnectSeconds));
}

QString RecordConnection::serverName(const RecordSettings &settings)
{
    return QStringLiteral("%1:%2/%3").arg(settings.serverHost).arg(settings.serverPort).arg(settings.serverDatabase);
}

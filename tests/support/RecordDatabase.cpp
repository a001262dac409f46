/*
 * A test's own named connection to a record database, SQLite or PostgreSQL, kept open for the
 * object's life and closed and removed by its destructor. The query helpers all run on that
 * connection, record the driver's error text in error on failure and return a value that marks it:
 * false, an invalid QVariant, an empty list or -1. insertAsItsVersion reads the live runs table
 * first, so the same RunRecord can be stored into files of older schemas.
 */
#include "support/RecordDatabase.h"

#include "records/RecordSchema.h"
#include "records/RunColumns.h"
#include "records/RunRecord.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

QString RecordDatabase::nextName()
{
    // One counter for the whole test program, so each object gets its own connection name
    // ("test-record-1", "test-record-2", …) and two databases can be open at once.
    static int made = 0;
    return QStringLiteral("test-record-%1").arg(++made);
}

RecordDatabase::RecordDatabase(const QString &file, const QString &options) : name(nextName())
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(file);
    db.setConnectOptions(options);
    // A failed open still leaves the connection registered; isOpen() then says false and
    // errorText() gives the reason.
    if (!db.open())
        error = db.lastError().text();
}

RecordDatabase::RecordDatabase(const RecordSettings &server) : name(nextName())
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
    db.setHostName(server.serverHost);
    db.setPort(server.serverPort);
    db.setDatabaseName(server.serverDatabase);
    db.setUserName(server.serverUser);
    // Keeps the server from sending notices below warning level.
    db.setConnectOptions(QStringLiteral("options='-c client_min_messages=warning'"));
    if (!db.open())
        error = db.lastError().text();
}

RecordDatabase::~RecordDatabase()
{
    // false: look the connection up without opening it again; it must be closed before
    // removeDatabase drops the name.
    QSqlDatabase::database(name, false).close();
    QSqlDatabase::removeDatabase(name);
}

bool RecordDatabase::isOpen() const
{
    return QSqlDatabase::database(name, false).isOpen();
}

QSqlDatabase RecordDatabase::db() const
{
    return QSqlDatabase::database(name, false);
}

bool RecordDatabase::dropRecordTables()
{
    const QStringList tables = RecordSchema::tablesOf(RecordSchema::currentVersion) << QStringLiteral("schema_version");
    // One statement for all tables, e.g. "DROP TABLE IF EXISTS runs, …, schema_version"; IF EXISTS
    // lets it run on a server that has none of them.
    return exec(QStringLiteral("DROP TABLE IF EXISTS ") + tables.join(QStringLiteral(", ")));
}

bool RecordDatabase::exec(const QString &statement)
{
    QSqlQuery query(db());
    if (query.exec(statement))
        return true;
    error = query.lastError().text();
    return false;
}

QVariant RecordDatabase::value(const QString &statement)
{
    QSqlQuery query(db());
    // An empty result, with no row to read, also gives an invalid QVariant.
    if (query.exec(statement) && query.next())
        return query.value(0);
    error = query.lastError().text();
    return QVariant();
}

QStringList RecordDatabase::column(const QString &statement)
{
    QSqlQuery query(db());
    QStringList values;
    if (!query.exec(statement))
        error = query.lastError().text();
    // After a failed exec there is no row, so the list comes back empty.
    while (query.next())
        values << query.value(0).toString();
    return values;
}

int RecordDatabase::count(const QString &table)
{
    const QVariant counted = value(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table));
    // -1 marks a failed query, which a real count can never be.
    return counted.isValid() ? counted.toInt() : -1;
}

int RecordDatabase::version()
{
    const QVariant found = value(QStringLiteral("SELECT MAX(version) FROM schema_version"));
    return found.isValid() ? found.toInt() : -1;
}

bool RecordDatabase::insertAsItsVersion(const RunRecord &run)
{
    // The columns the connected file's runs table really has, so a file of an older version gets
    // only the columns it knows.
    const QSqlRecord table = db().record(QStringLiteral("runs"));
    QStringList names;
    QVariantList values;
    for (const RunColumn &column : RunColumns::stored()) {
        const QString name = QString::fromLatin1(column.name);
        if (table.indexOf(name) < 0)
            continue;
        const QVariant value = column.get(run);
        names << name;
        switch (column.kind) {
        case RunColumn::Kind::Number:
            // A negative number stands for an unknown one and is stored as NULL, e.g. a modelCode
            // of -1.
            values << (value.toLongLong() < 0 ? QVariant() : value);
            break;
        case RunColumn::Kind::Time:
            values << RunRecord::timeText(value.toDateTime());
            break;
        default:
            // A null string is stored as "" instead of NULL.
            values << (value.toString().isNull() ? QStringLiteral("") : value.toString());
            break;
        }
    }
    QSqlQuery query(db());
    QStringList marks;
    // One "?" for each name kept, so the values bind in the same order as the names.
    for (int i = 0; i < names.size(); ++i)
        marks << QStringLiteral("?");
    if (!query.prepare(QStringLiteral("INSERT INTO runs (%1) VALUES (%2)").arg(names.join(QStringLiteral(", ")),
                                                                               marks.join(QStringLiteral(", "))))) {
        error = query.lastError().text();
        return false;
    }
    for (const QVariant &value : values)
        query.addBindValue(value);
    if (!query.exec()) {
        error = query.lastError().text();
        return false;
    }
    return true;
}

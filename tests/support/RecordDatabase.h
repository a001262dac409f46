// A test's own connection to a production record database (an SQLite file or the test server),
// to look at it and change it behind the record's back. The connection goes with the object.
#pragma once

#include "records/RecordSettings.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

struct RunRecord;

class RecordDatabase
{
public:
    // The SQLite file, with the driver's connect options (for example "QSQLITE_BUSY_TIMEOUT=0").
    explicit RecordDatabase(const QString &file, const QString &options = QString());
    // The server the settings name.
    explicit RecordDatabase(const RecordSettings &server);
    ~RecordDatabase();
    RecordDatabase(const RecordDatabase &) = delete;
    RecordDatabase &operator=(const RecordDatabase &) = delete;

    bool isOpen() const;
    QSqlDatabase db() const;
    QString errorText() const { return error; }

    bool exec(const QString &statement);
    // Drops every table of the record, of this version and before: a server as new.
    bool dropRecordTables();
    // The first value of the first row; invalid on failure.
    QVariant value(const QString &statement);
    // The first value of every row.
    QStringList column(const QString &statement);
    int count(const QString &table);
    int version();
    // Stores a run as a tool of the file's version did: only the columns its runs table has
    // (with the record's own conventions: an unknown number NULL, a time as its stored text).
    bool insertAsItsVersion(const RunRecord &run);

private:
    static QString nextName();

    QString name;
    QString error;
};

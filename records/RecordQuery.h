// Look-ups in the runs table of one open connection (SQLite or PostgreSQL): the runs a filter
// takes, newest first, their summary, and the stations and models there are to choose from.
#pragma once

#include "records/RecordFilter.h"
#include "records/RunFields.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QVariant>

#include <functional>

class QSqlQuery;
struct sqlite3;

class RecordQuery
{
public:
    explicit RecordQuery(const QSqlDatabase &db);

    // The rows a page of a server's listing holds (see eachRun).
    static constexpr int serverPageRows = 5000;

    // Takes one run; false to stop reading.
    using RunSink = std::function<bool(const RunRecord &)>;

    // limit <= 0: every run the filter takes.
    bool runs(const RecordFilter &filter, int limit, QVector<RunRecord> *out);
    // The runs one by one as the database gives them, newest first, none held: what a long
    // listing or an export reads. True when every run was given or the sink stopped it.
    bool eachRun(const RecordFilter &filter, int limit, const RunSink &take);
    // Takes one run's values as a listing writes them; false to stop reading.
    using RowSink = std::function<bool(const RunFields &)>;
    // The runs as eachRun gives them, with only these columns (places in RunColumns::all())
    // filled in. A file's rows are read as the bytes SQLite holds, with no RunRecord or QVariant
    // made of them; a server's through eachRun.
    bool eachRow(const RecordFilter &filter, const QVector<int> &columns, const RowSink &take);
    bool summary(const RecordFilter &filter, RecordSummary *out);
    bool stations(QStringList *out);
    bool models(QList<QPair<int, QString>> *out);
    // All of the above into one look-up; false (and lookup->error) when any failed.
    bool lookUp(const RecordFilter &filter, int limit, RecordLookup *lookup);

    QSqlError lastError() const { return error; }
    // The connection, for look-ups of their own (LineFiguresQuery), and their error kept here.
    QSqlDatabase database() const { return db; }
    void setError(const QSqlError &failure) { error = failure; }

    // Where a count over a period is read: the hourly counts for the whole hours from
    // firstHour to endHour (an invalid end: no bound there), the runs themselves for each edge
    // filter (the parts of an hour at the period's ends).
    struct Span
    {
        bool hours = false;
        QDateTime firstHour;
        QDateTime endHour;
        QList<RecordFilter> edges;
    };
    static Span spanOf(const RecordFilter &filter);

    // A where clause with its values, every value bound.
    struct Where
    {
        QString clause;          // " WHERE ..." or empty
        QVariantList values;     // bound in order

        void add(const QString &condition, const QVariantList &bound = QVariantList());
    };
    // The conditions both the runs and the hourly counts can take: model, result, station,
    // action. unknownModel is the condition for runs of no known model in that table.
    static void addKinds(const RecordFilter &filter, const QString &unknownModel, Where *where);
    // How a prefix of a serial or work order is matched: SQLite compares text by its UTF-8
    // bytes, so a range of the index does; a PostgreSQL server may sort by a language's rules,
    // under which only LIKE is exact (and uses the index where the database sorts by bytes).
    enum class Engine { SQLite, PostgreSQL };
    static Engine engineOf(const QSqlDatabase &db);
    // All of the filter's conditions on the runs table.
    static Where whereOf(const RecordFilter &filter, Engine engine);
    // The text just above every text that starts with prefix, in the order of code points
    // (the order of their UTF-8 bytes); empty when there is none.
    static QString prefixEnd(const QString &prefix);

private:
    bool readRuns(const RecordFilter &filter, int limit, bool forwardOnly, const RunSink &take);
    bool addRunsSummary(const RecordFilter &filter, RecordSummary *out);
    bool addHoursSummary(const RecordFilter &filter, const Span &span, RecordSummary *out);
    static YieldGroup groupOf(const QSqlQuery &row);
    bool countRefusedScans(const RecordFilter &filter, RecordSummary *out);

    bool failed(const QSqlQuery &query);
    bool sqliteFailed(sqlite3 *handle);

    QSqlDatabase db;
    QSqlError error;
};

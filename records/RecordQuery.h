// Look-ups in the runs table of one open connection (SQLite or PostgreSQL): the runs a filter
// takes, newest first, their summary, and the stations and models there are to choose from.
#pragma once

#include "records/RecordFilter.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QVariant>

#include <functional>

class QSqlQuery;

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
    // All of the filter's conditions on the runs table.
    static Where whereOf(const RecordFilter &filter);

private:
    bool readRuns(const RecordFilter &filter, int limit, bool forwardOnly, const RunSink &take);
    bool addRunsSummary(const RecordFilter &filter, RecordSummary *out);
    bool addHoursSummary(const RecordFilter &filter, const Span &span, RecordSummary *out);
    static YieldGroup groupOf(const QSqlQuery &row);
    bool countRefusedScans(const RecordFilter &filter, RecordSummary *out);

    bool failed(const QSqlQuery &query);

    QSqlDatabase db;
    QSqlError error;
};

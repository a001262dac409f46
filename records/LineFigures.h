// The line's figures, per station and model, from the production record: the yield by unit
// (see Yield), program runs per hour, failures by reason and retries. Read-only look-ups in one
// open connection (SQLite or PostgreSQL); the dashboard of ledconfig-cli serve and the
// Production Log window both show them, and both take every condition of the filter they are
// shown under.
#pragma once

#include "records/RecordFilter.h"
#include "records/Yield.h"

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QStringList>
#include <QVector>

// The program runs that ended in one hour (UTC).
struct HourFigures
{
    QDateTime hour;
    int runs = 0;         // program runs that wrote to a driver
    int runsPassed = 0;   // of them, those that passed
};

// Failed program runs of one reason: the run's reason, or its result where it gives none.
struct FailureReason
{
    QString reason;
    int runs = 0;
};

struct LineFigures
{
    int runs = 0;                        // every run the filter takes, of any action
    Yield total;                         // the whole line (or what the filter chose)
    int retried = 0;                     // program runs that needed more than one attempt
    QVector<YieldGroup> groups;          // per station, then model code
    QVector<HourFigures> hours;          // every hour from the first to the last with runs, oldest first
    QVector<FailureReason> failures;     // most runs first

    // The average program runs an hour over the hours listed; 0 without any.
    double runsPerHour() const;
};

// The figures with what there is to choose from, and where they were read.
struct FiguresLookup
{
    LineFigures figures;
    QStringList stations;
    QList<QPair<int, QString>> models;
    QString source;
    QString notice;
    QString error;   // empty when the look-up worked
};

class LineFiguresQuery
{
public:
    explicit LineFiguresQuery(const QSqlDatabase &db);

    // Takes every condition of the filter.
    bool figures(const RecordFilter &filter, LineFigures *out);
    QSqlError lastError() const { return error; }

private:
    struct HourRow
    {
        QString hour;
        YieldGroup group;
        int runs = 0;
    };
    bool readHourRows(const QString &statement, const QVariantList &values, QVector<HourRow> *rows);
    bool readRunHours(const RecordFilter &filter, QVector<HourRow> *rows);
    bool readTableHours(const RecordFilter &filter, QVector<HourRow> *rows);
    bool readFailures(const RecordFilter &filter, LineFigures *out);
    static void addRows(const QVector<HourRow> &rows, LineFigures *out);

    QSqlDatabase db;
    QSqlError error;
};

Q_DECLARE_METATYPE(FiguresLookup)

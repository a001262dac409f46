// The line's figures over a period, per station and model, from the production record: yield,
// program runs per hour, failures by reason and retries. Read-only look-ups in one open
// connection (SQLite or PostgreSQL); the dashboard of ledconfig-cli serve and the Production Log
// window both show them.
//
// What is counted (program runs only; reads and resets are no units):
//   programmed   program runs that wrote to a driver (attempts > 0)
//   ok           of them, those that passed
//   firstPass    of them, those that passed at their first attempt
//   retried      of them, those that needed more than one attempt
//   units        the units programmed: the runs of one unit serial (at one station, of one model;
//                in the whole line's count, anywhere) are one unit, a run without a serial is one
//   unitsPassed  the units with at least one run that passed
// First-pass yield is firstPass / programmed, final yield unitsPassed / units. Without serials
// every run is its own unit, and both are the yield `ledconfig-cli log` shows.
#pragma once

#include "records/RecordFilter.h"

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QStringList>
#include <QVector>

struct FigureCount
{
    int programmed = 0;
    int ok = 0;
    int firstPass = 0;
    int retried = 0;
    int units = 0;
    int unitsPassed = 0;

    // As percentages; -1 when nothing was programmed.
    double firstPassYieldPercent() const { return programmed > 0 ? 100.0 * firstPass / programmed : -1.0; }
    double finalYieldPercent() const { return units > 0 ? 100.0 * unitsPassed / units : -1.0; }
    FigureCount &operator+=(const FigureCount &other);
    // "units 7, passed 4, final yield by unit 57.1 %", as `ledconfig-cli log` and the window say it.
    QString unitsLine() const;
    // "57.1 %", or "-" for a negative (no figure): as the yields of RecordSummary read.
    static QString percentText(double percent);
};

struct FigureGroup
{
    QString station;
    int modelCode = -1;   // -1: unknown
    QString modelName;
    FigureCount count;
};

// The program runs that ended in one hour (UTC).
struct HourFigures
{
    QDateTime hour;
    int programmed = 0;
    int ok = 0;
    int firstPass = 0;
};

// Failed program runs of one reason: the run's reason, or its result where it gives none.
struct FailureReason
{
    QString reason;
    int runs = 0;
};

struct LineFigures
{
    int runs = 0;                        // every run the period takes, of any action
    FigureCount total;                   // the whole line (or the station and model chosen)
    QVector<FigureGroup> groups;         // per station, then model code
    QVector<HourFigures> hours;          // every hour from the first to the last with runs, oldest first
    QVector<FailureReason> failures;     // most runs first

    // The average program runs an hour over the hours listed; 0 without any.
    double programmedPerHour() const;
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

    // Takes the filter's period (from, to), station and model; its other conditions do not apply.
    bool figures(const RecordFilter &filter, LineFigures *out);
    QSqlError lastError() const { return error; }

private:
    struct HourRow
    {
        QString hour;
        FigureGroup group;
        int runs = 0;
    };
    bool readHourRows(const QString &statement, const QVariantList &values, QVector<HourRow> *rows);
    bool readRunHours(const RecordFilter &filter, QVector<HourRow> *rows);
    bool readTableHours(const RecordFilter &filter, QVector<HourRow> *rows);
    bool countUnits(const RecordFilter &filter, LineFigures *out);
    bool readFailures(const RecordFilter &filter, LineFigures *out);
    static void addRows(const QVector<HourRow> &rows, LineFigures *out);

    QSqlDatabase db;
    QSqlError error;
};

Q_DECLARE_METATYPE(FiguresLookup)

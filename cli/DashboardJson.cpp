/*
 * Builds the dashboard's JSON answers from a FiguresLookup. Each answer gathers its figures into a
 * QJsonObject, and compact then adds the lookup's source and any notice and writes the object as
 * one-line JSON. yield supplies the shared counts and percentages, and summary reuses it for the
 * total and for each group. error skips compact, so an error answer carries no source or notice.
 */
#include "cli/DashboardJson.h"

#include "records/RunRecord.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {
// A negative percent becomes JSON null; any other value, zero included, goes out as a number.
QJsonValue percentValue(double percent)
{
    return percent < 0 ? QJsonValue() : QJsonValue(percent);
}

// An invalid time, such as a filter bound left unset, becomes null instead of text.
QJsonValue timeValue(const QDateTime &time)
{
    return time.isValid() ? QJsonValue(RunRecord::timeText(time)) : QJsonValue();
}

// The object is taken by value, so the keys added here never reach the caller's copy. source is
// written whether or not it is empty, and notice only when the lookup has one.
QByteArray compact(QJsonObject object, const FiguresLookup &lookup)
{
    object.insert(QStringLiteral("source"), lookup.source);
    if (!lookup.notice.isEmpty())
        object.insert(QStringLiteral("notice"), lookup.notice);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}
}


// Each numeric yield and its text form come from the same percent call, so the two keys always
// describe one value.
QJsonObject DashboardJson::yield(const Yield &yield, int retried)
{
    return QJsonObject{{QStringLiteral("units"), yield.units},
                       {QStringLiteral("passed"), yield.passed},
                       {QStringLiteral("notPassed"), yield.notPassed()},
                       {QStringLiteral("firstPass"), yield.firstPass},
                       {QStringLiteral("runs"), yield.runs},
                       {QStringLiteral("runsPassed"), yield.runsPassed},
                       {QStringLiteral("retried"), retried},
                       {QStringLiteral("firstPassYield"), percentValue(yield.firstPassYieldPercent())},
                       {QStringLiteral("finalYield"), percentValue(yield.finalYieldPercent())},
                       {QStringLiteral("firstPassYieldText"), Yield::percentText(yield.firstPassYieldPercent())},
                       {QStringLiteral("finalYieldText"), Yield::percentText(yield.finalYieldPercent())}};
}

QByteArray DashboardJson::summary(const FiguresLookup &lookup, const RecordFilter &filter)
{
    const LineFigures &figures = lookup.figures;
    QJsonArray groups;
    for (const YieldGroup &group : figures.groups) {
        QJsonObject object = yield(group.yield, group.retried);
        object.insert(QStringLiteral("station"), group.station);
        // A negative model code in a group goes out as null, not as a number.
        object.insert(QStringLiteral("modelCode"), group.modelCode < 0 ? QJsonValue() : QJsonValue(group.modelCode));
        object.insert(QStringLiteral("modelName"), group.modelName);
        groups.append(object);
    }
    QJsonObject object = yield(figures.total, figures.retried);
    object.insert(QStringLiteral("since"), timeValue(filter.from));
    object.insert(QStringLiteral("until"), timeValue(filter.to));
    // Filter fields left at their any-value go out as null, so the page can tell an unfiltered
    // answer: an empty station, or a model equal to RecordFilter::anyModel.
    object.insert(QStringLiteral("station"), filter.station.isEmpty() ? QJsonValue() : QJsonValue(filter.station));
    object.insert(QStringLiteral("model"),
                  filter.modelCode == RecordFilter::anyModel ? QJsonValue() : QJsonValue(filter.modelCode));
    // allRuns is read from figures.runs, apart from the runs key that the total yield writes.
    object.insert(QStringLiteral("allRuns"), figures.runs);
    object.insert(QStringLiteral("runsPerHour"), figures.runsPerHour());
    object.insert(QStringLiteral("groups"), groups);
    return compact(object, lookup);
}

QByteArray DashboardJson::hours(const FiguresLookup &lookup)
{
    QJsonArray hours;
    for (const HourFigures &hour : lookup.figures.hours)
        hours.append(QJsonObject{{QStringLiteral("hour"), RunRecord::timeText(hour.hour)},
                                 {QStringLiteral("runs"), hour.runs},
                                 {QStringLiteral("runsPassed"), hour.runsPassed}});
    return compact({{QStringLiteral("hours"), hours}, {QStringLiteral("runsPerHour"), lookup.figures.runsPerHour()}},
                   lookup);
}

QByteArray DashboardJson::failures(const FiguresLookup &lookup)
{
    QJsonArray failures;
    int failed = 0;
    for (const FailureReason &failure : lookup.figures.failures) {
        failures.append(QJsonObject{{QStringLiteral("reason"), failure.reason}, {QStringLiteral("runs"), failure.runs}});
        // failed is the sum of runs over every reason. For example, reasons with 3 and 2 runs give
        // failed 5.
        failed += failure.runs;
    }
    return compact({{QStringLiteral("failures"), failures}, {QStringLiteral("failed"), failed}}, lookup);
}

QByteArray DashboardJson::stations(const FiguresLookup &lookup)
{
    return compact({{QStringLiteral("stations"), QJsonArray::fromStringList(lookup.stations)}}, lookup);
}

QByteArray DashboardJson::models(const FiguresLookup &lookup)
{
    QJsonArray models;
    for (const auto &model : lookup.models)
        models.append(QJsonObject{{QStringLiteral("code"), model.first}, {QStringLiteral("name"), model.second}});
    return compact({{QStringLiteral("models"), models}}, lookup);
}

QByteArray DashboardJson::error(const QString &message)
{
    return QJsonDocument(QJsonObject{{QStringLiteral("error"), message}}).toJson(QJsonDocument::Compact);
}

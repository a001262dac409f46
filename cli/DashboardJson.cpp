#include "cli/DashboardJson.h"

#include "records/RunRecord.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {
QJsonValue percentValue(double percent)
{
    return percent < 0 ? QJsonValue() : QJsonValue(percent);
}

QJsonValue timeValue(const QDateTime &time)
{
    return time.isValid() ? QJsonValue(RunRecord::timeText(time)) : QJsonValue();
}

QByteArray compact(QJsonObject object, const FiguresLookup &lookup)
{
    object.insert(QStringLiteral("source"), lookup.source);
    if (!lookup.notice.isEmpty())
        object.insert(QStringLiteral("notice"), lookup.notice);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}
}


QJsonObject DashboardJson::count(const FigureCount &count)
{
    return QJsonObject{{QStringLiteral("programmed"), count.programmed},
                       {QStringLiteral("ok"), count.ok},
                       {QStringLiteral("failed"), count.programmed - count.ok},
                       {QStringLiteral("firstPass"), count.firstPass},
                       {QStringLiteral("retried"), count.retried},
                       {QStringLiteral("units"), count.units},
                       {QStringLiteral("unitsPassed"), count.unitsPassed},
                       {QStringLiteral("firstPassYield"), percentValue(count.firstPassYieldPercent())},
                       {QStringLiteral("finalYield"), percentValue(count.finalYieldPercent())},
                       {QStringLiteral("firstPassYieldText"), FigureCount::percentText(count.firstPassYieldPercent())},
                       {QStringLiteral("finalYieldText"), FigureCount::percentText(count.finalYieldPercent())}};
}

QByteArray DashboardJson::summary(const FiguresLookup &lookup, const RecordFilter &filter)
{
    const LineFigures &figures = lookup.figures;
    QJsonArray groups;
    for (const FigureGroup &group : figures.groups) {
        QJsonObject object = count(group.count);
        object.insert(QStringLiteral("station"), group.station);
        object.insert(QStringLiteral("modelCode"), group.modelCode < 0 ? QJsonValue() : QJsonValue(group.modelCode));
        object.insert(QStringLiteral("modelName"), group.modelName);
        groups.append(object);
    }
    QJsonObject object = count(figures.total);
    object.insert(QStringLiteral("since"), timeValue(filter.from));
    object.insert(QStringLiteral("until"), timeValue(filter.to));
    object.insert(QStringLiteral("station"), filter.station.isEmpty() ? QJsonValue() : QJsonValue(filter.station));
    object.insert(QStringLiteral("model"),
                  filter.modelCode == RecordFilter::anyModel ? QJsonValue() : QJsonValue(filter.modelCode));
    object.insert(QStringLiteral("runs"), figures.runs);
    object.insert(QStringLiteral("programmedPerHour"), figures.programmedPerHour());
    object.insert(QStringLiteral("groups"), groups);
    return compact(object, lookup);
}

QByteArray DashboardJson::hours(const FiguresLookup &lookup)
{
    QJsonArray hours;
    for (const HourFigures &hour : lookup.figures.hours)
        hours.append(QJsonObject{{QStringLiteral("hour"), RunRecord::timeText(hour.hour)},
                                 {QStringLiteral("programmed"), hour.programmed},
                                 {QStringLiteral("ok"), hour.ok},
                                 {QStringLiteral("firstPass"), hour.firstPass}});
    return compact({{QStringLiteral("hours"), hours},
                    {QStringLiteral("programmedPerHour"), lookup.figures.programmedPerHour()}},
                   lookup);
}

QByteArray DashboardJson::failures(const FiguresLookup &lookup)
{
    QJsonArray failures;
    int failed = 0;
    for (const FailureReason &failure : lookup.figures.failures) {
        failures.append(QJsonObject{{QStringLiteral("reason"), failure.reason}, {QStringLiteral("runs"), failure.runs}});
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

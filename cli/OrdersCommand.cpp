// ledconfig-cli orders: the work orders the factory's MES scheduled for this station, as the
// station's record holds them, each with the recipe its part number names in the recipe folder.
#include "cli/CliCommon.h"
#include "cli/CliLink.h"
#include "cli/Commands.h"
#include "records/ProductionRecord.h"
#include "station/StationSettings.h"
#include "station/WorkOrder.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace CliCommon;

namespace {
struct Recipe
{
    QString path;      // empty when there is none
    QString problem;   // why there is none
};

Recipe recipeOf(const QString &folder, const ScheduledOrder &order)
{
    Recipe recipe;
    // recipeOfPart fills either the path or the problem; each order is looked up anew, even when
    // part numbers repeat.
    WorkOrder::recipeOfPart(folder, order.partNumber, &recipe.path, &recipe.problem);
    return recipe;
}

QJsonValue textOrNull(const QString &text)
{
    // Empty text becomes JSON null, so an order without a batch gives "batch": null rather than
    // "".
    return text.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(text);
}

QJsonObject orderJson(const ScheduledOrder &order, const Recipe &recipe)
{
    return QJsonObject{{QStringLiteral("workOrder"), order.workOrder},
                       {QStringLiteral("batch"), textOrNull(order.batch)},
                       {QStringLiteral("partNumber"), order.partNumber},
                       {QStringLiteral("quantity"), order.quantity},
                       {QStringLiteral("startTime"), order.startTime},
                       {QStringLiteral("endTime"), order.endTime},
                       {QStringLiteral("scheduledBy"), order.scheduledBy},
                       {QStringLiteral("received"), order.received},
                       {QStringLiteral("recipe"), textOrNull(recipe.path)},
                       {QStringLiteral("recipeProblem"), textOrNull(recipe.problem)}};
}

QString orderLine(const ScheduledOrder &order, const Recipe &recipe)
{
    // With batch B2, order WO1 reads "WO1 (batch B2)"; without a batch it reads "WO1".
    const QString number = order.batch.isEmpty() ? order.workOrder
                                                 : QStringLiteral("%1 (batch %2)").arg(order.workOrder, order.batch);
    // Order WO1, part P, 5 units, start S, end E and recipe /r/P gives "WO1  part P  5 units  S to
    // E  recipe /r/P"; without a recipe, the problem takes the place of the last field.
    return QStringLiteral("%1  part %2  %3 units  %4 to %5  %6\n")
        .arg(oneLine(number), oneLine(order.partNumber))
        .arg(order.quantity)
        .arg(oneLine(order.startTime), oneLine(order.endTime),
             recipe.path.isEmpty() ? oneLine(recipe.problem) : QStringLiteral("recipe %1").arg(recipe.path));
}
}

int Commands::orders(const QCommandLineParser &options)
{
    ProductionRecord record;
    // A record that cannot be read ends the command before the settings are loaded and before
    // anything goes to standard output.
    const ScheduledOrdersLookup lookup = record.scheduledOrders(kRecordLimitMs);
    if (!lookup.error.isEmpty()) {
        err(QStringLiteral("Cannot read the production record: %1").arg(lookup.error));
        return CliLink::RecordUnreadable;
    }
    const QString folder = StationSettings::load().recipeFolder;
    // The JSON is one compact line on standard output, with an empty orders array when none are
    // scheduled and a null recipeFolder when the settings give none.
    if (options.isSet(QStringLiteral("json"))) {
        QJsonArray list;
        for (const ScheduledOrder &order : lookup.orders)
            list.append(orderJson(order, recipeOf(folder, order)));
        out(QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("orders"), list},
                                                        {QStringLiteral("recipeFolder"), textOrNull(folder)}})
                                  .toJson(QJsonDocument::Compact))
            + QLatin1Char('\n'));
        return CliLink::Success;
    }
    if (lookup.orders.isEmpty())
        err(QStringLiteral("No work orders are scheduled for this station"));
    for (const ScheduledOrder &order : lookup.orders)
        out(orderLine(order, recipeOf(folder, order)));
    return CliLink::Success;
}

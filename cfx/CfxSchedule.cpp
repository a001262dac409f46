/*
 * Turns one MES message body into a CfxScheduleMessage. read inflates gzip when the caller or the
 * leading bytes say so, caps the size, parses the JSON envelope and copies MessageName, Source and
 * Target. Only the two scheduling names addressed to the given handle go on to readScheduled or
 * readUnscheduled. Those walk their list entry by entry through readIdentifier, readTime and
 * readMaterials. Every helper reports its first failure through *problem via wrong and stops
 * there, so one bad order makes read give false for the whole message.
 */
#include "cfx/CfxSchedule.h"

#include "cfx/CfxGzip.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace {
// What the station stores and shows of an outside text: one line of limited length.
bool isPlainText(const QString &text, int longest)
{
    // Empty text fails too, so every field checked with this is required to hold at least one
    // character; size counts UTF-16 units, so a limit of 40 means 40 code units.
    if (text.isEmpty() || text.size() > longest)
        return false;
    // Tabs, newlines and other control characters, and the Unicode line and paragraph separators,
    // would break the one-line display; any one of them fails the whole text.
    for (const QChar c : text)
        if (c.category() == QChar::Other_Control || c.category() == QChar::Separator_Line
            || c.category() == QChar::Separator_Paragraph)
            return false;
    return true;
}

// Sets *problem and gives false, so that each check is one line.
bool wrong(QString *problem, const QString &text)
{
    *problem = text;
    return false;
}

bool readIdentifier(const QJsonObject &holder, int index, ScheduledOrder *order, QString *problem)
{
    // A missing or non-object WorkOrderIdentifier becomes an empty object, so the failure surfaces
    // at the number check below with its message.
    const QJsonObject identifier = holder.value(QLatin1String("WorkOrderIdentifier")).toObject();
    // The structure's member is WorkOrderNumber; some of the standard's own examples write WorkOrderId.
    QJsonValue number = identifier.value(QLatin1String("WorkOrderNumber"));
    // WorkOrderId is consulted only when WorkOrderNumber is absent or not a string; if both are
    // missing, toString gives empty text and isPlainText rejects it.
    if (!number.isString())
        number = identifier.value(QLatin1String("WorkOrderId"));
    if (!isPlainText(number.toString(), 40))
        return wrong(problem, QStringLiteral("work order %1 has no WorkOrderIdentifier.WorkOrderNumber of 1 to 40 "
                                             "characters on one line").arg(index + 1));
    const QJsonValue batch = identifier.value(QLatin1String("Batch"));
    // Batch is optional: absent, null or an empty string pass; any other string must be one-line
    // text of up to 40 characters, and a number or object fails.
    if (!batch.isNull() && !batch.isUndefined() && !(batch.isString() && (batch.toString().isEmpty() || isPlainText(batch.toString(), 40))))
        return wrong(problem, QStringLiteral("work order %1 has a Batch that is no text of up to 40 characters").arg(index + 1));
    order->workOrder = number.toString();
    // An absent or null Batch converts to an empty string here.
    order->batch = batch.toString();
    return true;
}

bool readTime(const QJsonObject &scheduled, const char *key, int index, QString *time, QString *problem)
{
    // A missing or non-string time converts to empty and so fails; the text is kept as written,
    // never parsed as a date.
    const QString text = scheduled.value(QLatin1String(key)).toString();
    if (!isPlainText(text, 40))
        return wrong(problem, QStringLiteral("work order %1 has no %2").arg(index + 1).arg(QLatin1String(key)));
    *time = text;
    return true;
}

// The part number is the first reserved package's; the quantity all packages of it together.
bool readMaterials(const QJsonObject &scheduled, int index, ScheduledOrder *order, QString *problem)
{
    // A missing ReservedMaterials yields an empty array, which leaves part empty and fails the
    // check below.
    const QJsonArray materials = scheduled.value(QLatin1String("ReservedMaterials")).toArray();
    const QString part = materials.isEmpty()
                             ? QString()
                             : materials.at(0).toObject().value(QLatin1String("InternalPartNumber")).toString();
    if (!isPlainText(part, 64))
        return wrong(problem, QStringLiteral("work order %1 reserves no material with an InternalPartNumber").arg(index + 1));
    // Example: packages A with 3, B with 5 and A with 2 give part A and quantity 5; B is skipped
    // and its Quantity never checked.
    double quantity = 0;
    for (const QJsonValue &material : materials) {
        const QJsonObject package = material.toObject();
        if (package.value(QLatin1String("InternalPartNumber")).toString() != part)
            continue;
        // Each package of the part must carry a JSON number; a string such as "3" is refused
        // rather than converted.
        if (!package.value(QLatin1String("Quantity")).isDouble())
            return wrong(problem, QStringLiteral("work order %1 reserves %2 without a Quantity").arg(index + 1).arg(part));
        quantity += package.value(QLatin1String("Quantity")).toDouble();
    }
    // The negated range test also refuses NaN; floor must equal the value, so 2.5 fails while 3.0
    // passes, and the upper bound keeps the int conversion below in range.
    if (!(quantity >= 1 && quantity <= CfxSchedule::largestQuantity) || std::floor(quantity) != quantity)
        return wrong(problem, QStringLiteral("work order %1 reserves %2 units of %3, not a whole number from 1 to %4")
                                  .arg(index + 1)
                                  .arg(quantity)
                                  .arg(part)
                                  .arg(CfxSchedule::largestQuantity));
    order->partNumber = part;
    order->quantity = int(quantity);
    return true;
}

bool readScheduled(const QJsonObject &body, QVector<ScheduledOrder> *orders, QString *problem)
{
    const QJsonValue list = body.value(QLatin1String("ScheduledWorkOrders"));
    if (!list.isArray())
        return wrong(problem, QStringLiteral("its MessageBody has no ScheduledWorkOrders list"));
    const QJsonArray scheduled = list.toArray();
    // The first failing entry returns false for the whole message; index + 1 in the texts is the
    // entry's 1-based position. An empty list succeeds with no orders.
    for (int i = 0; i < scheduled.size(); ++i) {
        const QJsonObject entry = scheduled.at(i).toObject();
        ScheduledOrder order;
        // The chain stops at the first failing reader, so problem holds exactly one reason.
        if (!readIdentifier(entry, i, &order, problem) || !readTime(entry, "StartTime", i, &order.startTime, problem)
            || !readTime(entry, "EndTime", i, &order.endTime, problem) || !readMaterials(entry, i, &order, problem))
            return false;
        orders->append(order);
    }
    return true;
}

// Unscheduling needs only each identifier, so times and materials are neither read nor required
// here.
bool readUnscheduled(const QJsonObject &body, QVector<ScheduledOrder> *orders, QString *problem)
{
    const QJsonValue list = body.value(QLatin1String("ScheduledWorkOrderIdentifiers"));
    if (!list.isArray())
        return wrong(problem, QStringLiteral("its MessageBody has no ScheduledWorkOrderIdentifiers list"));
    const QJsonArray identifiers = list.toArray();
    for (int i = 0; i < identifiers.size(); ++i) {
        ScheduledOrder order;
        if (!readIdentifier(identifiers.at(i).toObject(), i, &order, problem))
            return false;
        orders->append(order);
    }
    return true;
}
}

const char *CfxSchedule::scheduledName()
{
    return "CFX.InformationSystem.ProductionScheduling.WorkOrdersScheduled";
}

const char *CfxSchedule::unscheduledName()
{
    return "CFX.InformationSystem.ProductionScheduling.WorkOrdersUnscheduled";
}

bool CfxSchedule::read(const QByteArray &body, bool gzipped, const QString &handle, CfxScheduleMessage *message,
                       QString *problem)
{
    QByteArray json = body;
    // Either the caller's flag or the body's leading bytes start inflation, so a gzip body sent
    // without its content encoding is still read.
    if (gzipped || CfxGzip::looksCompressed(body)) {
        // The limit handed to decompress bounds the unpacked size, so an oversized archive is
        // stopped while unpacking.
        switch (CfxGzip::decompress(body, &json, largestBytes)) {
        case CfxGzip::Outcome::Unpacked:
            break;
        case CfxGzip::Outcome::TooLarge:
            return wrong(problem, QStringLiteral("its gzip body unpacks to more than %1 bytes").arg(largestBytes));
        case CfxGzip::Outcome::Damaged:
            return wrong(problem, QStringLiteral("its gzip body is damaged or cut short"));
        }
    }
    // Applies to plain bodies as well as to unpacked ones.
    if (json.size() > largestBytes)
        return wrong(problem, QStringLiteral("its body is larger than %1 bytes").arg(largestBytes));
    QJsonParseError parse {};
    const QJsonDocument document = QJsonDocument::fromJson(json, &parse);
    // Valid JSON that is an array or a scalar is refused as well as text that does not parse.
    if (parse.error != QJsonParseError::NoError || !document.isObject())
        return wrong(problem, QStringLiteral("its body is no JSON object (%1)").arg(parse.errorString()));
    const QJsonObject envelope = document.object();
    const QJsonValue name = envelope.value(QLatin1String("MessageName"));
    if (!name.isString())
        return wrong(problem, QStringLiteral("it has no MessageName"));
    *message = CfxScheduleMessage();
    message->name = name.toString();
    message->source = envelope.value(QLatin1String("Source")).toString();
    message->target = envelope.value(QLatin1String("Target")).toString();
    const bool scheduled = message->name == QLatin1String(scheduledName());
    // Other names, and messages whose Target is not the handle, give true with kind
    // NotForThisStation so the caller can skip them rather than reject them; a null Target reads
    // as empty.
    if ((!scheduled && message->name != QLatin1String(unscheduledName())) || message->target != handle)
        return true;
    const QJsonValue messageBody = envelope.value(QLatin1String("MessageBody"));
    if (!messageBody.isObject())
        return wrong(problem, QStringLiteral("it has no MessageBody"));
    // kind is set before the list is read, so on a false result it still names the message type
    // while orders may hold the entries read before the failure.
    message->kind = scheduled ? CfxScheduleMessage::Kind::Scheduled : CfxScheduleMessage::Kind::Unscheduled;
    return scheduled ? readScheduled(messageBody.toObject(), &message->orders, problem)
                     : readUnscheduled(messageBody.toObject(), &message->orders, problem);
}

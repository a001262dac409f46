/*
 * Checks a CFX envelope against hand-written field tables: structures maps each message or
 * structure name to its fields and their kinds, and enumerations lists the values each enumeration
 * takes. differences checks the envelope, then its body under the MessageName. compareObject and
 * compareValue call each other to walk nested objects and lists, each appending one line per
 * mismatch that names a dotted path such as envelope.TimeStamp or Units[0].X. Nothing stops at the
 * first problem, so one call reports every difference it finds.
 */
#include "CfxDefinitions.h"

#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QRegularExpression>
#include <QSet>
#include <QUuid>

namespace {
// How a field's value is judged; Any accepts every value, so for such a field only its presence is
// checked.
enum class Kind { Text, TextOrNull, Number, Bool, Uuid, Time, TimeOrNull, TimeSpan, Enum, Object, ObjectOrNull, List, Any };

struct Field
{
    const char *name;
    Kind kind;
    // Null where a field needs no further definition; for a List, "Any" leaves the items unchecked
    // and "Measurement" takes each item's structure from its own $type.
    const char *type = nullptr;   // the structure of an Object or a List's items, or the enumeration
};

using Definition = QList<Field>;

const QHash<QString, Definition> &structures()
{
    // Built once on first use and shared by every check; an Object field with no type, such as the
    // envelope's MessageBody or a Stage, is only checked for being an object.
    static const QHash<QString, Definition> all{
        {"Envelope",
         {{"MessageName", Kind::Text}, {"Version", Kind::Text}, {"TimeStamp", Kind::Time}, {"UniqueID", Kind::Uuid},
          {"Source", Kind::Text}, {"Target", Kind::TextOrNull}, {"RequestID", Kind::Any}, {"MessageBody", Kind::Object}}},
        {"CFX.Production.WorkStarted",
         {{"PrimaryIdentifier", Kind::Text}, {"HermesIdentifier", Kind::TextOrNull}, {"TransactionID", Kind::Uuid},
          {"Lane", Kind::Any}, {"Stage", Kind::ObjectOrNull}, {"UnitCount", Kind::Number},
          {"Units", Kind::List, "UnitPosition"}}},
        {"CFX.Production.WorkCompleted",
         {{"PrimaryIdentifier", Kind::Text}, {"HermesIdentifier", Kind::TextOrNull}, {"TransactionID", Kind::Uuid},
          {"Result", Kind::Enum, "WorkResult"}, {"UnitCount", Kind::Number}, {"Units", Kind::List, "UnitPosition"},
          {"PerformanceImpacts", Kind::List, "Any"}}},
        {"CFX.Production.Assembly.UnitsPersonalized",
         {{"TransactionId", Kind::Uuid}, {"PersonalizedUnits", Kind::List, "PersonalizedUnit"}}},
        {"CFX.Production.TestAndInspection.UnitsTested",
         {{"TransactionId", Kind::Uuid}, {"TestMethod", Kind::Enum, "TestMethod"}, {"Tester", Kind::Object, "Operator"},
          {"SamplingInformation", Kind::Object, "SamplingInformation"}, {"TestedUnits", Kind::List, "TestedUnit"}}},
        {"CFX.ResourcePerformance.StationStateChanged",
         {{"OldState", Kind::Enum, "ResourceState"}, {"OldStateDuration", Kind::TimeSpan},
          {"NewState", Kind::Enum, "ResourceState"}, {"RelatedFault", Kind::ObjectOrNull, "Fault"}}},
        {"CFX.ResourcePerformance.FaultOccurred", {{"Fault", Kind::Object, "Fault"}}},
        {"CFX.ResourcePerformance.FaultCleared", {{"FaultOccurrenceId", Kind::Uuid}}},
        {"CFX.Heartbeat",
         {{"CFXHandle", Kind::Text}, {"HeartbeatFrequency", Kind::TimeSpan}, {"ActiveFaults", Kind::Any},
          {"ActiveRecipes", Kind::Any}}},
        {"UnitPosition",
         {{"UnitIdentifier", Kind::Text}, {"PositionNumber", Kind::Number}, {"PositionName", Kind::TextOrNull},
          {"X", Kind::Number}, {"Y", Kind::Number}, {"Rotation", Kind::Number}, {"FlipX", Kind::Bool},
          {"FlipY", Kind::Bool}}},
        {"PersonalizedUnit",
         {{"UnitIdentifier", Kind::Text}, {"UnitPositionNumber", Kind::Number},
          {"Characteristics", Kind::List, "Characteristic"}}},
        {"Characteristic", {{"Name", Kind::Text}, {"Value", Kind::Text}}},
        {"Operator",
         {{"OperatorIdentifier", Kind::TextOrNull}, {"ActorType", Kind::Enum, "ActorType"},
          {"LastName", Kind::TextOrNull}, {"FirstName", Kind::TextOrNull}, {"LoginName", Kind::TextOrNull}}},
        {"SamplingInformation",
         {{"SamplingMethod", Kind::Enum, "SamplingMethod"}, {"LotSize", Kind::Any}, {"SampleSize", Kind::Any}}},
        {"TestedUnit",
         {{"UnitIdentifier", Kind::Text}, {"UnitPositionNumber", Kind::Number},
          {"OverallResult", Kind::Enum, "TestResult"}, {"Tests", Kind::List, "Test"}}},
        {"Test",
         {{"UniqueIdentifier", Kind::Uuid}, {"TestName", Kind::Text}, {"TestStartTime", Kind::TimeOrNull},
          {"TestEndTime", Kind::TimeOrNull}, {"TestConditions", Kind::List, "Any"}, {"TestProcedure", Kind::TextOrNull},
          {"Comments", Kind::TextOrNull}, {"Result", Kind::Enum, "TestResult"}, {"Error", Kind::TextOrNull},
          {"SymptomsFound", Kind::List, "Any"}, {"DefectsFound", Kind::List, "Any"},
          {"Measurements", Kind::List, "Measurement"}}},
        // A measurement is polymorphic: its "$type" names which; the station sends text measurements.
        {"CFX.Structures.TextMeasurement",
         {{"UniqueIdentifier", Kind::Uuid}, {"MeasurementName", Kind::Text}, {"TimeRecorded", Kind::TimeOrNull},
          {"Sequence", Kind::Number}, {"Result", Kind::Enum, "TestResult"}, {"Value", Kind::Text},
          {"ExpectedValue", Kind::TextOrNull}}},
        {"Fault",
         {{"Cause", Kind::Enum, "FaultCause"}, {"Severity", Kind::Enum, "FaultSeverity"}, {"FaultCode", Kind::Text},
          {"FaultOccurrenceId", Kind::Uuid}, {"Lane", Kind::Any}, {"Stage", Kind::ObjectOrNull},
          {"Description", Kind::TextOrNull}, {"OccurredAt", Kind::TimeOrNull}}},
    };
    return all;
}

const QHash<QString, QStringList> &enumerations()
{
    // ResourceState values are kept as text: compareValue matches value.toString(), which is empty
    // for a JSON number, so these states pass only when sent as strings.
    static const QHash<QString, QStringList> all{
        {"WorkResult", {"Completed", "Failed", "Aborted"}},
        {"TestResult", {"Passed", "Failed", "Aborted", "Skipped", "Inconclusive"}},
        {"TestMethod", {"Human", "Automated"}},
        {"ActorType", {"Human", "Robot", "Machine"}},
        {"SamplingMethod", {"NoSampling", "FixedSampling", "DynamicSampling"}},
        {"FaultSeverity", {"Information", "Warning", "Error"}},
        {"FaultCause",
         {"LoadError", "UnloadError", "AutoSafetyStop", "SafetyStop", "QualityCheck", "RemoteStop", "MechanicalFailure",
          "SoftwareFailure", "PowerFailure", "MissingDocumentation", "Refill", "MsdExpired", "MaterialExpired",
          "MissingComponent", "ElectricalFailure", "ServicesFailure"}},
        {"ResourceState",
         {"1000", "1100", "1200", "1300", "1400", "2000", "2100", "2200", "2300", "2400", "2500", "3000", "3100", "3200",
          "4000", "4100", "4200", "4300", "4400", "4500", "4600", "4700", "5000", "5100", "5200", "5300", "5400", "5500",
          "5600", "6000", "6100", "6200", "6300", "6400", "6500"}},
    };
    return all;
}

bool isTime(const QJsonValue &value)
{
    // The pattern demands seconds and either an offset or Z; the parse then refuses text that fits
    // the form but names no real time, such as month 13 or hour 25.
    static const QRegularExpression form("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d(\\.\\d+)?([+-]\\d\\d:\\d\\d|Z)$");
    return value.isString() && form.match(value.toString()).hasMatch()
           && QDateTime::fromString(value.toString(), Qt::ISODateWithMs).isValid();
}

bool isTimeSpan(const QJsonValue &value)
{
    // Hours take two or more digits, minutes and seconds 00 to 59: "100:00:05" passes, while
    // "1:00:00" and "00:60:00" do not.
    static const QRegularExpression form("^\\d\\d+:[0-5]\\d:[0-5]\\d$");
    return value.isString() && form.match(value.toString()).hasMatch();
}

// Declared ahead because compareValue and compareObject call each other for nested structures.
void compareObject(const QJsonObject &object, const QString &type, const QString &where, QStringList *found);

void compareValue(const QJsonValue &value, const Field &field, const QString &where, QStringList *found)
{
    const auto wrong = [&](const char *expected) { *found << QStringLiteral("%1: not %2").arg(where, QLatin1String(expected)); };
    switch (field.kind) {
    case Kind::Text:
        // An empty string counts as no text at all.
        if (!value.isString() || value.toString().isEmpty())
            wrong("a text");
        break;
    case Kind::TextOrNull:
        if (!value.isString() && !value.isNull())
            wrong("a text or null");
        break;
    case Kind::Number:
        // JSON numbers are all held as double, so whole numbers pass as well.
        if (!value.isDouble())
            wrong("a number");
        break;
    case Kind::Bool:
        if (!value.isBool())
            wrong("true or false");
        break;
    case Kind::Uuid:
        // Text that QUuid cannot parse gives a null UUID and is reported.
        if (!value.isString() || QUuid::fromString(value.toString()).isNull())
            wrong("a UUID");
        break;
    case Kind::Time:
        if (!isTime(value))
            wrong("an ISO 8601 time with its offset");
        break;
    case Kind::TimeOrNull:
        if (!value.isNull() && !isTime(value))
            wrong("an ISO 8601 time or null");
        break;
    case Kind::TimeSpan:
        if (!isTimeSpan(value))
            wrong("a time span hh:mm:ss");
        break;
    case Kind::Enum:
        // A value that is not a string reads as empty text and so fails; toVariant shows it in the
        // line as it was, so a number 5 is reported as "5 is no WorkResult".
        if (!enumerations().value(QLatin1String(field.type)).contains(value.toString()))
            *found << QStringLiteral("%1: %2 is no %3").arg(where, value.toVariant().toString(), QLatin1String(field.type));
        break;
    case Kind::ObjectOrNull:
        // Null ends the check of an ObjectOrNull; any other value falls through to the Object
        // rules.
        if (value.isNull())
            break;
        Q_FALLTHROUGH();
    case Kind::Object:
        if (!value.isObject())
            wrong("an object");
        else if (field.type)
            compareObject(value.toObject(), QLatin1String(field.type), where, found);
        break;
    case Kind::List: {
        if (!value.isArray()) {
            wrong("a list");
            break;
        }
        const QJsonArray items = value.toArray();
        for (int i = 0; i < items.size(); ++i) {
            const QString item = QStringLiteral("%1[%2]").arg(where).arg(i);
            // Items of an "Any" list are not looked at.
            if (QLatin1String(field.type) == QLatin1String("Any"))
                continue;
            if (QLatin1String(field.type) == QLatin1String("Measurement")) {
                // The structure is the text of $type before its first comma:
                // "CFX.Structures.TextMeasurement, CFX" gives CFX.Structures.TextMeasurement; an
                // item without $type gives empty text and a "no definition" line.
                const QString named = items.at(i).toObject().value(QStringLiteral("$type")).toString();
                compareObject(items.at(i).toObject(), named.section(QLatin1Char(','), 0, 0), item, found);
            } else {
                // An item that is not an object reads as an empty object, so every field of its
                // structure shows as missing.
                compareObject(items.at(i).toObject(), QLatin1String(field.type), item, found);
            }
        }
        break;
    }
    case Kind::Any:
        break;
    }
}

void compareObject(const QJsonObject &object, const QString &type, const QString &where, QStringList *found)
{
    // An unknown type is one difference, and its fields are not checked.
    if (!structures().contains(type)) {
        *found << QStringLiteral("%1: no definition of %2").arg(where, type);
        return;
    }
    QSet<QString> defined;
    for (const Field &field : structures().value(type)) {
        const QString name = QLatin1String(field.name);
        defined << name;
        if (!object.contains(name))
            *found << QStringLiteral("%1.%2: missing").arg(where, name);
        else
            compareValue(object.value(name), field, where + QLatin1Char('.') + name, found);
    }
    // $type is allowed on every object; each other key that the definition does not list is
    // reported.
    for (auto key = object.constBegin(); key != object.constEnd(); ++key)
        if (key.key() != QLatin1String("$type") && !defined.contains(key.key()))
            *found << QStringLiteral("%1.%2: not in the definition of %3").arg(where, key.key(), type);
}
}

QStringList CfxDefinitions::differences(const QJsonObject &envelope)
{
    QStringList found;
    // The envelope's own fields go first; a missing MessageName or MessageBody then reads as empty
    // text and an empty object, which the next checks report again.
    compareObject(envelope, QStringLiteral("Envelope"), QStringLiteral("envelope"), &found);
    const QString name = envelope.value(QStringLiteral("MessageName")).toString();
    const QJsonObject body = envelope.value(QStringLiteral("MessageBody")).toObject();
    // The body's $type must be the MessageName followed by ", CFX": CFX.Heartbeat needs
    // "CFX.Heartbeat, CFX".
    if (body.value(QStringLiteral("$type")).toString() != name + QStringLiteral(", CFX"))
        found << QStringLiteral("MessageBody.$type: not \"%1, CFX\"").arg(name);
    // The body is checked under its message name, so a message missing from structures gives one
    // "no definition" line.
    compareObject(body, name, name, &found);
    return found;
}

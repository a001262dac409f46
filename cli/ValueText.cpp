/*
 * Turns a DriverValues set into named text and prints it as "name: value" lines or as one JSON
 * object. named builds the single ordered list that both lines and json walk, so the two outputs
 * share names and order. Each setting's text comes from DriverFields::format applied to the
 * payload stored under its write word's code; json then parses those strings back into numbers or
 * arrays.
 */
#include "cli/ValueText.h"

#include "link/CommandWord.h"
#include "link/DriverFields.h"

#include <QJsonArray>
#include <QStringList>

namespace {
// The setting values printed, in the dump's order; the other fields are other views of the
// same bytes (hours as well as minutes, counts as well as kilo-ohm).
const char *const printedFields[] = {"outputCurrent", "dimMode", "minDimLevel", "maxDimLevel", "startDimVoltage",
                                     "endDimVoltage", "minDimMode", "scheduleMinutes", "scheduleLevels",
                                     "mtpMinLevel", "mtpMaxLevel", "deratingStart", "deratingEnd", "mtpEnabled",
                                     "cloEnabled", "eolEnabled", "otpEnabled", "cloTimer", "cloLevel"};

QJsonValue number(const QString &text)
{
    bool whole = false;
    const qint64 integer = text.toLongLong(&whole);
    return whole ? QJsonValue(integer) : QJsonValue(text.toDouble());
}
}

QList<QPair<QString, QString>> ValueText::named(const DriverValues &values, const QString &modelName)
{
    QList<QPair<QString, QString>> named{{QStringLiteral("modelCode"), QString::number(values.modelCode)},
                                         {QStringLiteral("modelName"), modelName}};
    for (const char *name : printedFields) {
        const DriverField *field = DriverFields::byName(QLatin1String(name));
        // The payload is looked up by the code of the field's write word, so fields that share one
        // write word are formatted from the same bytes.
        named.append({QLatin1String(name), DriverFields::format(*field, values.payloads.value(CommandWord::code(field->writeWord)))});
    }
    // The counters and the firmware version are printed as plain integers, not through
    // DriverFields.
    named.append({QStringLiteral("operationHours"), QString::number(values.ledModuleHours)});
    named.append({QStringLiteral("driverHours"), QString::number(values.driverHours)});
    named.append({QStringLiteral("fwVersion"), QString::number(values.fwVersion)});
    return named;
}

QString ValueText::lines(const DriverValues &values, const QString &modelName)
{
    QString text;
    for (const auto &value : named(values, modelName))
        text += QStringLiteral("%1: %2\n").arg(value.first, value.second);
    return text;
}

QJsonObject ValueText::json(const DriverValues &values, const QString &modelName)
{
    QJsonObject object;
    for (const auto &value : named(values, modelName)) {
        // modelName is the one entry kept as a string, even when the name looks like a number.
        if (value.first == QLatin1String("modelName")) {
            object.insert(value.first, value.second);
        } else if (value.second.contains(QLatin1Char(','))) {
            QJsonArray list;
            for (const QString &part : value.second.split(QLatin1Char(',')))
                list.append(number(part));
            object.insert(value.first, list);
        } else {
            object.insert(value.first, number(value.second));
        }
    }
    return object;
}

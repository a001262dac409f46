#include "files/Profile.h"

#include <QRegularExpression>
#include <QStringList>

#include <cmath>
#include <limits>

namespace {
const int cloEntries = 8;
const int stepEntries = 5;

using Part = QStringList::const_iterator;

// Writing: every field is followed by its comma.
void appendWhole(QString &text, qint64 value)
{
    text += QString::number(value) + QLatin1Char(',');
}

void appendFlag(QString &text, bool value)
{
    appendWhole(text, value ? 1 : 0);
}

// General notation, at most 6 significant digits, no trailing zeros: 4.5, 20, 0.7.
void appendReal(QString &text, double value)
{
    text += QString::number(value, 'g', 6) + QLatin1Char(',');
}

void appendWholeList(QString &text, const QList<int> &values, int count)
{
    for (int i = 0; i < count; ++i)
        appendWhole(text, values.value(i));
}

void appendRealList(QString &text, const QList<double> &values, int count)
{
    for (int i = 0; i < count; ++i)
        appendReal(text, values.value(i));
}

// Reading: each call takes the next part; a part that does not parse gives 0.
int takeWhole(Part &part)
{
    return (part++)->toInt(nullptr, 10);
}

// The model code keeps whatever whole number the field holds, so that a code beyond 16 bits
// cannot turn into another product's code; one beyond 64 bits is held at the nearest end.
qint64 takeModelCode(Part &part)
{
    static const QRegularExpression wholeNumber(QStringLiteral("^\\s*([+-]?)\\d+\\s*$"));
    const QString &text = *part++;
    bool ok = false;
    const qint64 value = text.toLongLong(&ok, 10);
    if (ok)
        return value;
    const QRegularExpressionMatch match = wholeNumber.match(text);
    if (!match.hasMatch())
        return 0;
    return match.captured(1) == QLatin1String("-") ? std::numeric_limits<qint64>::min()
                                                      : std::numeric_limits<qint64>::max();
}

bool takeFlag(Part &part)
{
    return takeWhole(part) != 0;
}

// "nan" and "inf" are no settings a widget could show: they read as 0 too.
double takeReal(Part &part)
{
    const double value = (part++)->toDouble();
    return std::isfinite(value) ? value : 0.0;
}

QList<int> takeWholeList(Part &part, int count)
{
    QList<int> values;
    for (int i = 0; i < count; ++i)
        values.append(takeWhole(part));
    return values;
}

QList<double> takeRealList(Part &part, int count)
{
    QList<double> values;
    for (int i = 0; i < count; ++i)
        values.append(takeReal(part));
    return values;
}
}

QString Profile::toText() const
{
    QString text;
    appendWhole(text, modelCode);
    appendWhole(text, currentMode);
    appendWhole(text, currentValue);
    appendFlag(text, mtpEnabled);
    appendReal(text, deratingStart);
    appendReal(text, deratingEnd);
    appendWhole(text, mtpMinLevel);
    appendFlag(text, cloEnabled);
    appendWholeList(text, cloTimer, cloEntries);
    appendWholeList(text, cloLevel, cloEntries);
    appendWhole(text, dimFunction);
    appendWhole(text, dimEndMode);
    appendWhole(text, minDimLevel);
    appendReal(text, startDimVoltage);
    appendReal(text, endDimVoltage);
    appendFlag(text, outputOverride);
    appendWhole(text, powerOnHour);
    appendWholeList(text, stepLevels, stepEntries);
    appendRealList(text, stepDurations, stepEntries);
    return text;
}

bool Profile::fromText(const QString &text, Profile *out, int *partCount)
{
    const QStringList parts = text.split(QLatin1Char(','), Qt::KeepEmptyParts);
    if (partCount)
        *partCount = parts.size();
    if (parts.size() != Profile::partCount || !out)
        return false;

    Part part = parts.cbegin();
    Profile read;
    read.modelCode = takeModelCode(part);
    read.currentMode = takeWhole(part);
    read.currentValue = takeWhole(part);
    read.mtpEnabled = takeFlag(part);
    read.deratingStart = takeReal(part);
    read.deratingEnd = takeReal(part);
    read.mtpMinLevel = takeWhole(part);
    read.cloEnabled = takeFlag(part);
    read.cloTimer = takeWholeList(part, cloEntries);
    read.cloLevel = takeWholeList(part, cloEntries);
    read.dimFunction = takeWhole(part);
    read.dimEndMode = takeWhole(part);
    read.minDimLevel = takeWhole(part);
    read.startDimVoltage = takeReal(part);
    read.endDimVoltage = takeReal(part);
    read.outputOverride = takeFlag(part);
    read.powerOnHour = takeWhole(part);
    read.stepLevels = takeWholeList(part, stepEntries);
    read.stepDurations = takeRealList(part, stepEntries);
    *out = read;
    return true;
}

bool Profile::matchesModelCode(quint16 recordModelCode) const
{
    return modelCode == static_cast<qint16>(recordModelCode);
}

bool Profile::operator==(const Profile &other) const
{
    return modelCode == other.modelCode && currentMode == other.currentMode
        && currentValue == other.currentValue && mtpEnabled == other.mtpEnabled
        && deratingStart == other.deratingStart && deratingEnd == other.deratingEnd
        && mtpMinLevel == other.mtpMinLevel && cloEnabled == other.cloEnabled
        && cloTimer == other.cloTimer && cloLevel == other.cloLevel
        && dimFunction == other.dimFunction && dimEndMode == other.dimEndMode
        && minDimLevel == other.minDimLevel && startDimVoltage == other.startDimVoltage
        && endDimVoltage == other.endDimVoltage && outputOverride == other.outputOverride
        && powerOnHour == other.powerOnHour && stepLevels == other.stepLevels
        && stepDurations == other.stepDurations;
}

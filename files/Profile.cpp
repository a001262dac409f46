/*
 * Converts a Profile to and from its comma text. toText writes each field in the fixed order of
 * fieldGroups, each followed by a comma. fromText splits the text, checks the part count and reads
 * the same order back through Reader. Reader never rejects a field: an unreadable one becomes 0
 * and its text lands in misread under its position, which fieldName turns into a name such as
 * "cloLevel[2]". Because operator== also compares misread, a profile read from damaged text never
 * equals a clean one.
 */
#include "files/Profile.h"

#include "link/DriverSettings.h"

#include <QRegularExpression>
#include <QStringList>

#include <cmath>
#include <limits>

namespace {
const int cloEntries = DriverSettings::cloPoints;
const int stepEntries = DriverSettings::scheduleSteps;

using Part = QStringList::const_iterator;

// Writing: every field is followed by its comma.
void appendWhole(QString &text, qint64 value)
{
    // Since even the last field gets a comma, the text ends in "," and splitting it gives an empty
    // last part.
    text += QString::number(value) + QLatin1Char(',');
}

void appendFlag(QString &text, bool value)
{
    appendWhole(text, value ? 1 : 0);
}

// General notation, at most 6 significant digits, no trailing zeros: 4.5, 20, 0.7.
void appendReal(QString &text, double value)
{
    // Larger values lose digits: 1234567 is written as 1.23457e+06 and reads back as 1234570.
    text += QString::number(value, 'g', 6) + QLatin1Char(',');
}

void appendWholeList(QString &text, const QList<int> &values, int count)
{
    // value(i) gives 0 past the end of the list, so a short list is padded with zeros and a long
    // one is cut to count.
    for (int i = 0; i < count; ++i)
        appendWhole(text, values.value(i));
}

void appendRealList(QString &text, const QList<double> &values, int count)
{
    for (int i = 0; i < count; ++i)
        appendReal(text, values.value(i));
}

// Reading: each call takes the next part; a part that does not parse gives 0 and is noted
// as misread at its position.
class Reader
{
public:
    Reader(const QStringList &parts, QMap<int, QString> *noted)
        : part(parts.cbegin())
        , misread(noted)
    {
    }

    int whole()
    {
        bool ok = false;
        // toInt gives 0 when it fails, and that is the value returned.
        const int value = part->toInt(&ok, 10);
        take(ok);
        return value;
    }

    // The model code keeps whatever whole number the field holds, so that a code beyond 16 bits
    // cannot turn into another product's code; one beyond 64 bits is held at the nearest end.
    qint64 modelCode()
    {
        static const QRegularExpression wholeNumber(QStringLiteral("^\\s*([+-]?)\\d+\\s*$"));
        const QString &text = *part;
        bool ok = false;
        const qint64 value = text.toLongLong(&ok, 10);
        const QRegularExpressionMatch match = wholeNumber.match(text);
        // ok fails for a number beyond 64 bits, but the pattern still sees a whole number there,
        // so that field is not noted.
        take(ok || match.hasMatch());
        if (ok)
            return value;
        if (!match.hasMatch())
            return 0;
        return match.captured(1) == QLatin1String("-") ? std::numeric_limits<qint64>::min()
                                                          : std::numeric_limits<qint64>::max();
    }

    // Any non-zero whole number reads as on, but only 0 and 1 are flags.
    bool flag()
    {
        bool ok = false;
        const int value = part->toInt(&ok, 10);
        // E.g. "2" reads as on but is noted; "x" reads as off and is noted.
        take(ok && (value == 0 || value == 1));
        return value != 0;
    }

    // "nan" and "inf" are no settings a widget could show: they read as 0 too.
    double real()
    {
        bool ok = false;
        const double value = part->toDouble(&ok);
        const bool finite = ok && std::isfinite(value);
        take(finite);
        return finite ? value : 0.0;
    }

    QList<int> wholeList(int count)
    {
        QList<int> values;
        for (int i = 0; i < count; ++i)
            values.append(whole());
        return values;
    }

    QList<double> realList(int count)
    {
        QList<double> values;
        for (int i = 0; i < count; ++i)
            values.append(real());
        return values;
    }

private:
    void take(bool readable)
    {
        // position counts every part taken, noted or not, so it is the same index fieldName
        // expects.
        if (!readable)
            misread->insert(position, *part);
        ++part;
        ++position;
    }

    Part part;
    int position = 0;
    QMap<int, QString> *misread;
};

// The names of the single fields and lists in the order of the text form, with their lengths.
struct FieldGroup
{
    const char *name;
    int count;
};

const FieldGroup fieldGroups[] = {
    {"modelCode", 1},
    {"currentMode", 1},
    {"currentValue", 1},
    {"mtpEnabled", 1},
    {"deratingStart", 1},
    {"deratingEnd", 1},
    {"mtpMinLevel", 1},
    {"cloEnabled", 1},
    {"cloTimer", cloEntries},
    {"cloLevel", cloEntries},
    {"dimFunction", 1},
    {"dimEndMode", 1},
    {"minDimLevel", 1},
    {"startDimVoltage", 1},
    {"endDimVoltage", 1},
    {"outputOverride", 1},
    {"powerOnHour", 1},
    {"stepLevels", stepEntries},
    {"stepDurations", stepEntries},
};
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
    // KeepEmptyParts keeps an empty field as a part, so it is read (and noted) as 0 instead of
    // shifting the rest.
    const QStringList parts = text.split(QLatin1Char(','), Qt::KeepEmptyParts);
    if (partCount)
        *partCount = parts.size();
    if (parts.size() != Profile::partCount || !out)
        return false;

    Profile read;
    // Read into a local first: *out is written only after every field has been read.
    Reader reader(parts, &read.misread);
    read.modelCode = reader.modelCode();
    read.currentMode = reader.whole();
    read.currentValue = reader.whole();
    read.mtpEnabled = reader.flag();
    read.deratingStart = reader.real();
    read.deratingEnd = reader.real();
    read.mtpMinLevel = reader.whole();
    read.cloEnabled = reader.flag();
    read.cloTimer = reader.wholeList(cloEntries);
    read.cloLevel = reader.wholeList(cloEntries);
    read.dimFunction = reader.whole();
    read.dimEndMode = reader.whole();
    read.minDimLevel = reader.whole();
    read.startDimVoltage = reader.real();
    read.endDimVoltage = reader.real();
    read.outputOverride = reader.flag();
    read.powerOnHour = reader.whole();
    read.stepLevels = reader.wholeList(stepEntries);
    read.stepDurations = reader.realList(stepEntries);
    *out = read;
    return true;
}

bool Profile::matchesModelCode(quint16 recordModelCode) const
{
    // The record's code is compared as signed 16 bits: 65535 matches a profile code of -1, and
    // 40000 matches -25536.
    return modelCode == static_cast<qint16>(recordModelCode);
}

QString Profile::fieldName(int position)
{
    int first = 0;
    for (const FieldGroup &group : fieldGroups) {
        // Single fields give their name, lists add an index: the first eight fields are singles,
        // so position 8 is "cloTimer[0]".
        if (position >= first && position < first + group.count) {
            const QString name = QLatin1String(group.name);
            return group.count == 1 ? name : QStringLiteral("%1[%2]").arg(name).arg(position - first);
        }
        first += group.count;
    }
    // A position past the last group gives an empty name.
    return QString();
}

bool Profile::operator==(const Profile &other) const
{
    // Reals are compared exactly, and misread must match too.
    return modelCode == other.modelCode && currentMode == other.currentMode
        && currentValue == other.currentValue && mtpEnabled == other.mtpEnabled
        && deratingStart == other.deratingStart && deratingEnd == other.deratingEnd
        && mtpMinLevel == other.mtpMinLevel && cloEnabled == other.cloEnabled
        && cloTimer == other.cloTimer && cloLevel == other.cloLevel
        && dimFunction == other.dimFunction && dimEndMode == other.dimEndMode
        && minDimLevel == other.minDimLevel && startDimVoltage == other.startDimVoltage
        && endDimVoltage == other.endDimVoltage && outputOverride == other.outputOverride
        && powerOnHour == other.powerOnHour && stepLevels == other.stepLevels
        && stepDurations == other.stepDurations && misread == other.misread;
}

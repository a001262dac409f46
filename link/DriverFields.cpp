/*
 * Maps each driver setting to its bytes in a write payload through one static table of DriverField
 * rows, and uses that table in both directions. payloadFor encodes settings into a zero-filled
 * request payload, takeAnswer decodes a query answer back into DriverSettings, and format and
 * parse turn a field's bytes into comma-separated text and back. decodeEntry and encodeEntry hold
 * the per-encoding byte rules they all share, and offsetOf places list entries one after another.
 * Rows without get or set, the alias and fixed-maximum rows, take part only where the missing
 * function is not called.
 */
#include "link/DriverFields.h"

#include "link/CommandWord.h"
#include "link/DriverCommands.h"
#include "link/ParameterCodec.h"

#include <QStringList>

namespace {
using Values = DriverField::Values;
// Written into both maximum-level bytes; those rows are unchecked and have no set, so what a
// driver returns there is neither compared nor kept.
constexpr int maximumLevel = 100;   // sent in the "maximum level" bytes; drivers ignore it
constexpr int steps = DriverSettings::scheduleSteps;
constexpr int points = DriverSettings::cloPoints;

template<typename Number>
Values valuesOf(const QList<Number> &list)
{
    Values values;
    for (const Number number : list)
        values.append(number);
    return values;
}

QList<int> wholeNumbers(const Values &values)
{
    QList<int> numbers;
    for (const double value : values)
        numbers.append(ParameterCodec::roundHalfAway(value));
    return numbers;
}

// An empty list reads as 0, since QList::value returns a default-constructed value past the end.
int whole(const Values &values)
{
    return ParameterCodec::roundHalfAway(values.value(0));
}

SettingRange percent(double low, double high)
{
    return SettingRange::of(low, high, 0, QStringLiteral("%"));
}

// Choices are numbered from 0: choiceOf(3) allows 0 to 2, choiceOf(2) allows 0 to 1.
SettingRange choiceOf(int choices)
{
    return SettingRange::of(0, choices - 1, 0);
}

// Smart timer dim: the first and the last step last 1 ~ 4 h, the three between them 0.5 ~ 4 h.
SettingRange stepHours(int step)
{
    const bool outer = step == 0 || step == steps - 1;
    return SettingRange::of(outer ? 1.0 : 0.5, 4.0, 1, QStringLiteral("h"));
}

// Constant lumen times in thousands of hours: the first column's is shown read-only and may be 0.
SettingRange cloHours(int column)
{
    return SettingRange::of(column == 0 ? 0 : 1, 100, 0, QStringLiteral("thousand h"));
}

SettingRange resistance(const ProductRecord &, int)
{
    return SettingRange::of(0.0, 99.99, 2, QStringLiteral("kOhm"));
}

SettingRange onOff(const ProductRecord &, int)
{
    return choiceOf(2);
}

// Never looks at the settings, so the ignored byte always goes out as 100.
Values fixedMaximum(const DriverSettings &)
{
    return {maximumLevel};
}

// A flag row of setFunctionEnable: the member it reads and writes.
template<bool DriverSettings::*member>
DriverField flagRow(const char *name, int offset)
{
    // One Flag byte at its offset of the setFunctionEnable payload, checked on read-back, range 0
    // to 1; the member pointer picks the bool, so mtpEnabled at offset 0 reads and writes
    // s.mtpEnabled.
    return {name, CommandWord::setFunctionEnable, offset, 1, DriverField::Flag, true, onOff,
            [](const DriverSettings &s) { return Values{s.*member ? 1.0 : 0.0}; },
            [](DriverSettings &s, const Values &v) { s.*member = whole(v) != 0; }};
}

// Alias rows: the same bytes as a row above, shown in the driver's own units.
DriverField aliasRow(const char *name, int word, int offset, int count, DriverField::Encoding encoding)
{
    // Unchecked, with no range, get or set: payloadFor and takeAnswer skip it and leave the bytes
    // to the row it shadows, while byName, format and parse still reach it.
    return {name, word, offset, count, encoding, false, nullptr, nullptr, nullptr};
}

// One entry as the driver holds it, in the field's units.
double decodeEntry(const DriverField &field, const QByteArray &payload, int offset)
{
    const quint8 raw = ParameterCodec::byteAt(payload, offset);
    switch (field.encoding) {
    case DriverField::UnsignedByte:
        return raw;
    case DriverField::SignedByte:
        // The byte is reinterpreted, so 0xF6 reads as -10 and 0x7F as 127.
        return static_cast<qint8>(raw);
    case DriverField::Flag:
        return raw != 0 ? 1 : 0;
    case DriverField::Le16:
        return ParameterCodec::readLe16(payload, offset);
    case DriverField::Volts:
        return ParameterCodec::byteToVoltage(raw);
    case DriverField::Hours:
        return ParameterCodec::minutesToHours(raw);
    case DriverField::KiloOhm:
        return ParameterCodec::countsToResistance(ParameterCodec::readLe16(payload, offset));
    }
    return 0;
}

// Low byte first: 500 (0x01F4) puts 0xF4 at offset and 0x01 at offset + 1; bits above 16 are
// dropped.
void putLe16(QByteArray &payload, int offset, int value)
{
    payload[offset] = static_cast<char>(value & 0xFF);
    payload[offset + 1] = static_cast<char>((value >> 8) & 0xFF);
}

void encodeEntry(const DriverField &field, double value, QByteArray &payload, int offset)
{
    switch (field.encoding) {
    case DriverField::UnsignedByte:
    case DriverField::SignedByte:
    case DriverField::Flag:
        // Only the low 8 bits are kept, so -10 is stored as 0xF6 and 256 as 0; signed and unsigned
        // bytes are written alike and differ only when read.
        payload[offset] = static_cast<char>(ParameterCodec::roundHalfAway(value) & 0xFF);
        break;
    case DriverField::Le16:
        putLe16(payload, offset, ParameterCodec::roundHalfAway(value));
        break;
    case DriverField::Volts:
        payload[offset] = static_cast<char>(ParameterCodec::voltageToByte(value));
        break;
    case DriverField::Hours:
        payload[offset] = static_cast<char>(ParameterCodec::hoursToMinutes(value));
        break;
    case DriverField::KiloOhm:
        putLe16(payload, offset, ParameterCodec::resistanceToCounts(value));
        break;
    }
}

// Entries follow each other without gaps: for a 2-byte field at offset 2, entry 1 starts at 4, and
// offsetOf(field, field.count) is the first byte after the field.
int offsetOf(const DriverField &field, int entry)
{
    return field.offset + entry * field.bytesPerEntry();
}

Values decodeField(const DriverField &field, const QByteArray &payload)
{
    Values values;
    for (int entry = 0; entry < field.count; ++entry)
        values.append(decodeEntry(field, payload, offsetOf(field, entry)));
    return values;
}

// Integers as a user writes them: decimal, or hexadecimal after 0x.
bool parseInteger(const QString &text, qint64 *value)
{
    bool ok = false;
    const QString trimmed = text.trimmed();
    // The prefix test ignores case, so "0X1f" reads as 31; a bare "0x" leaves nothing to convert
    // and fails.
    if (trimmed.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        *value = trimmed.mid(2).toLongLong(&ok, 16);
    else
        *value = trimmed.toLongLong(&ok, 10);
    return ok;
}
}

// Built on the first call and kept for the program's life, so pointers that byName returns stay
// valid.
const QList<DriverField> &DriverFields::all()
{
    using F = DriverField;
    using S = DriverSettings;
    using P = ProductRecord;
    using W = int;
    // Rows sharing a writeWord lay out one payload: setDimFunction holds minDimLevel at 0, the
    // fixed maximum at 1, the two voltages at 2 and 3 and minDimMode at 4;
    // setModuleThermalDerating holds mtpMinLevel at 0, the fixed maximum at 1 and two 2-byte
    // resistances at 2 and 4.
    static const QList<DriverField> table = {
        {"outputCurrent", CommandWord::setOutputCurrent, 0, 1, F::Le16, true,
         [](const P &product, W) { return product.currentRange(); },
         [](const S &s) { return Values{double(s.outputCurrent)}; },
         [](S &s, const Values &v) { s.outputCurrent = static_cast<quint16>(whole(v)); }},
        {"dimMode", CommandWord::setDimMode, 0, 1, F::SignedByte, true,
         [](const P &, W) { return choiceOf(3); },
         [](const S &s) { return Values{double(s.dimMode)}; },
         [](S &s, const Values &v) { s.dimMode = whole(v); }},
        {"minDimLevel", CommandWord::setDimFunction, 0, 1, F::SignedByte, true,
         [](const P &, W) { return percent(10, 90); },
         [](const S &s) { return Values{double(s.minDimLevel)}; },
         [](S &s, const Values &v) { s.minDimLevel = whole(v); }},
        {"maxDimLevel", CommandWord::setDimFunction, 1, 1, F::UnsignedByte, false, nullptr, fixedMaximum, nullptr},
        {"startDimVoltage", CommandWord::setDimFunction, 2, 1, F::Volts, true,
         [](const P &product, W) { return product.startDimVoltageRange(); },
         [](const S &s) { return Values{s.startDimVoltage}; },
         [](S &s, const Values &v) { s.startDimVoltage = v.value(0); }},
        {"endDimVoltage", CommandWord::setDimFunction, 3, 1, F::Volts, true,
         [](const P &product, W) { return product.endDimVoltageRange(); },
         [](const S &s) { return Values{s.endDimVoltage}; },
         [](S &s, const Values &v) { s.endDimVoltage = v.value(0); }},
        {"minDimMode", CommandWord::setDimFunction, 4, 1, F::Flag, true, onOff,
         [](const S &s) { return Values{s.minDimMode ? 1.0 : 0.0}; },
         [](S &s, const Values &v) { s.minDimMode = whole(v) != 0; }},
        {"scheduleHours", CommandWord::setScheduleDimTimmer, 0, steps, F::Hours, true,
         [](const P &, W step) { return stepHours(step); },
         [](const S &s) { return valuesOf(s.scheduleHours); },
         [](S &s, const Values &v) { s.scheduleHours = v; }},
        aliasRow("scheduleMinutes", CommandWord::setScheduleDimTimmer, 0, steps, F::UnsignedByte),
        {"scheduleLevels", CommandWord::setScheduleDimLevel, 0, steps, F::UnsignedByte, true,
         [](const P &, W) { return percent(10, 100); },
         [](const S &s) { return valuesOf(s.scheduleLevels); },
         [](S &s, const Values &v) { s.scheduleLevels = wholeNumbers(v); }},
        {"mtpMinLevel", CommandWord::setModuleThermalDerating, 0, 1, F::SignedByte, true,
         [](const P &, W) { return percent(10, 100); },
         [](const S &s) { return Values{double(s.mtpMinLevel)}; },
         [](S &s, const Values &v) { s.mtpMinLevel = whole(v); }},
        {"mtpMaxLevel", CommandWord::setModuleThermalDerating, 1, 1, F::UnsignedByte, false, nullptr, fixedMaximum,
         nullptr},
        {"deratingStart", CommandWord::setModuleThermalDerating, 2, 1, F::KiloOhm, true, resistance,
         [](const S &s) { return Values{s.deratingStart}; },
         [](S &s, const Values &v) { s.deratingStart = v.value(0); }},
        {"deratingEnd", CommandWord::setModuleThermalDerating, 4, 1, F::KiloOhm, true, resistance,
         [](const S &s) { return Values{s.deratingEnd}; },
         [](S &s, const Values &v) { s.deratingEnd = v.value(0); }},
        aliasRow("deratingStartCounts", CommandWord::setModuleThermalDerating, 2, 1, F::Le16),
        aliasRow("deratingEndCounts", CommandWord::setModuleThermalDerating, 4, 1, F::Le16),
        flagRow<&S::mtpEnabled>("mtpEnabled", 0),
        flagRow<&S::cloEnabled>("cloEnabled", 1),
        flagRow<&S::eolEnabled>("eolEnabled", 2),
        flagRow<&S::otpEnabled>("otpEnabled", 3),
        {"cloTimer", CommandWord::setConstantLumenTimmer, 0, points, F::SignedByte, true,
         [](const P &, W column) { return cloHours(column); },
         [](const S &s) { return valuesOf(s.cloTimer); },
         [](S &s, const Values &v) { s.cloTimer = wholeNumbers(v); }},
        {"cloLevel", CommandWord::setConstantLumenLevel, 0, points, F::SignedByte, true,
         [](const P &, W) { return percent(50, 100); },
         [](const S &s) { return valuesOf(s.cloLevel); },
         [](S &s, const Values &v) { s.cloLevel = wholeNumbers(v); }},
    };
    return table;
}

const DriverField *DriverFields::byName(const QString &name)
{
    for (const DriverField &field : all())
        if (name == QLatin1String(field.name))
            return &field;
    return nullptr;
}

// An unknown word or a query word gives an empty payload, which build then sends without payload
// bytes.
QByteArray DriverFields::payloadFor(int writeWord, const DriverSettings &settings)
{
    const DriverCommand *command = DriverCommands::byWord(writeWord);
    if (!command || !command->writes)
        return QByteArray();
    QByteArray payload(command->requestLength(), '\0');
    for (const DriverField &field : all()) {
        // Alias rows have no get, so no byte is encoded by two rows.
        if (field.writeWord != writeWord || !field.get)
            continue;
        const Values values = field.get(settings);
        for (int entry = 0; entry < field.count; ++entry)
            encodeEntry(field, values.value(entry), payload, offsetOf(field, entry));
    }
    return payload;
}

bool DriverFields::takeAnswer(int queryCode, const QByteArray &payload, DriverSettings &settings)
{
    // Query code 0x13 becomes write code 0x03, so the answer is read with setOutputCurrent's
    // layout.
    const int writeCode = queryCode - DriverCommands::queryOffset;
    bool taken = false;
    for (const DriverField &field : all()) {
        // Every row of that write with a set takes its entries; a code with no such row, like the
        // model query's, leaves the settings unchanged and returns false.
        if (CommandWord::code(field.writeWord) != writeCode || !field.set)
            continue;
        field.set(settings, decodeField(field, payload));
        taken = true;
    }
    return taken;
}

SettingRange DriverFields::range(const char *name, const ProductRecord &product, int entry)
{
    const DriverField *field = byName(QLatin1String(name));
    // An unknown name, or a row whose range is nullptr, gives a default SettingRange.
    return field && field->range ? field->range(product, entry) : SettingRange();
}

bool DriverFields::parseRanged(const QString &text, qint64 low, qint64 high, qint64 *value)
{
    return parseInteger(text, value) && *value >= low && *value <= high;
}

// QString::number's default format drops trailing zeros, so 8.5 shows as "8.5" and 120 as "120";
// ProgramRun compares these texts, so a change here changes what counts as a read-back mismatch.
QString DriverFields::format(const DriverField &field, const QByteArray &payload)
{
    QStringList parts;
    for (int entry = 0; entry < field.count; ++entry) {
        const int offset = offsetOf(field, entry);
        if (field.encoding == DriverField::Flag)   // the byte itself: 2 shows as 2, not as on
            parts.append(QString::number(ParameterCodec::byteAt(payload, offset)));
        else if (field.encoding == DriverField::KiloOhm)
            parts.append(QString::number(decodeEntry(field, payload, offset), 'f', 4));
        else
            parts.append(QString::number(decodeEntry(field, payload, offset)));
    }
    return parts.join(QLatin1Char(','));
}

bool DriverFields::parse(const DriverField &field, const QString &text, QByteArray &payload, QString *error)
{
    const QStringList parts = text.split(QLatin1Char(','));
    // The part count must equal the field's entries: "100,80,60,70,100" for a five-step list, one
    // part for a single value.
    if (parts.size() != field.count) {
        *error = QStringLiteral("%1 takes %2 comma-separated value(s)").arg(QLatin1String(field.name)).arg(field.count);
        return false;
    }
    // Works on a copy padded with zeros to the field's end, so a failure at any entry leaves the
    // caller's payload untouched.
    QByteArray updated = payload;
    const int end = offsetOf(field, field.count);
    if (updated.size() < end)
        updated.append(QByteArray(end - updated.size(), '\0'));
    for (int entry = 0; entry < field.count; ++entry) {
        const QString part = parts.at(entry).trimmed();
        bool ok = true;
        double value = 0;
        qint64 number = 0;
        switch (field.encoding) {
        case DriverField::UnsignedByte:
        case DriverField::SignedByte:
        case DriverField::Flag:
            // -128 to 255 admits both byte views; with only the low 8 bits written, -1 and 255
            // give the same byte.
            ok = parseRanged(part, -128, 255, &number);
            value = static_cast<double>(number);
            break;
        case DriverField::Le16:
            ok = parseRanged(part, 0, 0xFFFF, &number);
            value = static_cast<double>(number);
            break;
        case DriverField::Volts:
        case DriverField::Hours:
        case DriverField::KiloOhm:
            // Only a failed number conversion is refused here; the value then goes to encodeEntry
            // with no range check.
            value = part.toDouble(&ok);
            break;
        }
        if (!ok) {
            *error = QStringLiteral("%1: %2 is not a fitting value").arg(QLatin1String(field.name), part);
            return false;
        }
        encodeEntry(field, value, updated, offsetOf(field, entry));
    }
    payload = updated;
    return true;
}

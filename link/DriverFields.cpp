#include "link/DriverFields.h"

#include "link/ParameterCodec.h"

#include <QStringList>

namespace {
// Integers as a user writes them: decimal, or hexadecimal after 0x.
bool parseInteger(const QString &text, qint64 *value)
{
    bool ok = false;
    const QString trimmed = text.trimmed();
    if (trimmed.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        *value = trimmed.mid(2).toLongLong(&ok, 16);
    else
        *value = trimmed.toLongLong(&ok, 10);
    return ok;
}

}

bool DriverFields::parseRanged(const QString &text, qint64 low, qint64 high, qint64 *value)
{
    return parseInteger(text, value) && *value >= low && *value <= high;
}

const QList<DriverField> &DriverFields::all()
{
    static const QList<DriverField> table = {
        {"outputCurrent", 0x03, 0, 1, DriverField::Le16, true},
        {"dimMode", 0x02, 0, 1, DriverField::Byte, true},
        {"minDimLevel", 0x04, 0, 1, DriverField::Byte, true},
        {"maxDimLevel", 0x04, 1, 1, DriverField::Byte, false},
        {"startDimVoltage", 0x04, 2, 1, DriverField::Volts, true},
        {"endDimVoltage", 0x04, 3, 1, DriverField::Volts, true},
        {"minDimMode", 0x04, 4, 1, DriverField::Byte, true},
        {"scheduleHours", 0x0A, 0, 5, DriverField::Hours, true},
        {"scheduleMinutes", 0x0A, 0, 5, DriverField::Byte, false},
        {"scheduleLevels", 0x0B, 0, 5, DriverField::Byte, true},
        {"mtpMinLevel", 0x06, 0, 1, DriverField::Byte, true},
        {"mtpMaxLevel", 0x06, 1, 1, DriverField::Byte, false},
        {"deratingStart", 0x06, 2, 1, DriverField::KiloOhm, true},
        {"deratingEnd", 0x06, 4, 1, DriverField::KiloOhm, true},
        {"deratingStartCounts", 0x06, 2, 1, DriverField::Le16, false},
        {"deratingEndCounts", 0x06, 4, 1, DriverField::Le16, false},
        {"mtpEnabled", 0x07, 0, 1, DriverField::Byte, true},
        {"cloEnabled", 0x07, 1, 1, DriverField::Byte, true},
        {"eolEnabled", 0x07, 2, 1, DriverField::Byte, true},
        {"otpEnabled", 0x07, 3, 1, DriverField::Byte, true},
        {"cloTimer", 0x08, 0, 8, DriverField::SignedByte, true},
        {"cloLevel", 0x09, 0, 8, DriverField::SignedByte, true},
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

QString DriverFields::format(const DriverField &field, const QByteArray &payload)
{
    QStringList parts;
    for (int index = 0; index < field.count; ++index) {
        const int offset = field.offset + index;
        const quint8 raw = ParameterCodec::byteAt(payload, offset);
        switch (field.kind) {
        case DriverField::Byte:
            parts.append(QString::number(raw));
            break;
        case DriverField::SignedByte:
            parts.append(QString::number(static_cast<qint8>(raw)));
            break;
        case DriverField::Le16:
            parts.append(QString::number(ParameterCodec::readLe16(payload, offset)));
            break;
        case DriverField::Volts:
            parts.append(QString::number(ParameterCodec::byteToVoltage(raw)));
            break;
        case DriverField::Hours:
            parts.append(QString::number(ParameterCodec::minutesToHours(raw)));
            break;
        case DriverField::KiloOhm:
            parts.append(QString::number(ParameterCodec::countsToResistance(ParameterCodec::readLe16(payload, offset)),
                                         'f', 4));
            break;
        }
    }
    return parts.join(QLatin1Char(','));
}

bool DriverFields::parse(const DriverField &field, const QString &text, QByteArray &payload, QString *error)
{
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != field.count) {
        *error = QStringLiteral("%1 takes %2 comma-separated value(s)").arg(QLatin1String(field.name)).arg(field.count);
        return false;
    }
    QByteArray updated = payload;
    for (int index = 0; index < field.count; ++index) {
        const QString part = parts.at(index).trimmed();
        const int offset = field.offset + index;
        qint64 number = 0;
        bool ok = true;
        double real = part.toDouble(&ok);
        switch (field.kind) {
        case DriverField::Byte:
        case DriverField::SignedByte:
            ok = parseRanged(part, -128, 255, &number);
            updated[offset] = static_cast<char>(number & 0xFF);
            break;
        case DriverField::Le16:
            ok = parseRanged(part, 0, 0xFFFF, &number);
            updated[offset] = static_cast<char>(number & 0xFF);
            updated[offset + 1] = static_cast<char>((number >> 8) & 0xFF);
            break;
        case DriverField::Volts:
            updated[offset] = static_cast<char>(ParameterCodec::voltageToByte(real));
            break;
        case DriverField::Hours:
            updated[offset] = static_cast<char>(ParameterCodec::hoursToMinutes(real));
            break;
        case DriverField::KiloOhm: {
            const quint16 counts = ParameterCodec::resistanceToCounts(real);
            updated[offset] = static_cast<char>(counts & 0xFF);
            updated[offset + 1] = static_cast<char>(counts >> 8);
            break;
        }
        }
        if (!ok) {
            *error = QStringLiteral("%1: %2 is not a fitting value").arg(QLatin1String(field.name), part);
            return false;
        }
    }
    payload = updated;
    return true;
}

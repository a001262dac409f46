/*
 * Converts driver parameters between user units and wire bytes, and reads and writes fixed-width
 * integers in byte arrays. Every encoder scales, rounds through roundHalfAway and keeps only the
 * low 8 or 16 bits, so a value outside the field wraps instead of failing. The readers fetch each
 * byte through byteAt, so a short array reads as zeros.
 */
#include "link/ParameterCodec.h"

#include <cmath>
#include <limits>

namespace {
// The NTC sits in a divider with 10 kOhm on 5 V, read by a 10-bit converter of 0.00488 V a count.
constexpr double dividerKiloOhm = 10.0;
constexpr double supplyVolts = 5.0;
constexpr double voltsPerCount = 0.00488;
}

int ParameterCodec::roundHalfAway(double value)
{
    if (std::isnan(value))
        return 0;
    const double rounded = std::round(value);
    if (rounded >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (rounded <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(rounded);
}

quint8 ParameterCodec::voltageToByte(double volts)
{
    // Example: 12.4 V gives 124, and -0.5 V gives -5, whose low byte 0xFB comes back through
    // byteToVoltage's signed read as -0.5.
    return static_cast<quint8>(roundHalfAway(volts * 10.0) & 0xFF);
}

double ParameterCodec::byteToVoltage(quint8 raw)
{
    return static_cast<qint8>(raw) / 10.0;
}

quint8 ParameterCodec::hoursToMinutes(double hours)
{
    return static_cast<quint8>(roundHalfAway(hours * 60.0) & 0xFF);
}

double ParameterCodec::minutesToHours(quint8 raw)
{
    return raw / 60.0;
}

quint16 ParameterCodec::resistanceToCounts(double kiloOhm)
{
    // Example: 10 kOhm gives 10 / 20 * 5 / 0.00488 = 512.3 counts, stored as 512.
    const double counts = kiloOhm / (kiloOhm + dividerKiloOhm) * supplyVolts / voltsPerCount;
    return static_cast<quint16>(roundHalfAway(counts) & 0xFFFF);
}

double ParameterCodec::countsToResistance(quint16 counts)
{
    const double ratio = counts * voltsPerCount / supplyVolts;
    // The divider solved for R. Example: 512 counts gives a ratio of 0.4997 and about 9.99 kOhm.
    return ratio * dividerKiloOhm / (1.0 - ratio);
}

quint8 ParameterCodec::byteAt(const QByteArray &bytes, qint64 offset)
{
    if (offset < 0 || offset >= bytes.size())
        return 0;
    return static_cast<quint8>(bytes.at(offset));
}

quint16 ParameterCodec::readLe16(const QByteArray &bytes, int offset)
{
    // The second offset is widened to qint64, so an offset of the int maximum cannot overflow when
    // 1 is added.
    return static_cast<quint16>(byteAt(bytes, offset) | (byteAt(bytes, qint64(offset) + 1) << 8));
}

quint16 ParameterCodec::readBe16(const QByteArray &bytes, int offset)
{
    return static_cast<quint16>((byteAt(bytes, offset) << 8) | byteAt(bytes, qint64(offset) + 1));
}

quint32 ParameterCodec::readLe24(const QByteArray &bytes, int offset)
{
    return static_cast<quint32>(byteAt(bytes, offset)) | (static_cast<quint32>(byteAt(bytes, qint64(offset) + 1)) << 8)
           | (static_cast<quint32>(byteAt(bytes, qint64(offset) + 2)) << 16);
}

void ParameterCodec::appendLe16(QByteArray &bytes, quint16 value)
{
    bytes.append(static_cast<char>(value & 0xFF));
    bytes.append(static_cast<char>(value >> 8));
}

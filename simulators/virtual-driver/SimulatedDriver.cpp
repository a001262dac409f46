/*
 * Answers the tool's request frames as a driver would, from a parameter set that the tool's writes
 * change. answerTo looks up the command, then either acknowledges a write, storing its payload by
 * command code, or builds a query answer. Queries for the model, hours and firmware come from
 * dedicated fields; every other query echoes the payload of the matching write. The built answer
 * then passes through the switchable faults in a fixed order: corruption, garbling, truncation,
 * tail. setValue and dump give the control commands access to the same stored values by name.
 */
#include "SimulatedDriver.h"

#include "link/CommandWord.h"
#include "link/Crc16.h"
#include "link/DriverFields.h"
#include "link/DriverCommands.h"
#include "link/ParameterCodec.h"

#include <QStringList>

namespace {
// The single payload byte of an acknowledgement: accepted writes get 0x7E, refused ones 0x00.
constexpr char acceptedAck = 0x7E;
constexpr char refusedAck = 0x00;
// Hours are sent as three bytes, so neither counter may go above 0xFFFFFF.
constexpr quint32 hoursLimit = 0xFFFFFF;

bool parseRanged(const QString &text, qint64 low, qint64 high, qint64 *value)
{
    return DriverFields::parseRanged(text, low, high, value);
}
}


// What a new driver holds, as the payloads of the writes that set it, written out byte by byte
// (not made by the tool's own encoder, which tests check against this driver).
SimulatedDriver::SimulatedDriver()
    : m_written{
          {0x03, QByteArray::fromHex("bc02")},                 // 700 mA, low byte first
          {0x02, QByteArray::fromHex("00")},                   // 0~10V dimming
          {0x04, QByteArray::fromHex("0a64550c00")},           // 10 %, 100 %, 8.5 V, 1.2 V, dim to off
          {0x0A, QByteArray::fromHex("78b478b478")},           // 120, 180, 120, 180, 120 minutes
          {0x0B, QByteArray::fromHex("6450 3c4664")},          // 100, 80, 60, 70, 100 %
          {0x06, QByteArray::fromHex("3264 9401 5601")},       // 50 %, 100 %, 404 and 342 counts
          {0x07, QByteArray::fromHex("00000000")},             // MTP, CLO, EOL, OTP off
          {0x08, QByteArray::fromHex("000a14283c505a64")},     // 0, 10, 20, 40, 60, 80, 90, 100
          {0x09, QByteArray::fromHex("6464646464646464")},     // eight times 100 %
      }
{
}

QByteArray SimulatedDriver::answerTo(const QByteArray &request)
{
    // Anything shorter than 4 bytes cannot hold a code, a length and a CRC, so it gets no answer.
    if (m_silent || request.size() < 4)
        return QByteArray();
    const int code = static_cast<quint8>(request.at(0));
    const int length = static_cast<quint8>(request.at(1));
    // The lookup uses the code and the length together, so a known code announced with an
    // unexpected length counts as unknown and gets no answer.
    const DriverCommand *command = DriverCommands::byWord(code | (length << 8));
    if (!command)
        return QByteArray();
    const QByteArray payload = request.mid(2, length);
    QByteArray answer = command->writes ? acknowledge(code, payload) : frameAnswer(code, queryPayload(code));
    // The bit is flipped after frameAnswer has added the CRC, so the CRC still matches the true
    // answer. Byte 2 is the first payload byte.
    if (takeCorruption(code))
        answer[2] = static_cast<char>(answer.at(2) ^ 0x10);
    // Garbling runs after corruption and before truncation, so a truncated answer still carries
    // the garbled key byte.
    if (m_garbled)
        answer[0] = static_cast<char>(answer.at(0) | 0x80);   // a key that no answer has
    if (m_truncated)
        answer.truncate(2);
    // The tail goes after every fault, including after a truncated answer.
    return answer + m_tail;
}

void SimulatedDriver::corruptAnswers(int commandCode, int times)
{
    m_corruptions.append({commandCode, times});
}

void SimulatedDriver::corruptNone()
{
    m_corruptions.clear();
}

// The first matching entry in insertion order is used, whether it names this code or is for every
// command. A counted entry is removed when its count reaches zero: corruptAnswers(3, 2) spoils the
// next two answers to code 3, and the second of them removes the entry. An entry whose count is 0
// or below never runs out.
bool SimulatedDriver::takeCorruption(int code)
{
    for (int i = 0; i < m_corruptions.size(); ++i) {
        Corruption &corruption = m_corruptions[i];
        if (corruption.code != -1 && corruption.code != code)
            continue;
        if (corruption.remaining > 0 && --corruption.remaining == 0)
            m_corruptions.removeAt(i);
        return true;
    }
    return false;
}

QByteArray SimulatedDriver::acknowledge(int code, const QByteArray &payload)
{
    // Refusal is checked before forgetting, so a write that is both refused and forgotten gets
    // 0x00.
    if (isRefused(code))
        return frameAnswer(code, QByteArray(1, refusedAck));
    const bool forgotten = m_forgetAll || m_forgottenCodes.contains(code);
    // This write resets the LED module hours to 0, leaving the driver hours as they are, and its
    // payload is never stored. When the write is forgotten, the hours stay unchanged.
    if (code == CommandWord::resetOperationTime)
        m_ledModuleHours = forgotten ? m_ledModuleHours : 0;
    else if (!forgotten)
        m_written[code] = payload;
    return frameAnswer(code, QByteArray(1, acceptedAck));
}

QByteArray SimulatedDriver::queryPayload(int code) const
{
    QByteArray payload;
    switch (code) {
    case CommandWord::queryDriverSn:
        // The model code is sent high byte first: 4101 (0x1005) goes out as 10 05.
        payload.append(static_cast<char>(m_modelCode >> 8));
        payload.append(static_cast<char>(m_modelCode & 0xFF));
        break;
    case CommandWord::queryOperationTime:
        // Six bytes: the LED module hours and then the driver hours, each in three bytes, low byte
        // first. 1000 (0x0003E8) goes out as e8 03 00.
        for (const quint32 hours : {m_ledModuleHours, m_driverHours})
            for (int shift = 0; shift < 24; shift += 8)
                payload.append(static_cast<char>((hours >> shift) & 0xFF));
        break;
    case CommandWord::queryFwVersion:
        payload.append(static_cast<char>(m_fwVersion));
        break;
    default:
        // Any other query echoes the stored payload of the write whose code is this code minus the
        // query offset. A write that was never stored gives an empty payload, and an answer with
        // length 0.
        payload = m_written.value(code - DriverCommands::queryOffset);
        break;
    }
    return payload;
}

bool SimulatedDriver::isRefused(int code) const
{
    return m_refuseAll || m_refusedCodes.contains(code);
}

QByteArray SimulatedDriver::frameAnswer(int code, const QByteArray &payload) const
{
    QByteArray answer;
    answer.append(static_cast<char>(code));
    answer.append(static_cast<char>(payload.size()));
    answer.append(payload);
    if (m_checksum == Checksum::None)
        return answer;
    // The CRC covers the code, length and payload, and is computed before either CRC byte is
    // appended.
    const quint16 crc = Crc16::modbus(answer);
    const char high = static_cast<char>(crc >> 8);
    const char low = static_cast<char>(crc & 0xFF);
    answer.append(m_checksum == Checksum::HighFirst ? high : low);
    answer.append(m_checksum == Checksum::HighFirst ? low : high);
    return answer;
}

void SimulatedDriver::setChecksum(Checksum checksum)
{
    m_checksum = checksum;
}

void SimulatedDriver::setModelCode(quint16 modelCode)
{
    m_modelCode = modelCode;
}

void SimulatedDriver::setSilent(bool silent)
{
    m_silent = silent;
}

void SimulatedDriver::setGarbled(bool garbled)
{
    m_garbled = garbled;
}

void SimulatedDriver::setTruncated(bool truncated)
{
    m_truncated = truncated;
}

void SimulatedDriver::setTail(const QByteArray &tail)
{
    m_tail = tail;
}

void SimulatedDriver::refuseAll()
{
    m_refuseAll = true;
}

void SimulatedDriver::refuseNone()
{
    m_refuseAll = false;
    m_refusedCodes.clear();
}

void SimulatedDriver::refuseCode(int commandCode)
{
    m_refusedCodes.insert(commandCode);
}

void SimulatedDriver::forgetCode(int commandCode)
{
    m_forgottenCodes.insert(commandCode);
}

void SimulatedDriver::forgetAll()
{
    m_forgetAll = true;
}

void SimulatedDriver::forgetNone()
{
    m_forgetAll = false;
    m_forgottenCodes.clear();
}

bool SimulatedDriver::isSilent() const
{
    return m_silent;
}

// A command name is tried first. Failing that, a number from 0 to 0xFFFF is passed through
// CommandWord::code. Any other text gives -1.
int SimulatedDriver::commandCodeFrom(const QString &text)
{
    if (const DriverCommand *command = DriverCommands::byName(text))
        return command->code();
    qint64 value = 0;
    if (!parseRanged(text, 0, 0xFFFF, &value))
        return -1;
    return CommandWord::code(static_cast<int>(value));
}

// The four counters are checked against their own limits: 0xFFFF for modelCode, 0xFF for fwVersion
// and 0xFFFFFF for the two hour counts. Every other name is a parameter field and is parsed into
// the stored payload of that field's write command. operator[] creates that payload if it is
// missing, so it can appear before the tool has ever written it.
bool SimulatedDriver::setValue(const QString &name, const QString &value, QString *error)
{
    qint64 number = 0;
    if (name == QLatin1String("modelCode") || name == QLatin1String("operationHours")
        || name == QLatin1String("driverHours") || name == QLatin1String("fwVersion")) {
        const qint64 limit = name == QLatin1String("modelCode") ? 0xFFFF
                             : name == QLatin1String("fwVersion") ? 0xFF
                                                                   : qint64(hoursLimit);
        if (!parseRanged(value, 0, limit, &number)) {
            *error = QStringLiteral("%1 takes a whole number from 0 to %2").arg(name).arg(limit);
            return false;
        }
        if (name == QLatin1String("modelCode"))
            m_modelCode = static_cast<quint16>(number);
        else if (name == QLatin1String("operationHours"))
            m_ledModuleHours = static_cast<quint32>(number);
        else if (name == QLatin1String("driverHours"))
            m_driverHours = static_cast<quint32>(number);
        else
            m_fwVersion = static_cast<quint8>(number);
        return true;
    }
    if (const DriverField *field = DriverFields::byName(name))
        return DriverFields::parse(*field, value, m_written[CommandWord::code(field->writeWord)], error);
    *error = QStringLiteral("no value named %1").arg(name);
    return false;
}

// The order is modelCode, then every parameter field in DriverFields order, then both hour counts
// and fwVersion. A field whose write was never stored is formatted from an empty payload.
QList<QPair<QString, QString>> SimulatedDriver::dump() const
{
    QList<QPair<QString, QString>> values;
    values.append({QStringLiteral("modelCode"), QString::number(m_modelCode)});
    for (const DriverField &field : DriverFields::all())
        values.append({QLatin1String(field.name), DriverFields::format(field, m_written.value(CommandWord::code(field.writeWord)))});
    values.append({QStringLiteral("operationHours"), QString::number(m_ledModuleHours)});
    values.append({QStringLiteral("driverHours"), QString::number(m_driverHours)});
    values.append({QStringLiteral("fwVersion"), QString::number(m_fwVersion)});
    return values;
}

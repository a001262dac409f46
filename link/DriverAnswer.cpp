#include "link/DriverAnswer.h"

#include "link/Crc16.h"
#include "link/DriverCommands.h"
#include "link/ParameterCodec.h"

namespace {
constexpr quint8 acceptedAck = 0x7E;
}

DriverAnswer DriverAnswer::parse(const QByteArray &bytes)
{
    DriverAnswer answer;
    if (bytes.size() < 2)
        return answer;
    answer.m_key = ParameterCodec::readLe16(bytes, 0);
    const DriverCommand *command = DriverCommands::byAnswerKey(answer.m_key);
    if (command && checksumHolds(bytes, 2 + command->answerLength())) {
        answer.m_command = command;
        answer.m_payload = bytes.mid(2, command->answerLength());
        answer.m_checksum = bytes.size() > 2 + command->answerLength();
    }
    return answer;
}

// The protocol leaves the driver's checksum open. An answer that ends at its payload (the line
// went quiet there) is taken as it is; two bytes after it must be its CRC-16 in either byte
// order, else the payload was spoilt on the line and its values are not taken. One byte after
// it is a checksum cut short. Bytes after the CRC are ignored.
bool DriverAnswer::checksumHolds(const QByteArray &bytes, int payloadEnd)
{
    if (bytes.size() < payloadEnd)
        return false;
    const int trailing = bytes.size() - payloadEnd;
    if (trailing == 0)
        return true;
    if (trailing == 1)
        return false;
    const quint16 crc = Crc16::modbus(bytes.left(payloadEnd));
    const quint8 first = quint8(bytes.at(payloadEnd));
    const quint8 second = quint8(bytes.at(payloadEnd + 1));
    const quint8 high = quint8(crc >> 8);
    const quint8 low = quint8(crc & 0xFF);
    return (first == high && second == low) || (first == low && second == high);
}

QString DriverAnswer::traceTextFor(int answerKey)
{
    const DriverCommand *command = DriverCommands::byAnswerKey(answerKey);
    return command ? QString::fromLatin1(command->traceText) : QString();
}

bool DriverAnswer::isKnownKey(int answerKey)
{
    return DriverCommands::byAnswerKey(answerKey) != nullptr;
}

bool DriverAnswer::isWholeFrame(const QByteArray &bytes)
{
    if (bytes.size() < 2)
        return false;
    const DriverCommand *command = DriverCommands::byAnswerKey(ParameterCodec::readLe16(bytes, 0));
    const int payloadEnd = 2 + (command ? command->answerLength() : 0);
    return command && bytes.size() == payloadEnd + 2 && checksumHolds(bytes, payloadEnd);
}

bool DriverAnswer::isRecognised() const
{
    return m_command != nullptr;
}

int DriverAnswer::commandWord() const
{
    return m_command ? m_command->word : 0;
}

int DriverAnswer::key() const
{
    return m_key;
}

QByteArray DriverAnswer::payload() const
{
    return m_payload;
}

QString DriverAnswer::traceText() const
{
    return m_command ? QString::fromLatin1(m_command->traceText) : QString();
}

bool DriverAnswer::isAccepted() const
{
    return !m_payload.isEmpty() && ParameterCodec::byteAt(m_payload, 0) == acceptedAck;
}

quint16 DriverAnswer::modelCode() const
{
    return ParameterCodec::readBe16(m_payload, 0);
}

quint32 DriverAnswer::ledModuleHours() const
{
    return ParameterCodec::readLe24(m_payload, 0);
}

quint32 DriverAnswer::driverHours() const
{
    return ParameterCodec::readLe24(m_payload, 3);
}

quint8 DriverAnswer::fwVersion() const
{
    return ParameterCodec::byteAt(m_payload, 0);
}

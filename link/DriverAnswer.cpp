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
    // A payload whose CRC does not check was spoilt on the line: its values are not taken.
    if (command && isWholeFrame(bytes.left(2 + command->answerLength() + 2))) {
        answer.m_command = command;
        answer.m_payload = bytes.mid(2, command->answerLength());
    }
    return answer;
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
    if (!command || bytes.size() != payloadEnd + 2)
        return false;
    QByteArray frame = bytes.left(payloadEnd);
    Crc16::appendHighFirst(frame);
    return frame == bytes;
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

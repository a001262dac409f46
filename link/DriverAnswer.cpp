#include "link/DriverAnswer.h"

#include "link/AnswerKey.h"
#include "link/CommandWord.h"
#include "link/ParameterCodec.h"

namespace {
constexpr quint8 acceptedAck = 0x7E;
constexpr int scheduleSteps = 5;
constexpr int cloPoints = 8;

struct KnownAnswer
{
    int key;
    const char *traceText;
};

const KnownAnswer knownAnswers[] = {
    {AnswerKey::queryDriverSn, "Query Driver S/N"},
    {AnswerKey::setDimMode, "setDimMode"},
    {AnswerKey::setOutputCurrent, "Setting Output Current"},
    {AnswerKey::setDimFunction, "setDimFunction"},
    {AnswerKey::setModuleThermalDerating, "setModuleThermalDerating"},
    {AnswerKey::setFunctionEnable, "setFunctionEnable"},
    {AnswerKey::setConstantLumenTimmer, "setConstantLumenTimmer"},
    {AnswerKey::setConstantLumenLevel, "setConstantLumenLevel"},
    {AnswerKey::setScheduleDimTimmer, "setScheduleDimTimmer"},
    {AnswerKey::setScheduleDimLevel, "setScheduleDimLevel"},
    {AnswerKey::resetOperationTime, ""},
    {AnswerKey::queryDimmingMode, "queryDimmingMode"},
    {AnswerKey::queryOutputCurrent, "Query Output Current"},
    {AnswerKey::queryDimFunction, "queryDimFunction"},
    {AnswerKey::queryModuleThermalDerating, "queryModuleThermalDerating"},
    {AnswerKey::queryFunctionEnable, "queryFunctionEnable"},
    {AnswerKey::queryConstantLumenTimmer, "queryConstantLumenTimmer"},
    {AnswerKey::queryConstantLumenLevel, "queryConstantLumenLevel"},
    {AnswerKey::queryScheduleDimTimmer, "queryScheduleDimTimmer"},
    {AnswerKey::queryScheduleDimLevel, "queryScheduleDimLevel"},
    {AnswerKey::queryOperationTime, "queryOperationTime"},
    {AnswerKey::queryFwVersion, "queryFwVersion"},
};

const KnownAnswer *findKnown(int answerKey)
{
    for (const KnownAnswer &known : knownAnswers)
        if (known.key == answerKey)
            return &known;
    return nullptr;
}
}

DriverAnswer DriverAnswer::parse(const QByteArray &bytes)
{
    DriverAnswer answer;
    if (bytes.size() < 2)
        return answer;
    answer.m_key = ParameterCodec::readLe16(bytes, 0);
    const int announced = AnswerKey::payloadLength(answer.m_key);
    if (isKnownKey(answer.m_key) && bytes.size() >= 2 + announced) {
        answer.m_recognised = true;
        answer.m_payload = bytes.mid(2, announced);
    }
    return answer;
}

QString DriverAnswer::traceTextFor(int answerKey)
{
    const KnownAnswer *known = findKnown(answerKey);
    return known ? QString::fromLatin1(known->traceText) : QString();
}

bool DriverAnswer::isKnownKey(int answerKey)
{
    return findKnown(answerKey) != nullptr;
}

bool DriverAnswer::isRecognised() const
{
    return m_recognised;
}

int DriverAnswer::key() const
{
    return m_key;
}

int DriverAnswer::commandWord() const
{
    if (!m_recognised)
        return 0;
    const int code = AnswerKey::code(m_key);
    for (int word : {CommandWord::queryDriverSn, CommandWord::setDimMode, CommandWord::setOutputCurrent,
                     CommandWord::setDimFunction, CommandWord::setModuleThermalDerating, CommandWord::setFunctionEnable,
                     CommandWord::setConstantLumenTimmer, CommandWord::setConstantLumenLevel,
                     CommandWord::setScheduleDimTimmer, CommandWord::setScheduleDimLevel,
                     CommandWord::resetOperationTime, CommandWord::queryDimmingMode, CommandWord::queryOutputCurrent,
                     CommandWord::queryDimFunction, CommandWord::queryModuleThermalDerating,
                     CommandWord::queryFunctionEnable, CommandWord::queryConstantLumenTimmer,
                     CommandWord::queryConstantLumenLevel, CommandWord::queryScheduleDimTimmer,
                     CommandWord::queryScheduleDimLevel, CommandWord::queryOperationTime, CommandWord::queryFwVersion})
        if (CommandWord::code(word) == code)
            return word;
    return 0;
}

QByteArray DriverAnswer::payload() const
{
    return m_payload;
}

QString DriverAnswer::traceText() const
{
    return m_recognised ? traceTextFor(m_key) : QString();
}

bool DriverAnswer::isAccepted() const
{
    return !m_payload.isEmpty() && unsignedByte(0) == acceptedAck;
}

quint16 DriverAnswer::modelCode() const
{
    return ParameterCodec::readBe16(m_payload, 0);
}

qint16 DriverAnswer::outputCurrent() const
{
    return static_cast<qint16>(ParameterCodec::readLe16(m_payload, 0));
}

qint8 DriverAnswer::dimMode() const
{
    return signedByte(0);
}

DriverAnswer::DimFunction DriverAnswer::dimFunction() const
{
    return DimFunction{signedByte(0), signedByte(2) / 10.0, signedByte(3) / 10.0, signedByte(4)};
}

QList<double> DriverAnswer::scheduleHours() const
{
    QList<double> hours;
    for (int step = 0; step < scheduleSteps; ++step)
        hours.append(ParameterCodec::minutesToHours(unsignedByte(step)));
    return hours;
}

QList<int> DriverAnswer::scheduleLevels() const
{
    QList<int> levels;
    for (int step = 0; step < scheduleSteps; ++step)
        levels.append(unsignedByte(step));
    return levels;
}

DriverAnswer::FunctionFlags DriverAnswer::functionEnable() const
{
    return FunctionFlags{unsignedByte(0) != 0, unsignedByte(1) != 0, unsignedByte(2) != 0, unsignedByte(3) != 0};
}

DriverAnswer::Derating DriverAnswer::derating() const
{
    return Derating{signedByte(0), ParameterCodec::countsToResistance(ParameterCodec::readLe16(m_payload, 2)),
                    ParameterCodec::countsToResistance(ParameterCodec::readLe16(m_payload, 4))};
}

QList<int> DriverAnswer::cloValues() const
{
    QList<int> values;
    for (int point = 0; point < cloPoints; ++point)
        values.append(signedByte(point));
    return values;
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
    return unsignedByte(0);
}

qint8 DriverAnswer::signedByte(int offset) const
{
    return static_cast<qint8>(ParameterCodec::byteAt(m_payload, offset));
}

quint8 DriverAnswer::unsignedByte(int offset) const
{
    return ParameterCodec::byteAt(m_payload, offset);
}

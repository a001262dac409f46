#include "link/DriverFrames.h"

#include "link/CommandWord.h"
#include "link/Crc16.h"
#include "link/DriverCommands.h"
#include "link/DriverSettings.h"
#include "link/ParameterCodec.h"

namespace {
constexpr int maximumLevel = 100;   // sent in the "maximum level" byte; drivers ignore it
constexpr int scheduleSteps = DriverSettings::scheduleSteps;
constexpr int cloPoints = DriverSettings::cloPoints;

char byteOf(int value)
{
    return static_cast<char>(value & 0xFF);
}
}

bool DriverFrames::isKnownCommand(int commandWord)
{
    return DriverCommands::byWord(commandWord) != nullptr;
}

QByteArray DriverFrames::build(int commandWord, const DriverSettings &settings)
{
    QByteArray frame;
    frame.append(byteOf(CommandWord::code(commandWord)));
    frame.append(byteOf(CommandWord::payloadLength(commandWord)));
    if (isKnownCommand(commandWord))
        frame.append(payloadFor(commandWord, settings));
    Crc16::appendHighFirst(frame);
    return frame;
}

QByteArray DriverFrames::payloadFor(int commandWord, const DriverSettings &settings)
{
    QByteArray payload;
    switch (commandWord) {
    case CommandWord::setDimMode:
        payload.append(byteOf(settings.dimMode));
        break;
    case CommandWord::setOutputCurrent:
        ParameterCodec::appendLe16(payload, settings.outputCurrent);
        break;
    case CommandWord::setDimFunction:
        payload = dimFunctionPayload(settings);
        break;
    case CommandWord::setModuleThermalDerating:
        payload = deratingPayload(settings);
        break;
    case CommandWord::setFunctionEnable:
        payload = functionEnablePayload(settings);
        break;
    case CommandWord::setConstantLumenTimmer:
        payload = lowBytesPayload(settings.cloTimer, cloPoints);
        break;
    case CommandWord::setConstantLumenLevel:
        payload = lowBytesPayload(settings.cloLevel, cloPoints);
        break;
    case CommandWord::setScheduleDimTimmer:
        payload = scheduleMinutesPayload(settings.scheduleHours);
        break;
    case CommandWord::setScheduleDimLevel:
        payload = lowBytesPayload(settings.scheduleLevels, scheduleSteps);
        break;
    default:   // the queries and resetOperationTime carry no payload
        break;
    }
    return payload;
}

QByteArray DriverFrames::dimFunctionPayload(const DriverSettings &settings)
{
    QByteArray payload;
    payload.append(byteOf(settings.minDimLevel));
    payload.append(byteOf(maximumLevel));
    payload.append(static_cast<char>(ParameterCodec::voltageToByte(settings.startDimVoltage)));
    payload.append(static_cast<char>(ParameterCodec::voltageToByte(settings.endDimVoltage)));
    payload.append(byteOf(settings.minDimMode ? 1 : 0));
    return payload;
}

QByteArray DriverFrames::deratingPayload(const DriverSettings &settings)
{
    QByteArray payload;
    payload.append(byteOf(settings.mtpMinLevel));
    payload.append(byteOf(maximumLevel));
    ParameterCodec::appendLe16(payload, ParameterCodec::resistanceToCounts(settings.deratingStart));
    ParameterCodec::appendLe16(payload, ParameterCodec::resistanceToCounts(settings.deratingEnd));
    return payload;
}

QByteArray DriverFrames::functionEnablePayload(const DriverSettings &settings)
{
    QByteArray payload;
    payload.append(byteOf(settings.mtpEnabled ? 1 : 0));
    payload.append(byteOf(settings.cloEnabled ? 1 : 0));
    payload.append(byteOf(settings.eolEnabled ? 1 : 0));
    payload.append(byteOf(settings.otpEnabled ? 1 : 0));
    return payload;
}

QByteArray DriverFrames::scheduleMinutesPayload(const QList<double> &hours)
{
    QByteArray payload;
    for (int step = 0; step < scheduleSteps; ++step)
        payload.append(static_cast<char>(step < hours.size() ? ParameterCodec::hoursToMinutes(hours.at(step)) : 0));
    return payload;
}

QByteArray DriverFrames::lowBytesPayload(const QList<int> &values, int count)
{
    QByteArray payload;
    for (int index = 0; index < count; ++index)
        payload.append(byteOf(index < values.size() ? values.at(index) : 0));
    return payload;
}

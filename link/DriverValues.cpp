#include "link/DriverValues.h"

#include "link/CommandWord.h"
#include "link/DriverAnswer.h"
#include "link/DriverCommands.h"

namespace {
void takeDimFunction(const DriverAnswer &answer, DriverSettings &settings)
{
    const DriverAnswer::DimFunction dim = answer.dimFunction();
    settings.minDimLevel = dim.minDimLevel;
    settings.startDimVoltage = dim.startDimVoltage;
    settings.endDimVoltage = dim.endDimVoltage;
    settings.minDimMode = dim.minDimMode != 0;
}

void takeFlags(const DriverAnswer &answer, DriverSettings &settings)
{
    const DriverAnswer::FunctionFlags flags = answer.functionEnable();
    settings.mtpEnabled = flags.mtp;
    settings.cloEnabled = flags.clo;
    settings.eolEnabled = flags.eol;
    settings.otpEnabled = flags.otp;
}

void takeDerating(const DriverAnswer &answer, DriverSettings &settings)
{
    const DriverAnswer::Derating derating = answer.derating();
    settings.mtpMinLevel = derating.minLevel;
    settings.deratingStart = derating.deratingStart;
    settings.deratingEnd = derating.deratingEnd;
}
}

bool DriverValues::take(const DriverAnswer &answer)
{
    if (answer.isRecognised())
        payloads.insert(CommandWord::code(answer.commandWord()) - DriverCommands::queryOffset, answer.payload());
    switch (answer.commandWord()) {
    case CommandWord::queryDriverSn:
        modelCode = answer.modelCode();
        return true;
    case CommandWord::queryOutputCurrent:
        settings.outputCurrent = static_cast<quint16>(answer.outputCurrent());
        return true;
    case CommandWord::queryDimmingMode:
        settings.dimMode = answer.dimMode();
        return true;
    case CommandWord::queryDimFunction:
        takeDimFunction(answer, settings);
        return true;
    case CommandWord::queryScheduleDimTimmer:
        settings.scheduleHours = answer.scheduleHours();
        return true;
    case CommandWord::queryScheduleDimLevel:
        settings.scheduleLevels = answer.scheduleLevels();
        return true;
    case CommandWord::queryFunctionEnable:
        takeFlags(answer, settings);
        return true;
    case CommandWord::queryModuleThermalDerating:
        takeDerating(answer, settings);
        return true;
    case CommandWord::queryConstantLumenTimmer:
        settings.cloTimer = answer.cloValues();
        return true;
    case CommandWord::queryConstantLumenLevel:
        settings.cloLevel = answer.cloValues();
        return true;
    case CommandWord::queryOperationTime:
        ledModuleHours = answer.ledModuleHours();
        driverHours = answer.driverHours();
        return true;
    case CommandWord::queryFwVersion:
        fwVersion = answer.fwVersion();
        return true;
    default:
        return false;
    }
}

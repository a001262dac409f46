// Feeds arbitrary bytes to the answer parser and every payload decoder: none may read past the end.
#include "link/DriverAnswer.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<int>(size));
    const DriverAnswer answer = DriverAnswer::parse(bytes);
    if (answer.isRecognised() && answer.payload().size() != ((answer.key() >> 8) & 0xFF))
        __builtin_trap();   // a recognised answer holds exactly the announced payload
    if (!answer.isRecognised() && (!answer.payload().isEmpty() || !answer.traceText().isEmpty()))
        __builtin_trap();
    if (answer.isRecognised() != (answer.commandWord() != 0))
        __builtin_trap();
    if (answer.isRecognised() && (answer.commandWord() & 0xFF) != (answer.key() & 0xFF))
        __builtin_trap();   // a recognised answer belongs to the command whose code it carries

    volatile double sink = 0;
    sink += answer.isAccepted();
    sink += answer.modelCode() + answer.outputCurrent() + answer.dimMode() + answer.fwVersion();
    const DriverAnswer::DimFunction dim = answer.dimFunction();
    sink += dim.minDimLevel + dim.startDimVoltage + dim.endDimVoltage + dim.minDimMode;
    for (const double hours : answer.scheduleHours())
        sink += hours;
    for (const int level : answer.scheduleLevels())
        sink += level;
    const DriverAnswer::FunctionFlags flags = answer.functionEnable();
    sink += flags.mtp + flags.clo + flags.eol + flags.otp;
    const DriverAnswer::Derating derating = answer.derating();
    sink += derating.minLevel + derating.deratingStart + derating.deratingEnd;
    for (const int value : answer.cloValues())
        sink += value;
    sink += answer.ledModuleHours() + answer.driverHours();
    (void)sink;
    return 0;
}

// Feeds arbitrary bytes to the answer parser and every payload decoder: none may read past the end.
#include "link/DriverAnswer.h"
#include "link/DriverValues.h"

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
    sink += answer.modelCode() + answer.fwVersion() + answer.ledModuleHours() + answer.driverHours();
    DriverValues values;
    if (values.take(answer) && !answer.isRecognised())
        __builtin_trap();   // nothing is taken from an answer that was not recognised
    for (const double hours : values.settings.scheduleHours)
        sink += hours;
    for (const int level : values.settings.cloLevel)
        sink += level;
    sink += values.settings.deratingStart + values.settings.startDimVoltage;
    (void)sink;
    return 0;
}

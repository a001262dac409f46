/*
 * Takes one recognised answer into the gathered values. The model code, the two hour counters and
 * the firmware revision each come from their own query. Every other query's fields go through
 * DriverFields into the settings, and its payload is kept as it came.
 */
#include "link/DriverValues.h"

#include "link/CommandWord.h"
#include "link/DriverAnswer.h"
#include "link/DriverCommands.h"
#include "link/DriverFields.h"

bool DriverValues::take(const DriverAnswer &answer)
{
    if (!answer.isRecognised())
        return false;
    const int code = CommandWord::code(answer.commandWord());
    switch (answer.commandWord()) {
    case CommandWord::queryDriverSn:
        modelCode = answer.modelCode();
        return true;
    case CommandWord::queryOperationTime:
        ledModuleHours = answer.ledModuleHours();
        driverHours = answer.driverHours();
        return true;
    case CommandWord::queryFwVersion:
        fwVersion = answer.fwVersion();
        return true;
    default:
        // Where DriverFields takes nothing from the answer, no payload is stored.
        if (!DriverFields::takeAnswer(code, answer.payload(), settings))
            return false;   // an acknowledgement
        // Each payload is keyed by the write command's code, found by taking queryOffset from the
        // query's code.
        payloads.insert(code - DriverCommands::queryOffset, answer.payload());
        return true;
    }
}

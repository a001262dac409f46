/*
 * Builds a request frame as code byte, length byte, table-encoded payload and CRC; unknown and
 * query words get no payload bytes.
 */
#include "link/DriverFrames.h"

#include "link/CommandWord.h"
#include "link/Crc16.h"
#include "link/DriverCommands.h"
#include "link/DriverFields.h"

bool DriverFrames::isKnownCommand(int commandWord)
{
    return DriverCommands::byWord(commandWord) != nullptr;
}

QByteArray DriverFrames::build(int commandWord, const DriverSettings &settings)
{
    QByteArray frame;
    frame.append(static_cast<char>(CommandWord::code(commandWord)));
    frame.append(static_cast<char>(CommandWord::payloadLength(commandWord)));
    frame.append(DriverFields::payloadFor(commandWord, settings));
    Crc16::appendHighFirst(frame);
    return frame;
}

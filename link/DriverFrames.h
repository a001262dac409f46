// Builds the request frames of the driver's command protocol from a parameter set.
#pragma once

#include "link/DriverSettings.h"

#include <QByteArray>

class DriverFrames
{
public:
    // Code, length (high byte of the word), payload from settings, CRC high byte first.
    // A command word not in the table: its two bytes, no payload, CRC.
    // The payload always has the length that the word announces: list entries that are
    // missing are sent as 0, entries beyond that length are not sent.
    static QByteArray build(int commandWord, const DriverSettings &settings);

    // Whether the command word is one of the words the tool sends (a row of DriverCommands).
    static bool isKnownCommand(int commandWord);
};

// Everything a read gathers from one driver: its model code, its settings as it holds
// them, its two hour counters and its firmware revision.
#pragma once

#include "link/DriverSettings.h"

#include <QByteArray>
#include <QMap>
#include <QtGlobal>

class DriverAnswer;

struct DriverValues
{
    quint16 modelCode = 0;
    DriverSettings settings;
    quint32 ledModuleHours = 0;
    quint32 driverHours = 0;
    int fwVersion = 0;
    // Each query's payload as it came, by the code of the write command that sets those
    // values (the query's code less 0x10), for reading them out by name as the driver holds them.
    QMap<int, QByteArray> payloads;

    // Takes the values one recognised answer carries; false when it carries none
    // (an acknowledgement, or an unrecognised answer).
    bool take(const DriverAnswer &answer);
};

// Lists the serial ports the tool may use: the system's ports, plus the virtual driver's device when one is named.
#pragma once

#include "link/SerialPortEntry.h"

#include <QList>

class SerialPortScanner
{
public:
    // The system's ports from QSerialPortInfo, in its order. When the environment
    // variable LEDCONFIG_VIRTUAL_PORT names a device path that exists, that device is
    // appended as a programming tool (manufacturer "FTDI", 0x0403:0x6001, serial "VIRTUAL").
    static QList<SerialPortEntry> availablePorts();

    // The first programming tool of the list: manufacturer exactly "FTDI", vendor 0x0403, product 0x6001.
    static SerialPortEntry findProgrammingTool(const QList<SerialPortEntry> &ports);
    static bool isProgrammingTool(const SerialPortEntry &port);
    // The entry that LEDCONFIG_VIRTUAL_PORT adds (serial number "VIRTUAL").
    static bool isVirtualTool(const SerialPortEntry &port);

    // Whether a port of that name is still in the list.
    static bool contains(const QList<SerialPortEntry> &ports, const QString &portName);
};

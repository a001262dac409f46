// One serial port as the enumeration reports it: name and the USB adapter's identity.
#pragma once

#include <QString>

struct SerialPortEntry
{
    QString portName;
    QString manufacturer;
    quint16 vendorId = 0;
    quint16 productId = 0;
    QString serialNumber;
    QString systemLocation;   // the device node, e.g. /dev/ttyUSB0

    bool isNull() const { return portName.isEmpty(); }
};

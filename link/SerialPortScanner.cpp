/*
 * Builds the port list from QSerialPortInfo and can append one virtual tool named by
 * LEDCONFIG_VIRTUAL_PORT. It then picks the programming tool by its exact manufacturer, vendor and
 * product. The virtual entry is given that same identity, so findProgrammingTool accepts it as it
 * would a real adapter. isVirtualTool tells it apart by its serial number and by its port name
 * being its device path.
 */
#include "link/SerialPortScanner.h"

#include <QFileInfo>
#include <QSerialPortInfo>

namespace {
const quint16 kFtdiVendor = 0x0403;

QString virtualSerialNumber()
{
    return QStringLiteral("VIRTUAL");
}
const quint16 kFtdiProduct = 0x6001;

SerialPortEntry entryFor(const QSerialPortInfo &info)
{
    SerialPortEntry entry;
    entry.portName = info.portName();
    entry.manufacturer = info.manufacturer();
    // A port without a vendor or product identifier gets 0 here, and 0 never matches the tool's
    // identity.
    entry.vendorId = info.hasVendorIdentifier() ? info.vendorIdentifier() : 0;
    entry.productId = info.hasProductIdentifier() ? info.productIdentifier() : 0;
    entry.serialNumber = info.serialNumber();
    entry.systemLocation = info.systemLocation();
    return entry;
}
}

QList<SerialPortEntry> SerialPortScanner::availablePorts()
{
    QList<SerialPortEntry> ports;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
        ports.append(entryFor(info));

    const QString virtualPort = qEnvironmentVariable("LEDCONFIG_VIRTUAL_PORT");
    // An unset variable, or one that names a path that does not exist, adds no entry.
    if (!virtualPort.isEmpty() && QFileInfo::exists(virtualPort)) {
        SerialPortEntry entry;
        entry.portName = virtualPort;
        entry.manufacturer = QStringLiteral("FTDI");
        entry.vendorId = kFtdiVendor;
        entry.productId = kFtdiProduct;
        entry.serialNumber = virtualSerialNumber();
        entry.systemLocation = virtualPort;
        ports.append(entry);
    }
    return ports;
}

SerialPortEntry SerialPortScanner::findProgrammingTool(const QList<SerialPortEntry> &ports)
{
    for (const SerialPortEntry &port : ports) {
        if (isProgrammingTool(port))
            return port;
    }
    // When no port matches, the result is an empty entry whose isNull() is true.
    return {};
}

bool SerialPortScanner::isVirtualTool(const SerialPortEntry &port)
{
    return port.serialNumber == virtualSerialNumber() && port.portName == port.systemLocation;
}

bool SerialPortScanner::isProgrammingTool(const SerialPortEntry &port)
{
    return port.manufacturer == QLatin1String("FTDI") && port.vendorId == kFtdiVendor && port.productId == kFtdiProduct;
}

bool SerialPortScanner::contains(const QList<SerialPortEntry> &ports, const QString &portName)
{
    for (const SerialPortEntry &port : ports) {
        if (port.portName == portName)
            return true;
    }
    return false;
}

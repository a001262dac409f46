#include "link/NamedPortLocator.h"

#include <QFile>
#include <QFileInfo>
#include <QSerialPortInfo>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

NamedPortLocator::NamedPortLocator(const QString &path)
    : path(path)
{
}

namespace {
// Whether the device at path is a terminal (a serial port, a pseudo-terminal). A device this
// user may not open counts as one: opening it for the exchange says what is wrong.
bool isTerminal(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return errno == EACCES || errno == EPERM || errno == EBUSY;
    const bool terminal = ::isatty(fd) == 1;
    ::close(fd);
    return terminal;
}

// The adapter's serial number as the system lists it; for a port the system does not list
// (a pseudo-terminal), the port itself.
QString serialNumberOf(const QString &path)
{
    const QString location = QFileInfo(path).canonicalFilePath();
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
        if (info.systemLocation() == location && !info.serialNumber().isEmpty())
            return info.serialNumber();
    return QStringLiteral("port %1").arg(path);
}
}

SerialPortEntry NamedPortLocator::findTool()
{
    SerialPortEntry tool;
    notUsable.clear();
    if (!QFileInfo::exists(path))
        return tool;
    if (!isTerminal(path)) {
        notUsable = QStringLiteral("%1 is not a serial port").arg(path);
        return tool;
    }
    tool.portName = path;
    tool.systemLocation = path;
    tool.serialNumber = serialNumberOf(path);
    return tool;
}

bool NamedPortLocator::isPresent(const SerialPortEntry &tool)
{
    return QFileInfo::exists(tool.systemLocation);
}


#include "link/ToolLocator.h"

#include "link/SerialPortScanner.h"

#include <QFileInfo>
#include <QString>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace {
// When /dev last changed: a serial adapter plugged in or pulled out adds or removes a node
// there, which moves the folder's modification time. One stat() instead of listing the
// ports, which walks sysfs for every device. 0 where there is no such folder to look at.
qint64 deviceFolderStamp()
{
#ifdef Q_OS_UNIX
    struct stat folder {};
    if (::stat("/dev", &folder) == 0)
        return qint64(folder.st_mtim.tv_sec) * 1000000000 + folder.st_mtim.tv_nsec;
#endif
    return 0;
}

class SystemToolLocator : public ToolLocator
{
public:
    // Lists the ports while the device folder has changed lately, or while the virtual
    // tool's device is there; otherwise nothing new can have come. A new adapter's details
    // may reach the system a little after its node, so a change is listed a few times over.
    SerialPortEntry findTool() override
    {
        const qint64 stamp = deviceFolderStamp();
        if (stamp == 0 || stamp != stampAtLastListing)
            listingsLeft = listingsAfterChange;
        stampAtLastListing = stamp;
        if (listingsLeft == 0 && !virtualToolPresent())
            return {};
        listingsLeft = qMax(0, listingsLeft - 1);
        return SerialPortScanner::findProgrammingTool(SerialPortScanner::availablePorts());
    }

    // A linked tool is still there while its device node is; without a node to look at,
    // the port list tells.
    bool isPresent(const SerialPortEntry &tool) override
    {
        // The virtual tool is the device the variable names now, not one it named before.
        if (SerialPortScanner::isVirtualTool(tool))
            return tool.portName == qEnvironmentVariable("LEDCONFIG_VIRTUAL_PORT") && virtualToolPresent();
#ifdef Q_OS_UNIX
        if (!tool.systemLocation.isEmpty())
            return QFileInfo::exists(tool.systemLocation);
#endif
        return SerialPortScanner::contains(SerialPortScanner::availablePorts(), tool.portName);
    }

private:
    static bool virtualToolPresent()
    {
        const QString path = qEnvironmentVariable("LEDCONFIG_VIRTUAL_PORT");
        return !path.isEmpty() && QFileInfo::exists(path);
    }

    static constexpr int listingsAfterChange = 3;
    int listingsLeft = listingsAfterChange;
    qint64 stampAtLastListing = -1;
};
}

ToolLocator &ToolLocator::system()
{
    static SystemToolLocator locator;
    return locator;
}

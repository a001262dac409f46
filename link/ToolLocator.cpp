#include "link/ToolLocator.h"

#include "link/SerialPortScanner.h"

namespace {
class SystemToolLocator : public ToolLocator
{
public:
    SerialPortEntry findTool() override
    {
        return SerialPortScanner::findProgrammingTool(SerialPortScanner::availablePorts());
    }

    bool isPresent(const SerialPortEntry &tool) override
    {
        return SerialPortScanner::contains(SerialPortScanner::availablePorts(), tool.portName);
    }
};
}

ToolLocator &ToolLocator::system()
{
    static SystemToolLocator locator;
    return locator;
}

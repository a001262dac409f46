// Where the programming tool is: the search while nothing is linked, and the check that
// a linked tool is still there. A seam, so tests can plug and unplug a simulated tool.
#pragma once

#include "link/SerialPortEntry.h"

class ToolLocator
{
public:
    virtual ~ToolLocator() = default;

    // The first programming tool attached, or an empty entry.
    virtual SerialPortEntry findTool() = 0;
    // Whether the tool found earlier is still attached.
    virtual bool isPresent(const SerialPortEntry &tool) = 0;

    // The system's serial ports (and the virtual tool named by LEDCONFIG_VIRTUAL_PORT).
    static ToolLocator &system();
};

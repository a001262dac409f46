// The main window on a simulated tool: built, linked at once, and run on the tool's virtual clock.
#pragma once

#include "app/MainWindow.h"

#include <memory>

class SimulatedTool;

class SimulatedWindow
{
public:
    // Builds the window on the simulated tool (linked in its constructor while the tool is plugged).
    static std::unique_ptr<MainWindow> create(SimulatedTool &tool);
    static MainWindow::Link linkOf(SimulatedTool &tool);
    // The read that shows the driver has ended: its firmware revision is shown and no read is
    // under way any more (the revision shows before the read's closing model query).
    static bool readEnded(MainWindow &window, int fwRevision);
};

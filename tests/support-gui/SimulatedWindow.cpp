/*
 * Builds the main window on a simulated tool by handing its constructor a Link whose transport and
 * tool access are both the tool's link and whose clock is the tool's virtual clock, and judges
 * when a driver's read has ended.
 */
#include "support-gui/SimulatedWindow.h"

#include "support/SimulatedTool.h"

std::unique_ptr<MainWindow> SimulatedWindow::create(SimulatedTool &tool)
{
    return std::make_unique<MainWindow>(linkOf(tool));
}

MainWindow::Link SimulatedWindow::linkOf(SimulatedTool &tool)
{
    MainWindow::Link link;
    link.transport = &tool.link();
    link.tools = &tool.link();
    link.clock = &tool.clock();
    return link;
}

bool SimulatedWindow::readEnded(MainWindow &window, int fwRevision)
{
    return window.fwRevision() == fwRevision && window.driverSession().state() != DriverSession::State::Reading;
}

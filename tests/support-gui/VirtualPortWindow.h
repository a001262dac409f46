// Builds the main window on a virtual driver's device and waits for the read it starts by itself.
#pragma once

#include <QString>

#include <memory>

class MainWindow;

class VirtualPortWindow
{
public:
    // Points LEDCONFIG_VIRTUAL_PORT at the device and builds the window, which links in its
    // constructor. The variable stays set: a later search finds the device again.
    static std::unique_ptr<MainWindow> create(const QString &devicePath);

    // The read a linked driver of a known model gets by itself: the progress dialog comes within
    // showTimeoutMs, goes again within readTimeoutMs, and every one of the twelve steps was read.
    static bool waitForWholeRead(MainWindow &window, int showTimeoutMs, int readTimeoutMs);
};

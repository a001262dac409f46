// A programming tool named by its port: a path such as /dev/ttyUSB0, a USB position under
// /dev/serial/by-path (which stays when identical adapters are swapped) or an adapter's serial
// number under /dev/serial/by-id. Any serial port at that path is taken; a path that is there
// but is no terminal device (a file, /dev/null) is not, and says so.
#pragma once

#include "link/ToolLocator.h"

#include <QString>

class NamedPortLocator : public ToolLocator
{
public:
    explicit NamedPortLocator(const QString &path);
    SerialPortEntry findTool() override;
    bool isPresent(const SerialPortEntry &tool) override;
    QString problem() const { return notUsable; }

private:
    QString path;
    QString notUsable;
};


/*
 * Sets and clears one environment variable holding a device path, for as long as an object lives
 * or directly through the static calls.
 */
#include "support/VirtualPortVariable.h"

#include <QFile>

VirtualPortVariable::VirtualPortVariable(const QString &devicePath)
{
    set(devicePath);
}

VirtualPortVariable::~VirtualPortVariable()
{
    unset();
}

const char *VirtualPortVariable::name()
{
    return "LEDCONFIG_VIRTUAL_PORT";
}

void VirtualPortVariable::set(const QString &devicePath)
{
    qputenv(name(), QFile::encodeName(devicePath));
}

void VirtualPortVariable::unset()
{
    qunsetenv(name());
}

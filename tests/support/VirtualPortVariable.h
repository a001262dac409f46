// Points the main window at a virtual driver's device through LEDCONFIG_VIRTUAL_PORT.
#pragma once

#include <QString>

class VirtualPortVariable
{
public:
    // Sets the variable for as long as this object lives.
    explicit VirtualPortVariable(const QString &devicePath);
    ~VirtualPortVariable();
    VirtualPortVariable(const VirtualPortVariable &) = delete;
    VirtualPortVariable &operator=(const VirtualPortVariable &) = delete;

    static const char *name();
    static void set(const QString &devicePath);
    static void unset();
};

// The folders the tool finds its own files in: beside its executable, and in the installed
// layout the package's data folder (the product list) and library folder (the NFC reader library).
#pragma once

#include <QString>

class InstallLayout
{
public:
    // The folder of the running executable.
    static QString executableDir();

    // <prefix>/share/ledconfig and <prefix>/lib/ledconfig, with <prefix> the folder above the
    // executable's: /usr/share/ledconfig and /usr/lib/ledconfig for /usr/bin/ledconfig. Set by
    // the build relative to the executable's folder, never taken from the environment.
    static QString dataDir();
    static QString libraryDir();

    // Tests only: an installed tree in a temporary folder, given by the folder that stands in for
    // the executable's (<root>/bin); the other two follow from it. An empty folder ends this.
    static void setExecutableDirForTesting(const QString &folder);
};

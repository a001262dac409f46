#include "base/InstallLayout.h"

#include <QCoreApplication>
#include <QDir>

// LEDCONFIG_DATA_DIR and LEDCONFIG_LIB_DIR come from the build's install folders, relative to
// the folder the executable is installed in, so the same executable works under any prefix.

namespace {
QString &testExecutableDir()
{
    static QString folder;
    return folder;
}

QString besideExecutable(const char *relativePath)
{
    return QDir::cleanPath(QDir(InstallLayout::executableDir()).absoluteFilePath(QString::fromUtf8(relativePath)));
}
}

QString InstallLayout::executableDir()
{
    const QString &folder = testExecutableDir();
    return folder.isEmpty() ? QCoreApplication::applicationDirPath() : folder;
}

QString InstallLayout::dataDir()
{
    return besideExecutable(LEDCONFIG_DATA_DIR);
}

QString InstallLayout::libraryDir()
{
    return besideExecutable(LEDCONFIG_LIB_DIR);
}

void InstallLayout::setExecutableDirForTesting(const QString &folder)
{
    testExecutableDir() = folder;
}

/*
 * Creates the three folders under a temporary root and points InstallLayout at its bin folder
 * until the destructor resets it.
 */
#include "support/TemporaryLayout.h"

#include "base/InstallLayout.h"

#include <QDir>

TemporaryLayout::TemporaryLayout()
{
    QDir dir(root.path());
    // made is true only when the root exists and all three folders were created; && stops at the
    // first failure.
    made = root.isValid() && dir.mkpath(QStringLiteral("bin")) && dir.mkpath(QStringLiteral("share/ledconfig"))
           && dir.mkpath(QStringLiteral("lib/ledconfig"));
    // Set even when creation failed, so InstallLayout still looks inside the temporary root.
    InstallLayout::setExecutableDirForTesting(executableDir());
}

TemporaryLayout::~TemporaryLayout()
{
    // An empty folder puts InstallLayout back on the real executable folder.
    InstallLayout::setExecutableDirForTesting(QString());
}

bool TemporaryLayout::isValid() const
{
    return made;
}

QString TemporaryLayout::executableDir() const
{
    return folder("bin");
}

QString TemporaryLayout::dataDir() const
{
    return folder("share/ledconfig");
}

QString TemporaryLayout::libraryDir() const
{
    return folder("lib/ledconfig");
}

QString TemporaryLayout::folder(const char *name) const
{
    return QDir(root.path()).filePath(QString::fromLatin1(name));
}

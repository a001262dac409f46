// Keeps every QSettings of a test program in a temporary folder of its own, away from the user's settings.
#pragma once

#include <QString>
#include <QTemporaryDir>

class SettingsSandbox
{
public:
    // Points native and ini settings of both scopes into the folder (QStandardPaths in test mode);
    // false when the folder could not be made.
    bool enter();
    QString path() const;

private:
    QTemporaryDir folder;
};

/*
 * Points every QSettings and QStandardPaths lookup at a temporary folder that lives as long as the
 * object.
 */
#include "support/SettingsSandbox.h"

#include <QSettings>
#include <QStandardPaths>

bool SettingsSandbox::enter()
{
    // Test mode is switched on before the folder check, so it stays on even when enter() returns
    // false.
    QStandardPaths::setTestModeEnabled(true);
    if (!folder.isValid())
        return false;
    // System-scope settings go to a "system" folder inside the user-scope one.
    const QString system = folder.path() + QStringLiteral("/system");
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder.path());
    QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, system);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::SystemScope, system);
    return true;
}

QString SettingsSandbox::path() const
{
    return folder.path();
}

/*
 * Reads and writes the tool's settings through QSettings under one fixed organisation and
 * application name, opening a fresh QSettings for each call. Unset keys fall back to defaults:
 * waitForQuiet and dashboard network access to false, verification after programming to true, and
 * the serial pattern, operator list and broker to empty. The broker address is trimmed of
 * surrounding spaces, so a value of only spaces counts as empty.
 */
#include "base/ToolSettings.h"

#include <QSettings>

QString ToolSettings::organisation()
{
    return QStringLiteral("Corvane");
}

QString ToolSettings::application()
{
    return QStringLiteral("ledconfig");
}

bool ToolSettings::waitForQuiet()
{
    const QSettings settings(organisation(), application());
    return settings.value(QStringLiteral("link/waitForQuiet"), false).toBool();
}

bool ToolSettings::verifyAfterProgramming()
{
    const QSettings settings(organisation(), application());
    return settings.value(QStringLiteral("program/verify"), true).toBool();
}

void ToolSettings::setVerifyAfterProgramming(bool verify)
{
    QSettings settings(organisation(), application());
    settings.setValue(QStringLiteral("program/verify"), verify);
}

QString ToolSettings::serialPattern()
{
    const QSettings settings(organisation(), application());
    return settings.value(QStringLiteral("station/serialPattern")).toString();
}

QStringList ToolSettings::operators()
{
    const QSettings settings(organisation(), application());
    return settings.value(QStringLiteral("station/operators")).toStringList();
}

bool ToolSettings::dashboardAllowsNetwork()
{
    const QSettings settings(organisation(), application());
    return settings.value(QStringLiteral("dashboard/allowNetwork"), false).toBool();
}

QString ToolSettings::mesBroker()
{
    const QSettings settings(organisation(), application());
    return settings.value(QStringLiteral("cfx/broker")).toString().trimmed();
}

/*
 * Supplies the QSettings organisation and application names, and reads link/waitForQuiet, which is
 * false when unset.
 */
#include "app/ToolSettings.h"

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

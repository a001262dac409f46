/*
 * Builds a StationSettings from the QSettings of the tool's organisation and application, keeping
 * the struct's defaults where a stored number is missing or out of range, and tidying the head
 * list and the recipe folder.
 */
#include "station/StationSettings.h"

#include "base/ToolSettings.h"

#include <QSettings>

StationSettings StationSettings::load()
{
    const QSettings stored(ToolSettings::organisation(), ToolSettings::application());
    StationSettings settings;
    settings.serialPattern = ToolSettings::serialPattern();
    settings.operators = ToolSettings::operators();
    bool ok = false;
    // A missing or non-numeric value leaves ok false, so the default of 30 minutes stays; a
    // negative value is ignored too, while 0 is taken.
    const double idle = stored.value(QStringLiteral("station/idleMinutes")).toDouble(&ok);
    if (ok && idle >= 0)
        settings.idleMinutes = idle;
    settings.scannerPort = stored.value(QStringLiteral("station/scannerPort")).toString();
    // Likewise the baud: an unreadable, zero or negative value keeps 9600.
    const int baud = stored.value(QStringLiteral("station/scannerBaud")).toInt(&ok);
    if (ok && baud > 0)
        settings.scannerBaud = baud;
    settings.labelQueue = stored.value(QStringLiteral("station/labelQueue")).toString();
    settings.labelTemplate = stored.value(QStringLiteral("station/labelTemplate")).toString();
    settings.heads = stored.value(QStringLiteral("station/heads")).toStringList();
    // Empty entries and repeats are dropped so that each head port is listed only once.
    settings.heads.removeAll(QString());
    settings.heads.removeDuplicates();
    settings.recipeFolder = stored.value(QStringLiteral("station/recipeFolder")).toString().trimmed();
    return settings;
}

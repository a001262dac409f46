/*
 * Builds the CFX settings from the stored QSettings, keeping each field's default when its key is
 * absent or blank after trimming.
 */
#include "cfx/CfxSettings.h"

#include "base/ToolSettings.h"
#include "records/RecordSettings.h"

#include <QSettings>

CfxSettings CfxSettings::load()
{
    const QSettings stored(ToolSettings::organisation(), ToolSettings::application());
    CfxSettings settings;
    // The broker comes from ToolSettings, not from this group's stored values.
    settings.broker = ToolSettings::mesBroker();
    const QString address = stored.value(QStringLiteral("cfx/address")).toString().trimmed();
    if (!address.isEmpty())
        settings.address = address;
    settings.handle = stored.value(QStringLiteral("cfx/handle")).toString().trimmed();
    if (settings.handle.isEmpty())
        settings.handle = defaultHandle();
    // Out-of-range values are clamped, not refused: 0 becomes 1 and 900 becomes 300; a value that
    // is not a number gives toInt 0 and so 1.
    settings.heartbeatSeconds =
        qBound(1, stored.value(QStringLiteral("cfx/heartbeatSeconds"), settings.heartbeatSeconds).toInt(), 300);
    settings.credentialsFile = stored.value(QStringLiteral("cfx/credentials")).toString().trimmed();
    // Clamped the same way, into 1 to 3600 seconds.
    settings.retryMaxSeconds =
        qBound(1, stored.value(QStringLiteral("cfx/retryMaxSeconds"), settings.retryMaxSeconds).toInt(), 3600);
    const QString lane = stored.value(QStringLiteral("cfx/lane")).toString().trimmed();
    if (!lane.isEmpty())
        settings.lane = lane;
    settings.workOrdersAddress = stored.value(QStringLiteral("cfx/workOrdersAddress")).toString().trimmed();
    settings.recordFile = RecordSettings::load().file;
    settings.listen = stored.value(QStringLiteral("cfx/listen")).toString().trimmed();
    return settings;
}

// Vendor.Model.Serial: the tool's maker and name, and the station's host name as its serial
// (dots there would split the handle, so they become dashes).
QString CfxSettings::defaultHandle()
{
    QString host = RecordSettings::hostName();
    // Example: a host named line7.plant gives the serial line7-plant.
    host.replace(QLatin1Char('.'), QLatin1Char('-'));
    // An empty host name falls back to the serial "station".
    return QStringLiteral("%1.%2.%3").arg(ToolSettings::organisation(), ToolSettings::application(),
                                           host.isEmpty() ? QStringLiteral("station") : host);
}

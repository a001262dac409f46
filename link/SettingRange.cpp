#include "link/SettingRange.h"

#include "link/ParameterCodec.h"

#include <cmath>

SettingRange SettingRange::of(double low, double high, int decimals, const QString &unit)
{
    SettingRange range;
    range.low = low;
    range.high = high;
    range.decimals = decimals;
    range.unit = unit;
    return range;
}

bool SettingRange::contains(double value) const
{
    if (std::isnan(value))
        return false;
    const double scale = std::pow(10.0, decimals);
    // Beyond the int range the rounding holds the value at its ends, which lie outside any range here.
    const double rounded = ParameterCodec::roundHalfAway(value * scale) / scale;
    return rounded >= low && rounded <= high;
}

QString SettingRange::text() const
{
    if (high < low)
        return QStringLiteral("none");
    QString text = QStringLiteral("%1 ~ %2").arg(low, 0, 'f', decimals).arg(high, 0, 'f', decimals);
    if (!unit.isEmpty())
        text += QLatin1Char(' ') + unit;
    return text;
}

#include "files/SettingLimits.h"

#include "link/ParameterCodec.h"

#include <QStringList>

#include <cmath>

namespace {
const int wideDimRangeCode = 4;
const int smartDimSteps = 5;

SettingRange range(double low, double high, int decimals, const QString &unit)
{
    SettingRange result;
    result.low = low;
    result.high = high;
    result.decimals = decimals;
    result.unit = unit;
    return result;
}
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

QList<int> SettingLimits::presetCurrents(const ProductRecord &product)
{
    QList<int> currents;
    for (int current = product.minCurrent; current <= product.maxCurrent; current += presetCurrentStep)
        currents.append(current);
    return currents;
}

SettingRange SettingLimits::presetCurrentIndex(const ProductRecord &product)
{
    const QList<int> currents = presetCurrents(product);
    QStringList shown;
    for (int i = 0; i < currents.size(); ++i)
        if (i < 2 || i == currents.size() - 1)
            shown << QString::number(currents.at(i));
    if (currents.size() > 3)
        shown.insert(2, QStringLiteral("..."));
    return range(0, currents.size() - 1, 0,
                 QStringLiteral("(index into the list %1 mA)").arg(shown.join(QStringLiteral(", "))));
}

SettingRange SettingLimits::customCurrent(const ProductRecord &product)
{
    const int low = product.minCurrent;
    const int high = qMax<int>(product.minCurrent, product.maxCurrent);
    return range(low, high, 0, QStringLiteral("mA"));
}

bool SettingLimits::hasWideDimRange(const ProductRecord &product)
{
    return product.dimRangeCode == wideDimRangeCode;
}

SettingRange SettingLimits::startDimVoltage(const ProductRecord &product)
{
    return range(5.0, hasWideDimRange(product) ? 9.2 : 8.5, 1, QStringLiteral("V"));
}

SettingRange SettingLimits::endDimVoltage(const ProductRecord &product)
{
    return range(hasWideDimRange(product) ? 0.7 : 1.2, 2.0, 1, QStringLiteral("V"));
}

SettingRange SettingLimits::minDimLevel()
{
    return range(10, 90, 0, QStringLiteral("%"));
}

SettingRange SettingLimits::mtpMinLevel()
{
    return range(10, 100, 0, QStringLiteral("%"));
}

SettingRange SettingLimits::deratingResistance()
{
    return range(0.0, 99.99, 2, QStringLiteral("kOhm"));
}

SettingRange SettingLimits::cloLevel()
{
    return range(50, 100, 0, QStringLiteral("%"));
}

SettingRange SettingLimits::cloTime(int column)
{
    return range(column == 0 ? 0 : 1, 100, 0, QStringLiteral("thousand h"));
}

SettingRange SettingLimits::smartDimLevel()
{
    return range(10, 100, 0, QStringLiteral("%"));
}

SettingRange SettingLimits::smartDimHours(int step)
{
    const bool outer = step == 0 || step == smartDimSteps - 1;
    return range(outer ? 1.0 : 0.5, 4.0, 1, QStringLiteral("h"));
}

SettingRange SettingLimits::powerOnHour()
{
    return range(0, 23, 0, QString());
}

SettingRange SettingLimits::choice()
{
    return range(0, 1, 0, QString());
}

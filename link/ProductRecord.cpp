/*
 * Derives the preset currents and the input ranges of one product record, and finds a record by
 * its model code.
 */
#include "link/ProductRecord.h"

namespace {
const int wideDimRangeCode = 4;
}

QList<int> ProductRecord::presetCurrents() const
{
    QList<int> currents;
    // Example: 700 to 1000 mA gives 700, 750, ... 1000. A maximum that falls between steps ends
    // the list at the last step below it.
    for (int current = minCurrent; current <= maxCurrent; current += presetCurrentStep)
        currents.append(current);
    return currents;
}

SettingRange ProductRecord::currentRange() const
{
    return SettingRange::of(minCurrent, qMax(minCurrent, maxCurrent), 0, QStringLiteral("mA"));
}

bool ProductRecord::hasWideDimRange() const
{
    return dimRangeCode == wideDimRangeCode;
}

SettingRange ProductRecord::startDimVoltageRange() const
{
    return SettingRange::of(5.0, hasWideDimRange() ? 9.2 : 8.5, 1, QStringLiteral("V"));
}

SettingRange ProductRecord::endDimVoltageRange() const
{
    return SettingRange::of(hasWideDimRange() ? 0.7 : 1.2, 2.0, 1, QStringLiteral("V"));
}

int ProductRecord::indexOfModel(const QList<ProductRecord> &records, quint16 modelCode)
{
    for (int i = 0; i < records.size(); ++i)
        if (records.at(i).modelCode == modelCode)
            return i;
    return -1;
}

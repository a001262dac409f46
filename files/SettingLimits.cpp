/*
 * Gives each setting's range, mostly by asking DriverFields::range for a parameter by name. The
 * output current and dim voltages pass the product, since their limits differ by product. The
 * constant lumen times and smart dim hours pass an empty ProductRecord together with the column or
 * step, since only that position changes their range. The preset current index and the power-on
 * hour are built here rather than taken from the parameter table.
 */
#include "files/SettingLimits.h"

#include "link/DriverFields.h"

#include <QStringList>

// The range is 0 to size − 1, and the text shows the first two entries and the last. For {350,
// 500, 700, 1050} the loop collects "350, 500, 1050" and "..." goes in at place 2, giving "350,
// 500, ..., 1050". Three or fewer entries are all listed with no ellipsis. An empty list gives the
// range 0 ~ −1 with nothing listed.
SettingRange SettingLimits::presetCurrentIndex(const ProductRecord &product)
{
    const QList<int> currents = product.presetCurrents();
    QStringList shown;
    for (int i = 0; i < currents.size(); ++i)
        if (i < 2 || i == currents.size() - 1)
            shown << QString::number(currents.at(i));
    if (currents.size() > 3)
        shown.insert(2, QStringLiteral("..."));
    return SettingRange::of(0, currents.size() - 1, 0,
                            QStringLiteral("(index into the list %1 mA)").arg(shown.join(QStringLiteral(", "))));
}

SettingRange SettingLimits::customCurrent(const ProductRecord &product)
{
    return DriverFields::range("outputCurrent", product);
}

SettingRange SettingLimits::startDimVoltage(const ProductRecord &product)
{
    return DriverFields::range("startDimVoltage", product);
}

SettingRange SettingLimits::endDimVoltage(const ProductRecord &product)
{
    return DriverFields::range("endDimVoltage", product);
}

SettingRange SettingLimits::minDimLevel()
{
    return DriverFields::range("minDimLevel");
}

SettingRange SettingLimits::mtpMinLevel()
{
    return DriverFields::range("mtpMinLevel");
}

SettingRange SettingLimits::deratingResistance()
{
    return DriverFields::range("deratingStart");
}

SettingRange SettingLimits::cloLevel()
{
    return DriverFields::range("cloLevel");
}

// The empty ProductRecord only fills the argument; the column alone selects the first column's
// wider range.
SettingRange SettingLimits::cloTime(int column)
{
    return DriverFields::range("cloTimer", ProductRecord(), column);
}

SettingRange SettingLimits::smartDimLevel()
{
    return DriverFields::range("scheduleLevels");
}

SettingRange SettingLimits::smartDimHours(int step)
{
    return DriverFields::range("scheduleHours", ProductRecord(), step);
}

// Built here, not from the parameter table: the power-on hour is a profile field only.
SettingRange SettingLimits::powerOnHour()
{
    return SettingRange::of(0, 23, 0);
}

// The minimum dim mode's range serves every two-way choice and every flag's allowed text.
SettingRange SettingLimits::choice()
{
    return DriverFields::range("minDimMode");
}

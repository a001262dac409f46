// The range of every setting the tool lets a user choose, by the names the window's panels and
// curve dialogs and a profile's check use, so a profile can ask for nothing the window would not
// allow. The driver's settings take theirs from the parameter table (link/DriverFields), whose
// output current and dim voltages depend on the product; the rest are a profile's own fields.
#pragma once

#include "link/ProductRecord.h"
#include "link/SettingRange.h"

#include <QString>

class SettingLimits
{
public:
    // The indexes into the product's preset current list (high below low when it is empty).
    static SettingRange presetCurrentIndex(const ProductRecord &product);
    // A custom current: minCurrent to maxCurrent in mA; a maximum below the minimum leaves
    // the minimum alone, as a spin box given such a range does.
    static SettingRange customCurrent(const ProductRecord &product);

    // 0~10V dimming over the product's narrow or wide range.
    static SettingRange startDimVoltage(const ProductRecord &product); // 5.0 ~ 8.5 or 9.2 V
    static SettingRange endDimVoltage(const ProductRecord &product);   // 1.2 or 0.7 ~ 2.0 V
    static SettingRange minDimLevel();                                 // 10 ~ 90 %

    static SettingRange mtpMinLevel();        // thermal derating minimum level, 10 ~ 100 %
    static SettingRange deratingResistance(); // derating start and end, 0.00 ~ 99.99 kOhm

    // Constant lumen table: levels 50 ~ 100 %, times in thousands of hours. The first column's
    // time is not typed in (the window shows it read-only): 0 ~ 100; the others 1 ~ 100.
    static SettingRange cloLevel();
    static SettingRange cloTime(int column);

    // Smart timer dim: step levels 10 ~ 100 %; the first and last step last 1 ~ 4 h, the
    // three between them 0.5 ~ 4 h. The power-on time is a whole hour of the day, 0 ~ 23.
    static SettingRange smartDimLevel();
    static SettingRange smartDimHours(int step);
    static SettingRange powerOnHour();

    // A choice of two (preset or custom current, 0~10V or smart dim, dim to off or minimum dim).
    static SettingRange choice();
};

// The values a user may choose for one setting: its bounds, the decimals an input shows and the unit.
#pragma once

#include <QString>

struct SettingRange
{
    double low = 0.0;
    double high = 0.0;
    int decimals = 0;   // the places an input shows; a value is held to the range as rounded to them
    QString unit;       // after the numbers in text(): "mA", "%", "V", "kOhm", "h"

    static SettingRange of(double low, double high, int decimals, const QString &unit = QString());

    // Whether the value, rounded half away from zero to the range's decimals as the driver's
    // encodings round it, lies within low and high. Not-a-number is never within.
    bool contains(double value) const;
    // "700 ~ 1400 mA", "0.5 ~ 4.0 h"; "none" for a range with high below low.
    QString text() const;
};

// The range of every driver setting the tool lets a user choose: the one table that the main
// window's panels and curve dialogs take their input ranges from and that a profile is checked
// against before it is programmed, so a profile can ask for nothing the window would not allow.
// The output current and the dim voltages depend on the product; the rest are the same for all.
#pragma once

#include "link/ProductRecord.h"

#include <QList>
#include <QString>

struct SettingRange
{
    double low = 0.0;
    double high = 0.0;
    int decimals = 0;   // the places an input shows; a value is held to the range as rounded to them
    QString unit;       // after the numbers in text(): "mA", "%", "V", "kOhm", "h"

    // Whether the value, rounded half away from zero to the range's decimals as the driver's
    // encodings round it, lies within low and high. Not-a-number is never within.
    bool contains(double value) const;
    // "700 ~ 1400 mA", "0.5 ~ 4.0 h"; "none" for a range with high below low.
    QString text() const;
};

class SettingLimits
{
public:
    // The preset current list runs from the product's minimum current in steps of this size.
    static constexpr int presetCurrentStep = 50;

    // The preset current list: minCurrent, minCurrent + 50, ... up to maxCurrent (empty when
    // the maximum lies below the minimum).
    static QList<int> presetCurrents(const ProductRecord &product);
    // The indexes into that list (high below low when the list is empty).
    static SettingRange presetCurrentIndex(const ProductRecord &product);
    // A custom current: minCurrent to maxCurrent in mA; a maximum below the minimum leaves
    // the minimum alone, as a spin box given such a range does.
    static SettingRange customCurrent(const ProductRecord &product);

    // 0~10V dimming: a product with dim range code 4 dims over the wide range (start up to
    // 9.2 V, end down to 0.7 V), any other over the narrow one (8.5 V, 1.2 V).
    static bool hasWideDimRange(const ProductRecord &product);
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

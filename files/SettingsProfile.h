// Between what a driver holds (DriverSettings) and the one-line profile: a profile line of the
// values written or read back for the production record, and the settings a profile file
// asks a program run to write.
#pragma once

#include "files/Profile.h"
#include "link/ProductRecord.h"
#include "link/DriverSettings.h"

#include <QString>
#include <QStringList>

class SettingsProfile
{
public:
    // The profile of these settings: the current as a custom value in mA, the smart dim
    // schedule as its steps, the power-on hour at its default (no driver holds it).
    static Profile fromSettings(const DriverSettings &settings, int modelCode);
    // The settings a profile line of the record stands for, the other way round: the current
    // as its value in mA (a preset index is taken as it is), the dim function and its end mode
    // as the driver's dim mode and flag. EOL and OTP, which no profile holds, are left off.
    static DriverSettings recordedSettings(const Profile &profile);

    // What keeps the profile from being programmed to the product, one line a field in the
    // order of the text form, each naming the field (Profile::fieldName, with its position
    // counted from 1) and its allowed range: a field that was no value of its kind, a value
    // outside the field's range in SettingLimits (the current and the dim voltages as the
    // product allows them), constant lumen times that do not rise. Empty when it can be.
    static QStringList check(const Profile &profile, const ProductRecord &product);

    // The settings a profile asks for, over the values a driver holds now (EOL and OTP are
    // not in a profile, so they stay as held). A preset current is the product's list entry
    // at its index. False, with the lines of check() joined by "; " as the reason, when the
    // profile does not pass check().
    static bool toSettings(const Profile &profile, const ProductRecord &product, const DriverSettings &held,
                           DriverSettings *settings, QString *error);
};

// Between what a driver holds (DriverSettings) and the one-line profile: a profile line of the
// values written or read back for the production record, and the settings a profile file
// asks a program run to write.
#pragma once

#include "files/Profile.h"
#include "files/ProductRecord.h"
#include "link/DriverSettings.h"

#include <QString>

class SettingsProfile
{
public:
    // The profile of these settings: the current as a custom value in mA, the smart dim
    // schedule as its steps, the power-on hour at its default (no driver holds it).
    static Profile fromSettings(const DriverSettings &settings, int modelCode);

    // The settings a profile asks for, over the values a driver holds now (EOL and OTP are
    // not in a profile, so they stay as held). A preset current is the product's list entry
    // at its index; false with a reason when there is no such entry.
    static bool toSettings(const Profile &profile, const ProductRecord &product, const DriverSettings &held,
                           DriverSettings *settings, QString *error);
};

#include "files/SettingsProfile.h"

#include <QCoreApplication>

namespace {
const int presetStepMilliampere = 50;
}

Profile SettingsProfile::fromSettings(const DriverSettings &settings, int modelCode)
{
    Profile profile;
    profile.modelCode = static_cast<qint16>(modelCode);
    profile.currentMode = 1;
    profile.currentValue = settings.outputCurrent;
    profile.mtpEnabled = settings.mtpEnabled;
    profile.deratingStart = settings.deratingStart;
    profile.deratingEnd = settings.deratingEnd;
    profile.mtpMinLevel = settings.mtpMinLevel;
    profile.cloEnabled = settings.cloEnabled;
    profile.cloTimer = settings.cloTimer;
    profile.cloLevel = settings.cloLevel;
    profile.dimFunction = settings.dimMode == 0 ? 0 : 1;
    profile.dimEndMode = settings.minDimMode ? 1 : 0;
    profile.minDimLevel = settings.minDimLevel;
    profile.startDimVoltage = settings.startDimVoltage;
    profile.endDimVoltage = settings.endDimVoltage;
    profile.outputOverride = settings.dimMode == 2;
    profile.stepLevels = settings.scheduleLevels;
    profile.stepDurations = settings.scheduleHours;
    return profile;
}

bool SettingsProfile::toSettings(const Profile &profile, const ProductRecord &product, const DriverSettings &held,
                                 DriverSettings *settings, QString *error)
{
    DriverSettings wanted = held;
    if (profile.currentMode == 0) {
        const int current = product.minCurrent + presetStepMilliampere * profile.currentValue;
        if (profile.currentValue < 0 || current > product.maxCurrent) {
            *error = QCoreApplication::translate("SettingsProfile", "the preset current %1 is not in the list of %2")
                         .arg(profile.currentValue)
                         .arg(product.name);
            return false;
        }
        wanted.outputCurrent = static_cast<quint16>(current);
    } else {
        wanted.outputCurrent = static_cast<quint16>(profile.currentValue);
    }
    wanted.dimMode = profile.dimFunction == 0 ? 0 : (profile.outputOverride ? 2 : 1);
    wanted.minDimLevel = profile.minDimLevel;
    wanted.startDimVoltage = profile.startDimVoltage;
    wanted.endDimVoltage = profile.endDimVoltage;
    wanted.minDimMode = profile.dimEndMode != 0;
    wanted.scheduleHours = profile.stepDurations;
    wanted.scheduleLevels = profile.stepLevels;
    wanted.mtpMinLevel = profile.mtpMinLevel;
    wanted.deratingStart = profile.deratingStart;
    wanted.deratingEnd = profile.deratingEnd;
    wanted.mtpEnabled = profile.mtpEnabled;
    wanted.cloEnabled = profile.cloEnabled;
    wanted.cloTimer = profile.cloTimer;
    wanted.cloLevel = profile.cloLevel;
    *settings = wanted;
    return true;
}

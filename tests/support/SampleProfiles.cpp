/*
 * Fills one profile for model 4102 with fixed values set by hand.
 */
#include "support/SampleProfiles.h"

Profile SampleProfiles::model4102()
{
    Profile profile;
    profile.modelCode = 4102;
    profile.currentMode = 1;
    profile.currentValue = 950;
    profile.mtpEnabled = true;
    profile.deratingStart = 7.5;
    profile.deratingEnd = 5.0;
    profile.mtpMinLevel = 40;
    profile.cloEnabled = true;
    // Eight timer points, rising from 0 to 100, each paired with the level below it at the same
    // index.
    profile.cloTimer = {0, 10, 20, 40, 60, 80, 90, 100};
    profile.cloLevel = {70, 75, 80, 85, 90, 95, 98, 100};
    profile.dimFunction = 1;
    profile.dimEndMode = 1;
    profile.minDimLevel = 30;
    profile.startDimVoltage = 8.0;
    profile.endDimVoltage = 1.5;
    profile.outputOverride = true;
    profile.powerOnHour = 19;
    // Five levels, each paired with the duration at the same index.
    profile.stepLevels = {90, 80, 70, 60, 50};
    profile.stepDurations = {1.0, 2.5, 4.0, 1.5, 3.0};
    return profile;
}

// Profiles for tests of the profile checks and the command-line program.
#pragma once

#include "files/Profile.h"

class SampleProfiles
{
public:
    // For the 700 ~ 1400 mA model 4102 of the narrow dim range: every value inside its range and
    // none at its default, so a round trip shows each one.
    static Profile model4102();
};

// One step of the smart timer dimming schedule: an output level held for a number of hours.
#pragma once

struct SmartDimStep
{
    int level = 0;         // percent of full output during the step
    double duration = 0.0; // hours
};

inline bool operator==(const SmartDimStep &a, const SmartDimStep &b)
{
    return a.level == b.level && a.duration == b.duration;
}

inline bool operator!=(const SmartDimStep &a, const SmartDimStep &b)
{
    return !(a == b);
}

#include "link/DriverDefaults.h"

// Built with operator<< rather than brace lists: gcc 12 misreports brace lists in
// default member initialisers as dangling pointers when optimising.

QList<int> DriverDefaults::cloTimer()
{
    return QList<int>() << 0 << 10 << 20 << 40 << 60 << 80 << 90 << 100;
}

QList<int> DriverDefaults::cloLevel()
{
    return QList<int>() << 100 << 100 << 100 << 100 << 100 << 100 << 100 << 100;
}

QList<double> DriverDefaults::scheduleHours()
{
    return QList<double>() << 2.0 << 3.0 << 2.0 << 3.0 << 2.0;
}

QList<int> DriverDefaults::scheduleLevels()
{
    return QList<int>() << 100 << 80 << 60 << 70 << 100;
}

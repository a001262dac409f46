// The driver parameter set's list values at start-up, shared by the settings and profile records.
#pragma once

#include <QList>

class DriverDefaults
{
public:
    static QList<int> cloTimer();          // thousands of hours: 0, 10, 20, 40, 60, 80, 90, 100
    static QList<int> cloLevel();          // percent: eight times 100
    static QList<double> scheduleHours();  // smart dim step durations: 2, 3, 2, 3, 2
    static QList<int> scheduleLevels();    // smart dim step levels: 100, 80, 60, 70, 100
};

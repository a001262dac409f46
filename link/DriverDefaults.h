// The driver parameter set's values at start-up, shared by the settings and profile records.
#pragma once

#include <QList>

class DriverDefaults
{
public:
    static constexpr int minDimLevel = 10;            // percent
    static constexpr double startDimVoltage = 8.5;    // V
    static constexpr double endDimVoltage = 1.2;      // V
    static constexpr int mtpMinLevel = 50;            // percent
    static constexpr double deratingStart = 6.5;      // kOhm
    static constexpr double deratingEnd = 5.0;        // kOhm

    static QList<int> cloTimer();          // thousands of hours: 0, 10, 20, 40, 60, 80, 90, 100
    static QList<int> cloLevel();          // percent: eight times 100
    static QList<double> scheduleHours();  // smart dim step durations: 2, 3, 2, 3, 2
    static QList<int> scheduleLevels();    // smart dim step levels: 100, 80, 60, 70, 100
};

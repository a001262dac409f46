// Plain value: everything a program run writes, gathered from the panels at send time.
#pragma once

#include "link/DriverDefaults.h"

#include <QList>
#include <QtGlobal>

struct DriverSettings
{
    // The entries of the smart dim schedule and of the constant lumen table.
    static constexpr int scheduleSteps = 5;
    static constexpr int cloPoints = 8;

    quint16 outputCurrent = 0;          // mA
    int dimMode = 0;                    // 0 = 0~10V, 1 = smart timer dim, 2 = smart timer dim with output override
    int minDimLevel = DriverDefaults::minDimLevel;              // percent
    double startDimVoltage = DriverDefaults::startDimVoltage;   // V
    double endDimVoltage = DriverDefaults::endDimVoltage;       // V
    bool minDimMode = false;            // true when "Dim to Off" is NOT checked (byte 5 of setDimFunction = 1)
    QList<double> scheduleHours = DriverDefaults::scheduleHours(); // five smart dim step durations, hours
    QList<int> scheduleLevels = DriverDefaults::scheduleLevels(); // five smart dim step levels, percent
    int mtpMinLevel = DriverDefaults::mtpMinLevel;              // percent
    double deratingStart = DriverDefaults::deratingStart;       // kOhm
    double deratingEnd = DriverDefaults::deratingEnd;           // kOhm
    bool mtpEnabled = false, cloEnabled = false, eolEnabled = false, otpEnabled = false;
    QList<int> cloTimer = DriverDefaults::cloTimer();
    QList<int> cloLevel = DriverDefaults::cloLevel();
};

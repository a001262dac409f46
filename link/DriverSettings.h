// Plain value: everything a program run writes, gathered from the panels at send time.
#pragma once

#include <QList>
#include <QtGlobal>

struct DriverSettings
{
    quint16 outputCurrent = 0;          // mA
    int dimMode = 0;                    // 0 = 0~10V, 1 = smart timer dim, 2 = smart timer dim with output override
    int minDimLevel = 10;               // percent
    double startDimVoltage = 8.5;       // V
    double endDimVoltage = 1.2;         // V
    bool minDimMode = false;            // true when "Dim to Off" is NOT checked (byte 5 of setDimFunction = 1)
    QList<double> scheduleHours{2.0, 3.0, 2.0, 3.0, 2.0};   // five smart dim step durations, hours
    QList<int> scheduleLevels{100, 80, 60, 70, 100};         // five smart dim step levels, percent
    int mtpMinLevel = 50;               // percent
    double deratingStart = 6.5;         // kOhm
    double deratingEnd = 5.0;           // kOhm
    bool mtpEnabled = false, cloEnabled = false, eolEnabled = false, otpEnabled = false;
    QList<int> cloTimer{0, 10, 20, 40, 60, 80, 90, 100};
    QList<int> cloLevel{100, 100, 100, 100, 100, 100, 100, 100};
};

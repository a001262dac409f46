// The station's settings (QSettings, group "station"), read once when a shift or a series
// begins.
#pragma once

#include <QString>
#include <QStringList>

struct StationSettings
{
    static constexpr double defaultIdleMinutes = 30;
    static constexpr int defaultScannerBaud = 9600;

    QString serialPattern;     // station/serialPattern: empty for the built-in rule
    QStringList operators;     // station/operators: names or "badge=name"; empty: anyone
    double idleMinutes = defaultIdleMinutes;   // station/idleMinutes: 0 never signs out
    QString scannerPort;       // station/scannerPort: a scanner on a serial port, besides the keyboard
    int scannerBaud = defaultScannerBaud;      // station/scannerBaud
    QString labelQueue;        // station/labelQueue: the CUPS queue labels print on; empty: none
    QString labelTemplate;     // station/labelTemplate: the label layout file; empty: the built-in one
    // station/heads: the ports of further programming tools, each a head of its own besides the
    // window's tool (by USB position, /dev/serial/by-path/..., or adapter, /dev/serial/by-id/...)
    QStringList heads;
    // station/recipeFolder: the recipes of the orders the MES schedules, one profile file for
    // each part number ("<part number>.txt"); empty: none
    QString recipeFolder;

    static StationSettings load();
};

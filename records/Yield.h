// One vocabulary of yield for every place that shows it: the log, the Production Log window,
// the dashboard and the work order's certificate all count with this and say it in these words.
//
//   units          the units programmed: the distinct unit serials of program runs that wrote to
//                  a driver (attempts > 0); a run without a serial is a unit of its own
//   passed         the units with at least one program run that passed
//   firstPass      the units whose first program run passed
//   runs           the program runs that wrote to a driver
//   runsPassed     of them, those that passed
//
// first-pass yield = firstPass / units, final yield = passed / units, runs passed = runsPassed
// (as a count, and as a share of runs where a share is shown). Reads, resets and drivers turned
// away before anything was written count nowhere.
#pragma once

#include <QString>

struct Yield
{
    int units = 0;
    int passed = 0;
    int firstPass = 0;
    int runs = 0;
    int runsPassed = 0;

    int notPassed() const { return units - passed; }
    // As percentages; -1 when there is nothing to divide by.
    double firstPassYieldPercent() const { return units > 0 ? 100.0 * firstPass / units : -1.0; }
    double finalYieldPercent() const { return units > 0 ? 100.0 * passed / units : -1.0; }
    double runsPassedPercent() const { return runs > 0 ? 100.0 * runsPassed / runs : -1.0; }

    // Program runs each counted as a unit of its own (a run without a serial is one), before
    // UnitJoin joins the runs of each serial.
    static Yield ofRuns(int runs, int runsPassed) { return {runs, runsPassed, runsPassed, runs, runsPassed}; }

    Yield &operator+=(const Yield &other);
    bool operator==(const Yield &other) const;
    bool operator!=(const Yield &other) const { return !(*this == other); }

    // "57.1 %", or "-" for a negative percentage (no figure).
    static QString percentText(double percent);
    // "units 7, passed 4, first-pass yield 42.9 %, final yield 57.1 %, program runs 9, runs passed 5":
    // the line the log, the window and the certificate print.
    QString text() const;

    // The names, as every place shows them.
    static QString unitsName();            // "Units"
    static QString firstPassYieldName();   // "First-pass yield"
    static QString finalYieldName();       // "Final yield"
    static QString runsPassedName();       // "Runs passed"
};

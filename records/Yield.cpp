/*
 * Implements Yield's arithmetic and wording. += adds the five counters field by field, so group
 * yields can be summed into a total, and == compares all five. text and the name functions pass
 * their phrases through QCoreApplication::translate under the "Yield" context, so every caller
 * prints the same translated words.
 */
#include "records/Yield.h"

#include <QCoreApplication>

Yield &Yield::operator+=(const Yield &other)
{
    units += other.units;
    passed += other.passed;
    firstPass += other.firstPass;
    runs += other.runs;
    runsPassed += other.runsPassed;
    return *this;
}

bool Yield::operator==(const Yield &other) const
{
    return units == other.units && passed == other.passed && firstPass == other.firstPass && runs == other.runs
        && runsPassed == other.runsPassed;
}

QString Yield::percentText(double percent)
{
    // A -1 from the percent getters prints as "-". Otherwise one decimal is shown, e.g. 4 of 7
    // units gives 57.142…, printed "57.1 %".
    return percent < 0 ? QStringLiteral("-") : QStringLiteral("%1 %").arg(percent, 0, 'f', 1);
}

QString Yield::text() const
{
    // Each arg fills the lowest-numbered remaining placeholder in turn; the two-argument call
    // fills %3 and %4 in one pass.
    return QCoreApplication::translate("Yield", "units %1, passed %2, first-pass yield %3, final yield %4, program runs %5, runs passed %6")
        .arg(units)
        .arg(passed)
        .arg(percentText(firstPassYieldPercent()), percentText(finalYieldPercent()))
        .arg(runs)
        .arg(runsPassed);
}

QString Yield::unitsName()
{
    return QCoreApplication::translate("Yield", "Units");
}

QString Yield::firstPassYieldName()
{
    return QCoreApplication::translate("Yield", "First-pass yield");
}

QString Yield::finalYieldName()
{
    return QCoreApplication::translate("Yield", "Final yield");
}

QString Yield::runsPassedName()
{
    return QCoreApplication::translate("Yield", "Runs passed");
}

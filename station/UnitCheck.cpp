/*
 * Decides whether a scanned serial may be programmed by asking the production record two things in
 * turn: how many units of the work order passed, then whether this serial passed before. A lookup
 * error at either step gives RecordUnreadable with that error as the text.
 */
#include "station/UnitCheck.h"

namespace {
RecordFilter passedProgramRuns()
{
    RecordFilter filter;
    filter.action = QStringLiteral("program");
    filter.results = QStringList{QStringLiteral("ok")};
    return filter;
}
}

int UnitCheck::unitsMade(ProductionRecord &record, const WorkOrder &order, int timeoutMs, QString *error)
{
    RecordFilter filter = passedProgramRuns();
    filter.workOrder = order.number;
    // Rework runs are left out of the count, so programming a unit again does not add to the
    // order's total.
    filter.rework = RecordFilter::Rework::Without;
    const RecordLookup made = record.summaryOf(filter, timeoutMs);
    *error = made.error;
    return made.summary.runs;
}

UnitCheck::Outcome UnitCheck::check(ProductionRecord &record, const WorkOrder &order, const QString &serial,
                                    bool rework, int timeoutMs)
{
    Outcome outcome;
    QString error;
    const int made = unitsMade(record, order, timeoutMs, &error);
    if (!error.isEmpty()) {
        outcome.verdict = Verdict::RecordUnreadable;
        outcome.text = error;
        return outcome;
    }
    // With rework chosen the quantity is not enforced: 5 made of 5 still lets a rework unit
    // through to the serial lookup.
    if (made >= order.quantity && !rework) {
        outcome.verdict = Verdict::OrderComplete;
        outcome.text = QStringLiteral("work order %1 is complete: %2 of %3 units made")
                           .arg(order.number)
                           .arg(made)
                           .arg(order.quantity);
        return outcome;
    }
    RecordFilter filter = passedProgramRuns();
    filter.unitSerial = serial;
    // One matching run is enough to refuse, so the lookup asks for at most 1.
    const RecordLookup before = record.lookUp(filter, 1, timeoutMs);
    // The notice is kept for every verdict from here on, so it can be shown even when the unit is
    // accepted.
    outcome.notice = before.notice;
    if (!before.error.isEmpty()) {
        outcome.verdict = Verdict::RecordUnreadable;
        outcome.text = before.error;
        return outcome;
    }
    // A rework unit that passed before falls through with the default verdict, Accepted.
    if (!before.runs.isEmpty() && !rework) {
        const RunRecord &passed = before.runs.first();
        outcome.verdict = Verdict::ProgrammedBefore;
        outcome.text = QStringLiteral("unit %1 passed before, on %2 at %3 (work order %4); choose rework to program "
                                      "it again")
                           .arg(serial, RunRecord::localTimeText(passed.time), passed.station,
                                passed.workOrder.isEmpty() ? QStringLiteral("none") : passed.workOrder);
    }
    return outcome;
}

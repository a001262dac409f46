/*
 * Runs a series' units one at a time. Scans from the scanner or the window go into waiting, and
 * takeNext turns the first one into a serial, checks it against the record, and either holds it as
 * the unit in hand or refuses it. While a unit is in hand no further scan is taken; unitDone
 * clears it and takes the next. stamp fills each run's order, operator and unit fields and prints
 * the label of a passed program run. scansEnded is emitted when the input has ended and nothing
 * waits or is in hand.
 */
#include "station/StationUnits.h"

#include "labels/LabelPrinter.h"
#include "link/DriverSession.h"
#include "records/ProductionRecord.h"
#include "station/UnitCheck.h"

namespace {
// Time allowed for each record lookup in a unit check.
const int recordLimitMs = 30000;
}

StationUnits::StationUnits(const WorkOrder &order, const SerialRule &rule, bool rework, const QString &operatorName,
                           ProductionRecord &record, DriverSession &session)
    : order(order), rule(rule), rework(rework), operatorName(operatorName), record(record), session(session)
{
    connect(&input, &ScannerInput::scanned, this, &StationUnits::queue);
    // If input ends while a unit is in hand or scans wait, scansEnded is left to takeNext, once
    // both are empty.
    connect(&input, &ScannerInput::ended, this, [this] {
        inputEnded = true;
        if (waiting.isEmpty() && unitSerial.isEmpty())
            emit scansEnded();
    });
}

void StationUnits::printLabels(const QString &queue, const LabelTemplate &layout, int currentMilliampere)
{
    labelQueue = queue;
    labelLayout = layout;
    labelCurrent = currentMilliampere;
}

void StationUnits::stamp(RunRecord &run)
{
    run.workOrder = order.number;
    run.recipeHash = order.recipeHash;
    run.operatorName = operatorName;
    run.unitSerial = unitSerial;
    // A run with no unit in hand is never marked rework, even in a rework series.
    run.rework = rework && !unitSerial.isEmpty();
    const bool passed = run.action == QLatin1String("program") && run.result == QLatin1String("ok");
    if (!labelQueue.isEmpty() && !unitSerial.isEmpty() && passed) {
        const LabelData data{run.modelName, run.modelCode, unitSerial, labelCurrent, QDate::currentDate(),
                             order.number};
        QString why;
        // why is filled only by a failed print, so labelFailed follows why rather than the return
        // value.
        run.label = LabelPrinter(labelLayout).print(data, labelQueue, &why) ? QStringLiteral("printed") : why;
        if (!why.isEmpty())
            emit labelFailed(unitSerial, why);
    }
    stamped = run;
}

void StationUnits::unitDone()
{
    unitSerial.clear();
    takeNext();
}

void StationUnits::queue(const QString &scan)
{
    waiting.append(scan);
    if (unitSerial.isEmpty())
        takeNext();
}

void StationUnits::takeNext()
{
    // Refused scans are skipped and the loop goes on with the next waiting one; an accepted unit,
    // a complete order or an unreadable record returns, leaving the rest of the queue waiting.
    while (unitSerial.isEmpty() && !waiting.isEmpty()) {
        const QString scan = waiting.takeFirst();
        QString serial;
        QString why;
        if (!rule.serialOf(scan, order.modelCode(), &serial, &why)) {
            emit refused(scan, why);
            continue;
        }
        const UnitCheck::Outcome check = UnitCheck::check(record, order, serial, rework, recordLimitMs);
        if (!check.notice.isEmpty())
            emit notice(check.notice);
        switch (check.verdict) {
        case UnitCheck::Verdict::Accepted:
            // The serial is set before accepted is emitted, so handlers already see hasUnitInHand
            // true.
            unitSerial = serial;
            emit accepted(serial);
            session.admitUnit();
            return;
        case UnitCheck::Verdict::ProgrammedBefore:
            emit refused(serial, check.text);
            continue;
        case UnitCheck::Verdict::OrderComplete:
            emit orderComplete(check.text);
            return;
        case UnitCheck::Verdict::RecordUnreadable:
            emit recordUnreadable(check.text);
            return;
        }
    }
    if (unitSerial.isEmpty() && inputEnded)
        emit scansEnded();
}

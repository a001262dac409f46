// Whether a unit may be programmed: not when an ok program run of its serial is in the record
// (the station's file, or the line's server when one is set, where every station's units
// are), unless the operator chose rework; and not when its work order has all its units.
#pragma once

#include "records/ProductionRecord.h"
#include "station/WorkOrder.h"

#include <QString>

class UnitCheck
{
public:
    enum class Verdict { Accepted, ProgrammedBefore, OrderComplete, RecordUnreadable };

    struct Outcome
    {
        Verdict verdict = Verdict::Accepted;
        QString text;        // why, in one line, when not accepted
        QString notice;      // the server could not be asked: this station's runs only
    };

    static Outcome check(ProductionRecord &record, const WorkOrder &order, const QString &serial, bool rework,
                         int timeoutMs);
    // The units of the order that passed (a rework is the same unit again, not one more).
    static int unitsMade(ProductionRecord &record, const WorkOrder &order, int timeoutMs, QString *error);
};

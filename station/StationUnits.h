// The units of a station's series: scans taken one at a time (each waits until the unit before
// it has been programmed), each serial checked against the line's pattern and the record's
// interlock, and the accepted one let through to the session.
#pragma once

#include "labels/LabelTemplate.h"
#include "records/RunRecord.h"
#include "station/ScannerInput.h"
#include "station/SerialRule.h"
#include "station/WorkOrder.h"

#include <QObject>
#include <QStringList>

class DriverSession;
class ProductionRecord;

class StationUnits : public QObject
{
    Q_OBJECT

public:
    StationUnits(const WorkOrder &order, const SerialRule &rule, bool rework, const QString &operatorName,
                 ProductionRecord &record, DriverSession &session);

    ScannerInput &scanner() { return input; }
    // A scan from elsewhere than the scanner (the window's serial field), queued the same way.
    void scan(const QString &text) { queue(text); }
    // Each unit that passes gets a label printed on this CUPS queue, drawn to this layout.
    void printLabels(const QString &queue, const LabelTemplate &layout, int currentMilliampere);
    // What a run's record carries at this station: its order and recipe, the operator, the
    // unit in hand, if any, and for a unit that passed whether its label was printed (printed
    // here, as the run goes to the record).
    void stamp(RunRecord &run);
    // The run stamped last, as it went to the record.
    const RunRecord &lastStamped() const { return stamped; }
    // A program run ended: the unit in hand is done with, and the next scan is taken.
    void unitDone();
    bool hasUnitInHand() const { return !unitSerial.isEmpty(); }

Q_SIGNALS:
    void accepted(const QString &serial);
    void refused(const QString &scan, const QString &reason);
    void orderComplete(const QString &text);
    // The record cannot say whether a unit passed before: nothing more is let through.
    void recordUnreadable(const QString &text);
    // The label of a unit that passed could not be printed.
    void labelFailed(const QString &serial, const QString &reason);
    // Said once per check when the line's server could not be asked.
    void notice(const QString &text);
    // No scan waits and none will come.
    void scansEnded();

private:
    void queue(const QString &scan);
    void takeNext();

    const WorkOrder order;
    const SerialRule rule;
    const bool rework;
    const QString operatorName;
    ProductionRecord &record;
    DriverSession &session;
    ScannerInput input;
    QStringList waiting;
    QString unitSerial;
    bool inputEnded = false;
    QString labelQueue;
    LabelTemplate labelLayout;
    int labelCurrent = 0;
    RunRecord stamped;
};

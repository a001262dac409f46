// The units of a station's series on the command line: scans taken one at a time (each waits
// until the unit before it has been programmed), each serial checked against the line's
// pattern and the record's interlock, and the accepted one let through to the session.
#pragma once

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
    // What a run's record carries at this station: its order and recipe, the operator, and
    // the unit in hand, if any.
    void stamp(RunRecord &run) const;
    // A program run ended: the unit in hand is done with, and the next scan is taken.
    void unitDone();
    bool hasUnitInHand() const { return !unitSerial.isEmpty(); }

Q_SIGNALS:
    void accepted(const QString &serial);
    void refused(const QString &scan, const QString &reason);
    void orderComplete(const QString &text);
    // The record cannot say whether a unit passed before: nothing more is let through.
    void recordUnreadable(const QString &text);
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
};

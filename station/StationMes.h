// Tells the factory's MES what the station does besides its runs, for the faces that serve as a
// station (the window, ledconfig-cli batch): serving while this object lives, locked while the
// MES holds it, how many heads have their programming tool, and the station's own faults, each
// cleared when it is over:
//   a head's tool pulled out          "tool-gone", cleared when the tool is back
//   a head's port failing in a run    "port-error", cleared by the head's next run that has its port
//   the record cannot store runs      "record-unwritable", cleared when it stores again
#pragma once

#include <QObject>
#include <QSet>

class MesPublishing;
class ProductionRecord;
class StationHead;
class StationPipeline;
struct RunOutcome;

class StationMes : public QObject
{
    Q_OBJECT

public:
    StationMes(MesPublishing &mes, StationPipeline &pipeline, ProductionRecord &record, QObject *parent = nullptr);
    // The station stops serving: what is still open is cleared.
    ~StationMes() override;

private:
    void watchHead(StationHead *head);
    void toolChanged(StationHead *head, bool present);
    void runEnded(StationHead *head, const RunOutcome &outcome);
    void tellTools();

    MesPublishing &mes;
    StationPipeline &pipeline;
    QSet<StationHead *> withTool;
};

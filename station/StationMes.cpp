/*
 * Mirrors the station pipeline's heads, lock state and production record errors onto the MES
 * publishing object. The constructor marks the station serving, watches every head present and
 * each one added later, and forwards lock changes, run outcomes and record errors. The destructor
 * withdraws serving. withTool holds the heads whose session has its interface linked, and
 * tellTools publishes its size against the head count after every change. Faults are keyed by head
 * name and kind, or by "record", so each one can be cleared on its own.
 */
#include "station/StationMes.h"

#include "cfx/CfxMessages.h"
#include "cfx/MesPublishing.h"
#include "link/DriverSession.h"
#include "records/ProductionRecord.h"
#include "station/StationHead.h"
#include "station/StationPipeline.h"

namespace {
// Gives keys such as "HEAD-2/tool" and "HEAD-2/port", so that one head's tool fault and port fault
// are opened and cleared apart.
QString keyOf(const StationHead *head, const char *what)
{
    return head->name() + QLatin1Char('/') + QLatin1String(what);
}

QString headText(const StationHead *head)
{
    // Gives "HEAD-1 (tool name)", or the bare head name when the head has no tool name.
    return head->toolName().isEmpty() ? head->name() : QStringLiteral("%1 (%2)").arg(head->name(), head->toolName());
}

CfxFault fault(const char *cause, const char *code, const QString &description)
{
    CfxFault told;
    told.cause = QLatin1String(cause);
    told.code = QLatin1String(code);
    told.description = description;
    return told;
}
}

StationMes::StationMes(MesPublishing &mes, StationPipeline &pipeline, ProductionRecord &record, QObject *parent)
    : QObject(parent), mes(mes), pipeline(pipeline)
{
    mes.setServing(true);
    for (StationHead *head : pipeline.heads())
        watchHead(head);
    // Existing heads are watched above; this connection covers heads added later, and each one
    // raises the head count that tellTools publishes.
    connect(&pipeline, &StationPipeline::headAdded, this, &StationMes::watchHead);
    connect(&pipeline, &StationPipeline::lockChanged, this, [this](bool locked) { this->mes.setLocked(locked); });
    connect(&pipeline, &StationPipeline::runRecorded, this,
            [this](StationHead *head, const RunOutcome &outcome) { runEnded(head, outcome); });
    // All record errors share one key, so a later error replaces the open one and errorCleared
    // closes it.
    connect(&record, &ProductionRecord::errorOccurred, this, [this](const QString &message) {
        this->mes.faultOccurred(QStringLiteral("record"),
                                fault("SoftwareFailure", "record-unwritable",
                                      tr("The production record cannot store runs: %1").arg(message)));
    });
    connect(&record, &ProductionRecord::errorCleared, this, [this] { this->mes.faultCleared(QStringLiteral("record")); });
    tellTools();
}

StationMes::~StationMes()
{
    mes.setServing(false);
}

void StationMes::watchHead(StationHead *head)
{
    // A head whose tool is already linked when it is first watched counts at once, with no fault
    // and no interfaceLinked signal needed.
    if (head->session().isLinked())
        withTool.insert(head);
    connect(&head->session(), &DriverSession::interfaceLinked, this, [this, head] { toolChanged(head, true); });
    connect(&head->session(), &DriverSession::interfaceLost, this, [this, head] { toolChanged(head, false); });
    tellTools();
}

void StationMes::toolChanged(StationHead *head, bool present)
{
    // Read before the set changes, so a loss raises a fault only for a head that was counted as
    // having its tool.
    const bool had = withTool.contains(head);
    if (present) {
        withTool.insert(head);
        mes.faultCleared(keyOf(head, "tool"));
        // The port fault is also cleared when the tool comes back, because a reconnected tool
        // gives the port a new start.
        mes.faultCleared(keyOf(head, "port"));
    } else {
        withTool.remove(head);
        // A tool that was never there is not a fault: the station waits for it.
        if (had)
            mes.faultOccurred(keyOf(head, "tool"), fault("ElectricalFailure", "tool-gone",
                                                         tr("The programming tool of %1 is gone.").arg(headText(head))));
    }
    tellTools();
}

void StationMes::runEnded(StationHead *head, const RunOutcome &outcome)
{
    // Any run result other than PortError, for example Ok, clears the head's port fault; clearing
    // a key that is not open is harmless here.
    if (outcome.result == RunOutcome::Result::PortError)
        mes.faultOccurred(keyOf(head, "port"), fault("ElectricalFailure", "port-error",
                                                     tr("The port of %1 cannot be used.").arg(headText(head))));
    else
        mes.faultCleared(keyOf(head, "port"));
}

void StationMes::tellTools()
{
    // Publishes heads with a tool against all heads, for example 2 of 3 when one tool is
    // unplugged.
    mes.setTools(withTool.size(), pipeline.heads().size());
}

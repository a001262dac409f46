/*
 * Implements driver runs as step machines: start gives the first RunStep, each take consumes one
 * DriverAnswer and returns the next send, a retry or a finish, and describe copies what the run
 * gathered into a RunOutcome. ReadRun walks a fixed query list and closes with a second model
 * query. ProgramRun sends the writes that plan picks and, when verify is set, reads them back
 * through their paired queries and compares field by field. ResetRun sends one reset.
 */
#include "link/DriverRuns.h"

#include "base/Trace.h"
#include "link/LinkTrace.h"
#include "link/CommandWord.h"
#include "link/DriverAnswer.h"
#include "link/DriverCommands.h"
#include "link/DriverFields.h"


namespace {
// Position 0 must be the model query, because ReadRun::take treats that answer as the model code,
// not as values.
const ReadRun::Step readSteps[ReadRun::steps] = {
    {CommandWord::queryDriverSn, QT_TRANSLATE_NOOP("DriverSession", "Reading Output Current...")},
    {CommandWord::queryOutputCurrent, QT_TRANSLATE_NOOP("DriverSession", "Reading Output Current...")},
    {CommandWord::queryDimmingMode, QT_TRANSLATE_NOOP("DriverSession", "Reading Dim Function...")},
    {CommandWord::queryDimFunction, QT_TRANSLATE_NOOP("DriverSession", "Reading Dim Function...")},
    {CommandWord::queryScheduleDimTimmer, QT_TRANSLATE_NOOP("DriverSession", "Reading Dim Function...")},
    {CommandWord::queryScheduleDimLevel, QT_TRANSLATE_NOOP("DriverSession", "Reading Dim Function...")},
    {CommandWord::queryFunctionEnable, QT_TRANSLATE_NOOP("DriverSession", "Reading Dim Function...")},
    {CommandWord::queryModuleThermalDerating, QT_TRANSLATE_NOOP("DriverSession", "Reading Module Thermal Protection...")},
    {CommandWord::queryConstantLumenTimmer, QT_TRANSLATE_NOOP("DriverSession", "Reading Constant Lumen Output...")},
    {CommandWord::queryConstantLumenLevel, QT_TRANSLATE_NOOP("DriverSession", "Reading Constant Lumen Output...")},
    {CommandWord::queryOperationTime, QT_TRANSLATE_NOOP("DriverSession", "Reading Operation Time...")},
    {CommandWord::queryFwVersion, QT_TRANSLATE_NOOP("DriverSession", "Reading FW Version...")},
};

// Extra trace lines of the program run when a write's acknowledgement arrives.
struct WriteTrace
{
    // accepted and refused hold the extra line for each outcome, null where that outcome adds
    // none.
    int command;
    const char *accepted;
    const char *refused;
};

const WriteTrace writeTraces[] = {
    {CommandWord::setDimMode, "setDimMode Successfully", "setDimMode Failure"},
    {CommandWord::setDimFunction, "setDimFunction Successfully", nullptr},
    {CommandWord::setFunctionEnable, "setFunctionEnable Successfully", nullptr},
    {CommandWord::setConstantLumenTimmer, nullptr, "setConstantLumenTimmer fail"},
};
}

void DriverRun::describe(RunOutcome &outcome) const
{
    outcome.attempts = 1;
}

// ---------------------------------------------------------------------------

const ReadRun::Step &ReadRun::step(int position)
{
    // No bounds check: position must lie within readSteps.
    return readSteps[position];
}

// A run may start at a later position; previous then supplies the values, model code included,
// read before it.
ReadRun::ReadRun(bool startedByUser, int firstPosition, const DriverValues &previous,
                 const std::function<bool(quint16)> &identify)
    : DriverRun(startedByUser)
    , at(firstPosition)
    , identify(identify)
    , read(previous)
{
}

RunStep ReadRun::start()
{
    return RunStep::send(step(at).command);
}

RunStep ReadRun::take(const DriverAnswer &answer)
{
    if (isClosing()) {
        // The closing answer must report the model code taken at position 0 or carried in
        // previous; another code ends the run as ModelMismatch and is kept for describe.
        if (answer.modelCode() != read.modelCode) {
            otherModel = answer.modelCode();
            Trace::line(linkTrace(), QStringLiteral("Model mismatch: %1").arg(otherModel));
            return RunStep::finish(RunOutcome::Result::ModelMismatch);
        }
        complete = true;
        return RunStep::finish(RunOutcome::Result::Ok);
    }
    if (at == 0) {
        read.modelCode = answer.modelCode();
        // identify returning false ends the run as Failed before any value is read.
        if (!identify(answer.modelCode()))
            return RunStep::finish(RunOutcome::Result::Failed);
    } else {
        read.take(answer);
    }
    if (++at < steps)
        return RunStep::send(step(at).command);
    // After the last step the model is asked again, so the values read in between come from one
    // driver.
    return RunStep::send(CommandWord::queryDriverSn);
}

void ReadRun::describe(RunOutcome &outcome) const
{
    DriverRun::describe(outcome);
    // A read that ended early records nothing as read: what it took is partly the panels'.
    outcome.readBack = complete;
    outcome.values = read;
    // A driver nobody could name is still recorded with the code it reported.
    if (outcome.modelCode < 0 && read.modelCode != 0)
        outcome.modelCode = read.modelCode;
    if (otherModel != 0) {
        // On a mismatch the first code becomes the expected one and the code seen at the end the
        // reported one.
        outcome.expectedModelCode = read.modelCode;
        outcome.modelCode = otherModel;
    }
}

// ---------------------------------------------------------------------------

QList<int> ProgramRun::plan(const DriverSettings &settings)
{
    // With dimMode 0, mtp on and clo off, the plan is setOutputCurrent, setDimMode,
    // setDimFunction, setFunctionEnable, setModuleThermalDerating; a non-zero dimMode swaps
    // setDimFunction for the two schedule writes. The list never has fewer than four entries, so
    // writes.first() in restart always exists.
    QList<int> commands{CommandWord::setOutputCurrent, CommandWord::setDimMode};
    if (settings.dimMode == 0)
        commands << CommandWord::setDimFunction;
    else
        commands << CommandWord::setScheduleDimTimmer << CommandWord::setScheduleDimLevel;
    commands << CommandWord::setFunctionEnable;
    if (settings.mtpEnabled)
        commands << CommandWord::setModuleThermalDerating;
    if (settings.cloEnabled)
        commands << CommandWord::setConstantLumenTimmer << CommandWord::setConstantLumenLevel;
    return commands;
}

ProgramRun::ProgramRun(bool startedByUser, const DriverSettings &settings, bool verify, quint16 expectedModelCode)
    : DriverRun(startedByUser)
    , written(settings)
    , verify(verify)
    , expectedModel(expectedModelCode)
    , writes(plan(settings))
{
    // The model query on both sides of the read-back: the values must come from the driver
    // that was written, from start to end.
    readBackPlan << CommandWord::queryDriverSn;
    // Every write that plan picks has a query at its code + 0x10, so positions 1 to writes.size()
    // of readBackPlan answer writes 0 to writes.size() - 1 in order.
    for (int write : qAsConst(writes))
        if (const DriverCommand *query = DriverCommands::queryFor(write))
            readBackPlan << query->word;
    // The counters and the firmware revision go into the record of the driver as well.
    readBackPlan << CommandWord::queryOperationTime << CommandWord::queryFwVersion << CommandWord::queryDriverSn;
}

RunStep ProgramRun::start()
{
    return restart();
}

RunStep ProgramRun::restart()
{
    // Each attempt starts again from the first write with all read-back state cleared.
    ++attemptCount;
    at = 0;
    readingBack = false;
    readBack = DriverValues();
    readBackComplete = false;
    differences.clear();
    details.clear();
    otherModel = 0;
    return RunStep::send(writes.first());
}

RunStep ProgramRun::take(const DriverAnswer &answer)
{
    return readingBack ? takeReadBackAnswer(answer) : takeWriteAnswer(answer);
}

RunStep ProgramRun::takeWriteAnswer(const DriverAnswer &answer)
{
    const int command = writes.at(at);
    const bool accepted = answer.isAccepted();
    for (const WriteTrace &trace : writeTraces) {
        const char *text = accepted ? trace.accepted : trace.refused;
        if (trace.command == command && text)
            Trace::line(linkTrace(), QString::fromLatin1(text));
    }
    // A refusal stops at this write and asks for a retry.
    if (!accepted)
        return RunStep::retry(RetryCause::Refused);
    if (++at < writes.size())
        return RunStep::send(writes.at(at));
    if (!verify)
        return RunStep::finish(RunOutcome::Result::Ok);
    readingBack = true;
    // From here, at indexes readBackPlan.
    at = 0;
    return RunStep::send(readBackPlan.first());
}

RunStep ProgramRun::takeReadBackAnswer(const DriverAnswer &answer)
{
    const int query = readBackPlan.at(at);
    // The model query stands first and last in readBackPlan, and both times must match the
    // expected model.
    if (query == CommandWord::queryDriverSn) {
        if (answer.modelCode() != expectedModel) {
            otherModel = answer.modelCode();
            Trace::line(linkTrace(), QStringLiteral("Model mismatch: %1").arg(otherModel));
            return RunStep::finish(RunOutcome::Result::ModelMismatch);
        }
        readBack.modelCode = answer.modelCode();
    } else {
        readBack.take(answer);
        // With five writes the plan has nine queries: positions 1 to 5 compare with writes 0 to 4,
        // positions 6 and 7 (operation time and firmware version) only fill readBack, and position
        // 8 is the closing model query.
        const int write = at - 1;
        if (write < writes.size())
            compareWithWrite(writes.at(write), answer);
    }
    if (++at < readBackPlan.size())
        return RunStep::send(readBackPlan.at(at));
    readBackComplete = true;
    // Differences decide the result only after every query has been answered.
    if (differences.isEmpty())
        return RunStep::finish(RunOutcome::Result::Ok);
    Trace::line(linkTrace(), QStringLiteral("Verify failed: %1").arg(differences.join(QStringLiteral(", "))));
    return RunStep::finish(RunOutcome::Result::VerifyFailed);
}

// Compares as the driver encodes: both sides go through the same value fields, so a value
// written as counts or tenths of a volt compares as what the driver holds.
void ProgramRun::compareWithWrite(int write, const DriverAnswer &answer)
{
    // Re-encodes the written settings instead of keeping the sent frame; unchecked rows, the fixed
    // maximum bytes and alias views, are left out.
    const QByteArray sent = DriverFields::payloadFor(write, written);
    for (const DriverField &field : DriverFields::all()) {
        if (field.writeWord != write || !field.checked)
            continue;
        const QString wrote = DriverFields::format(field, sent);
        const QString read = DriverFields::format(field, answer.payload());
        if (wrote == read)
            continue;
        differences << QString::fromLatin1(field.name);
        details << QStringLiteral("%1: wrote %2, read %3").arg(QString::fromLatin1(field.name), wrote, read);
    }
}

void ProgramRun::describe(RunOutcome &outcome) const
{
    outcome.attempts = attemptCount;
    outcome.wrote = true;
    outcome.settings = written;
    outcome.readBack = readBackComplete;
    outcome.values = readBack;
    outcome.mismatches = differences;
    outcome.mismatchDetails = details;
    if (otherModel != 0)
        outcome.modelCode = otherModel;
}

// ---------------------------------------------------------------------------

RunStep ResetRun::start()
{
    return RunStep::send(CommandWord::resetOperationTime);
}

// A model answer while the reset waits is the driver asking for the reset again.
RunStep ResetRun::take(const DriverAnswer &answer)
{
    if (answer.commandWord() == CommandWord::queryDriverSn)
        return RunStep::retry(RetryCause::NoValidAnswer);
    // Any other answer ends the run: Ok only when it is an acceptance.
    return RunStep::finish(answer.isAccepted() ? RunOutcome::Result::Ok : RunOutcome::Result::Failed);
}

// ---------------------------------------------------------------------------

void DirectRun::describe(RunOutcome &outcome) const
{
    outcome.attempts = attempts;
    // A negative modelCode leaves the outcome's code as it was.
    if (modelCode >= 0)
        outcome.modelCode = modelCode;
    outcome.wrote = wrote;
    outcome.settings = settings;
    outcome.readBack = readBack;
    outcome.values = values;
    outcome.mismatches = mismatches;
    outcome.mismatchDetails = mismatchDetails;
    outcome.tagFault = fault;
}

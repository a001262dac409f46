/*
 * Turns production runs and station events into IPC-CFX JSON envelopes. ofRun asks partsOf which
 * messages a run has, builds each body with the helpers below, and wraps it through envelope with
 * name-based UUIDs and timestamps derived from the run. UnitsPersonalized and the read-back
 * measurements both get their name/value pairs from settingsOf, which parses a profile line of the
 * record. State changes, faults and heartbeats take random UUIDs and part 0, so each call gives a
 * distinct message.
 */
#include "cfx/CfxMessages.h"

#include "files/Profile.h"
#include "files/SettingsProfile.h"
#include "link/DriverFields.h"
#include "link/RunOutcome.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {
// The namespace of the tool's name-based UUIDs; fixed, so that a run's ids never change.
const QUuid idNamespace(QStringLiteral("{6c1f0a52-3f7e-4c1b-9a7e-2f0d6b1c9e41}"));

// The profile holds no EOL or OTP flag: their values in a recorded line would be made up.
bool recorded(const DriverField &field)
{
    // A field is kept only when its checked flag is set, it has a get, and it is neither of the
    // two flag fields named here.
    const QLatin1String name(field.name);
    return field.checked && field.get && name != QLatin1String("eolEnabled") && name != QLatin1String("otpEnabled");
}

QJsonValue textOrNull(const QString &text)
{
    // An empty text becomes JSON null rather than "", so an unknown operator is sent as null in
    // both OperatorIdentifier and LoginName.
    return text.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(text);
}

// A lane as CFX numbers it when it is a number, else as its text.
QJsonValue laneValue(const QString &lane)
{
    // A lane "2" goes out as the number 2 and a lane "A" as the text "A"; an empty lane fails
    // toInt and becomes null through textOrNull.
    bool number = false;
    const int value = lane.toInt(&number);
    return number ? QJsonValue(value) : textOrNull(lane);
}

QJsonObject body(const QString &name)
{
    // The type names the message followed by ", CFX", for example "CFX.Heartbeat, CFX".
    return QJsonObject{{QStringLiteral("$type"), name + QStringLiteral(", CFX")}};
}

CfxMessage envelope(int part, const QString &name, const QString &uniqueId, const QString &source,
                    const QString &timeStamp, const QJsonObject &messageBody)
{
    // Target and RequestID are null in every envelope made here. The output depends only on the
    // arguments, so a run rebuilt for a resend gives the same JSON.
    const QJsonObject object{{QStringLiteral("MessageName"), name},
                             {QStringLiteral("Version"), QLatin1String(CfxMessages::version())},
                             {QStringLiteral("TimeStamp"), timeStamp},
                             {QStringLiteral("UniqueID"), uniqueId},
                             {QStringLiteral("Source"), source},
                             {QStringLiteral("Target"), QJsonValue(QJsonValue::Null)},
                             {QStringLiteral("RequestID"), QJsonValue(QJsonValue::Null)},
                             {QStringLiteral("MessageBody"), messageBody}};
    // part is the run's bit for run messages and 0 for the station's own.
    return {part, name, uniqueId, QJsonDocument(object).toJson(QJsonDocument::Compact)};
}

QJsonArray unitPositions(const QString &unit)
{
    // Every run message names one unit at position 1, with zero coordinates and no flip.
    return QJsonArray{QJsonObject{{QStringLiteral("UnitIdentifier"), unit},
                                  {QStringLiteral("PositionNumber"), 1},
                                  {QStringLiteral("PositionName"), QJsonValue(QJsonValue::Null)},
                                  {QStringLiteral("X"), 0.0},
                                  {QStringLiteral("Y"), 0.0},
                                  {QStringLiteral("Rotation"), 0.0},
                                  {QStringLiteral("FlipX"), false},
                                  {QStringLiteral("FlipY"), false}}};
}

bool failed(const RunRecord &run)
{
    // Any result other than "ok" counts as failed, an empty result included.
    return run.result != QLatin1String("ok");
}

QString testResult(bool passed)
{
    return passed ? QStringLiteral("Passed") : QStringLiteral("Failed");
}

// Why a program run failed, in the words the technician is told.
QString failureText(const RunRecord &run)
{
    // A stored reason wins. Otherwise a RunOutcome is rebuilt with the Program action and the
    // run's attempts. Its result is found by matching the run's result text against resultText of
    // each of the five results. When none matches, result keeps RunOutcome's default.
    if (!run.reason.isEmpty())
        return run.reason;
    RunOutcome outcome;
    outcome.action = RunOutcome::Action::Program;
    outcome.attempts = run.attempts;
    for (const RunOutcome::Result result : {RunOutcome::Result::Failed, RunOutcome::Result::VerifyFailed,
                                            RunOutcome::Result::ModelMismatch, RunOutcome::Result::Timeout,
                                            RunOutcome::Result::PortError})
        if (RunOutcome::resultText(result) == run.result)
            outcome.result = result;
    return outcome.endingText();
}

// One measurement per value read back, held against the value written.
QJsonArray measurements(const RunRecord &run)
{
    // Written values are keyed by field name. A value read back under a name that was not written
    // is skipped, so Sequence counts only the kept ones, from 1.
    QHash<QString, QString> written;
    for (const auto &value : CfxMessages::settingsOf(run.settingsWritten))
        written.insert(value.first, value.second);
    QJsonArray list;
    int sequence = 0;
    for (const auto &read : CfxMessages::settingsOf(run.valuesReadBack)) {
        if (!written.contains(read.first))
            continue;
        const QString expected = written.value(read.first);
        // The comparison is on the formatted text. With "10" written and "10" read, the result is
        // Passed; with "12" read, it is Failed, with ExpectedValue "10". The UUID of uid plus
        // "/measurement/" plus the name keeps each measurement's id stable across resends.
        list.append(QJsonObject{
            {QStringLiteral("$type"), QStringLiteral("CFX.Structures.TextMeasurement, CFX")},
            {QStringLiteral("UniqueIdentifier"), CfxMessages::nameUuid(run.uid + QStringLiteral("/measurement/") + read.first)},
            {QStringLiteral("MeasurementName"), read.first},
            {QStringLiteral("TimeRecorded"), CfxMessages::timeStamp(run.time)},
            {QStringLiteral("Sequence"), ++sequence},
            {QStringLiteral("Result"), testResult(read.second == expected)},
            {QStringLiteral("Value"), read.second},
            {QStringLiteral("ExpectedValue"), expected}});
    }
    return list;
}

QJsonObject workStarted(const QString &transaction, const QString &unit, const QString &lane)
{
    QJsonObject object = body(CfxMessages::nameOf(CfxMessages::WorkStarted));
    object.insert(QStringLiteral("PrimaryIdentifier"), unit);
    object.insert(QStringLiteral("HermesIdentifier"), QJsonValue(QJsonValue::Null));
    object.insert(QStringLiteral("TransactionID"), transaction);
    object.insert(QStringLiteral("Lane"), laneValue(lane));
    object.insert(QStringLiteral("Stage"), QJsonValue(QJsonValue::Null));
    // One unit, matching the single position from unitPositions.
    object.insert(QStringLiteral("UnitCount"), 1);
    object.insert(QStringLiteral("Units"), unitPositions(unit));
    return object;
}

QJsonObject unitsPersonalized(const RunRecord &run, const QString &transaction, const QString &unit)
{
    // The written settings come first, in DriverFields order. workOrder and recipeHash follow,
    // each only when it is not empty.
    QJsonArray characteristics;
    for (const auto &value : CfxMessages::settingsOf(run.settingsWritten))
        characteristics.append(QJsonObject{{QStringLiteral("Name"), value.first}, {QStringLiteral("Value"), value.second}});
    // The work order the unit was made for and the recipe (profile) it was programmed with.
    if (!run.workOrder.isEmpty())
        characteristics.append(QJsonObject{{QStringLiteral("Name"), QStringLiteral("workOrder")},
                                           {QStringLiteral("Value"), run.workOrder}});
    if (!run.recipeHash.isEmpty())
        characteristics.append(QJsonObject{{QStringLiteral("Name"), QStringLiteral("recipeHash")},
                                           {QStringLiteral("Value"), run.recipeHash}});
    QJsonObject object = body(CfxMessages::nameOf(CfxMessages::UnitsPersonalized));
    object.insert(QStringLiteral("TransactionId"), transaction);
    object.insert(QStringLiteral("PersonalizedUnits"),
                  QJsonArray{QJsonObject{{QStringLiteral("UnitIdentifier"), unit},
                                         {QStringLiteral("UnitPositionNumber"), 1},
                                         {QStringLiteral("Characteristics"), characteristics}}});
    return object;
}

QJsonObject unitsTested(const RunRecord &run, const QString &transaction, const QString &unit)
{
    // A run with result "timeout" is Failed, with failureText in both Comments and Error. With
    // "verify-failed" it is Failed too, but Error stays null, since the comparison itself was
    // reached.
    const QString result = testResult(!failed(run));
    const QJsonArray measured = measurements(run);
    // A run that never got as far as comparing what it read back ends its test in an error.
    const bool unfinished = failed(run) && run.result != QLatin1String("verify-failed");
    // The test spans from startOf(run) to the run's end time, and its id is the UUID of uid plus
    // "/read-back".
    const QJsonObject test{{QStringLiteral("UniqueIdentifier"), CfxMessages::nameUuid(run.uid + QStringLiteral("/read-back"))},
                           {QStringLiteral("TestName"), QStringLiteral("READ_BACK_CHECK")},
                           {QStringLiteral("TestStartTime"), CfxMessages::timeStamp(CfxMessages::startOf(run))},
                           {QStringLiteral("TestEndTime"), CfxMessages::timeStamp(run.time)},
                           {QStringLiteral("TestConditions"), QJsonArray()},
                           {QStringLiteral("TestProcedure"),
                            QStringLiteral("The values written are read back from the driver and compared.")},
                           {QStringLiteral("Comments"), failed(run) ? QJsonValue(failureText(run)) : QJsonValue(QJsonValue::Null)},
                           {QStringLiteral("Result"), result},
                           {QStringLiteral("Error"), unfinished ? QJsonValue(failureText(run)) : QJsonValue(QJsonValue::Null)},
                           {QStringLiteral("SymptomsFound"), QJsonArray()},
                           {QStringLiteral("DefectsFound"), QJsonArray()},
                           {QStringLiteral("Measurements"), measured}};
    QJsonObject object = body(CfxMessages::nameOf(CfxMessages::UnitsTested));
    object.insert(QStringLiteral("TransactionId"), transaction);
    object.insert(QStringLiteral("TestMethod"), QStringLiteral("Automated"));
    // The operator's name goes in as both identifier and login name. Both are null when it is
    // empty.
    object.insert(QStringLiteral("Tester"), QJsonObject{{QStringLiteral("OperatorIdentifier"), textOrNull(run.operatorName)},
                                                        {QStringLiteral("ActorType"), QStringLiteral("Human")},
                                                        {QStringLiteral("LastName"), QJsonValue(QJsonValue::Null)},
                                                        {QStringLiteral("FirstName"), QJsonValue(QJsonValue::Null)},
                                                        {QStringLiteral("LoginName"), textOrNull(run.operatorName)}});
    object.insert(QStringLiteral("SamplingInformation"),
                  QJsonObject{{QStringLiteral("SamplingMethod"), QStringLiteral("NoSampling")},
                              {QStringLiteral("LotSize"), QJsonValue(QJsonValue::Null)},
                              {QStringLiteral("SampleSize"), QJsonValue(QJsonValue::Null)}});
    object.insert(QStringLiteral("TestedUnits"), QJsonArray{QJsonObject{{QStringLiteral("UnitIdentifier"), unit},
                                                                        {QStringLiteral("UnitPositionNumber"), 1},
                                                                        {QStringLiteral("OverallResult"), result},
                                                                        {QStringLiteral("Tests"), QJsonArray{test}}}});
    return object;
}

QJsonObject workCompleted(const RunRecord &run, const QString &transaction, const QString &unit)
{
    QJsonObject object = body(CfxMessages::nameOf(CfxMessages::WorkCompleted));
    object.insert(QStringLiteral("PrimaryIdentifier"), unit);
    object.insert(QStringLiteral("HermesIdentifier"), QJsonValue(QJsonValue::Null));
    object.insert(QStringLiteral("TransactionID"), transaction);
    // Work is Failed exactly when the run is failed, else Completed.
    object.insert(QStringLiteral("Result"), failed(run) ? QStringLiteral("Failed") : QStringLiteral("Completed"));
    object.insert(QStringLiteral("UnitCount"), 1);
    object.insert(QStringLiteral("Units"), unitPositions(unit));
    object.insert(QStringLiteral("PerformanceImpacts"), QJsonArray());
    return object;
}
}

const char *CfxMessages::version()
{
    // The standard's version written into every envelope's Version field.
    return "1.7";
}

QString CfxMessages::nameOf(Part part)
{
    switch (part) {
    case WorkStarted:
        return QStringLiteral("CFX.Production.WorkStarted");
    case UnitsPersonalized:
        return QStringLiteral("CFX.Production.Assembly.UnitsPersonalized");
    case UnitsTested:
        return QStringLiteral("CFX.Production.TestAndInspection.UnitsTested");
    case WorkCompleted:
        return QStringLiteral("CFX.Production.WorkCompleted");
    }
    // Reached only by an int outside the four parts; it gives an empty name.
    return QString();
}

int CfxMessages::partsOf(const RunRecord &run)
{
    // Only "program" and "reset" runs publish. A program run that wrote settings gives 1|2|4|16 =
    // 23. A reset run without settings gives 1|16 = 17. A read, or any other action, gives 0.
    const bool program = run.action == QLatin1String("program");
    if (!program && run.action != QLatin1String("reset"))
        return 0;
    int parts = WorkStarted | WorkCompleted;
    if (!run.settingsWritten.isEmpty())
        parts |= UnitsPersonalized;
    if (program)
        parts |= UnitsTested;
    return parts;
}

QDateTime CfxMessages::startOf(const RunRecord &run)
{
    // A duration of 0 or less leaves the start equal to the end, so WorkStarted then carries the
    // run's end time.
    return run.durationMs > 0 ? run.time.addMSecs(-run.durationMs) : run.time;
}

QVector<CfxMessage> CfxMessages::ofRun(const RunRecord &run, const QString &handle, const QString &lane)
{
    const int parts = partsOf(run);
    // The transaction UUID is derived from "transaction/" plus the uid, so all four messages of a
    // run share it and a resend repeats it.
    const QString transaction = nameUuid(QStringLiteral("transaction/") + run.uid);
    const QString unit = unitIdentifier(run);
    QVector<CfxMessage> messages;
    // The fixed order of this list is the order of sending. Parts outside partsOf are skipped, so
    // a reset run gives WorkStarted, then possibly UnitsPersonalized, then WorkCompleted.
    for (const Part part : {WorkStarted, UnitsPersonalized, UnitsTested, WorkCompleted}) {
        if (!(parts & part))
            continue;
        QJsonObject object;
        switch (part) {
        case WorkStarted:
            object = workStarted(transaction, unit, lane);
            break;
        case UnitsPersonalized:
            object = unitsPersonalized(run, transaction, unit);
            break;
        case UnitsTested:
            object = unitsTested(run, transaction, unit);
            break;
        case WorkCompleted:
            object = workCompleted(run, transaction, unit);
            break;
        }
        const QString name = nameOf(part);
        // Only WorkStarted is stamped at the start of the work; every later part is stamped at the
        // run's end.
        const QString time = timeStamp(part == WorkStarted ? startOf(run) : run.time);
        // Each UniqueID is the UUID of uid plus "/" plus the message name. That makes it distinct
        // for each part of a run and the same on every rebuild.
        messages.append(envelope(part, name, nameUuid(run.uid + QLatin1Char('/') + name), handle, time, object));
    }
    return messages;
}

CfxMessage CfxMessages::stationStateChanged(const QString &handle, const QString &oldState, const QString &newState,
                                            qint64 oldStateSeconds, const QDateTime &when)
{
    const QString name = QStringLiteral("CFX.ResourcePerformance.StationStateChanged");
    QJsonObject object = body(name);
    object.insert(QStringLiteral("OldState"), oldState);
    // The old state's length goes out as a TimeSpan, so 125 seconds becomes "00:02:05".
    object.insert(QStringLiteral("OldStateDuration"), timeSpan(oldStateSeconds));
    object.insert(QStringLiteral("NewState"), newState);
    object.insert(QStringLiteral("RelatedFault"), QJsonValue(QJsonValue::Null));
    return envelope(0, name, QUuid::createUuid().toString(QUuid::WithoutBraces), handle, timeStamp(when), object);
}

CfxMessage CfxMessages::faultOccurred(const QString &handle, const QString &lane, const CfxFault &fault)
{
    const QString name = QStringLiteral("CFX.ResourcePerformance.FaultOccurred");
    QJsonObject object = body(name);
    // Severity is always "Error" here. Lane goes through laneValue, as in WorkStarted.
    object.insert(QStringLiteral("Fault"), QJsonObject{{QStringLiteral("Cause"), fault.cause},
                                                       {QStringLiteral("Severity"), QStringLiteral("Error")},
                                                       {QStringLiteral("FaultCode"), fault.code},
                                                       {QStringLiteral("FaultOccurrenceId"), fault.occurrenceId},
                                                       {QStringLiteral("Lane"), laneValue(lane)},
                                                       {QStringLiteral("Stage"), QJsonValue(QJsonValue::Null)},
                                                       {QStringLiteral("Description"), fault.description},
                                                       {QStringLiteral("OccurredAt"), timeStamp(fault.occurredAt)}});
    // The envelope's TimeStamp is the fault's own time, not the moment the message is built.
    return envelope(0, name, QUuid::createUuid().toString(QUuid::WithoutBraces), handle, timeStamp(fault.occurredAt),
                    object);
}

CfxMessage CfxMessages::faultCleared(const QString &handle, const QString &occurrenceId, const QDateTime &when)
{
    const QString name = QStringLiteral("CFX.ResourcePerformance.FaultCleared");
    QJsonObject object = body(name);
    // The occurrence id ties this clear to the FaultOccurred that carried the same id.
    object.insert(QStringLiteral("FaultOccurrenceId"), occurrenceId);
    return envelope(0, name, QUuid::createUuid().toString(QUuid::WithoutBraces), handle, timeStamp(when), object);
}

CfxMessage CfxMessages::heartbeat(const QString &handle, int seconds, const QDateTime &when)
{
    const QString name = QStringLiteral("CFX.Heartbeat");
    QJsonObject object = body(name);
    object.insert(QStringLiteral("CFXHandle"), handle);
    // The heartbeat's period is written as a TimeSpan, so 60 seconds becomes "00:01:00".
    object.insert(QStringLiteral("HeartbeatFrequency"), timeSpan(seconds));
    object.insert(QStringLiteral("ActiveFaults"), QJsonValue(QJsonValue::Null));
    object.insert(QStringLiteral("ActiveRecipes"), QJsonValue(QJsonValue::Null));
    return envelope(0, name, QUuid::createUuid().toString(QUuid::WithoutBraces), handle, timeStamp(when), object);
}

QString CfxMessages::unitIdentifier(const RunRecord &run)
{
    // Without a scanned serial, model 4101 and uid u1 give "4101-u1". A negative model code gives
    // "unknown-u1".
    if (!run.unitSerial.isEmpty())
        return run.unitSerial;
    return QStringLiteral("%1-%2").arg(run.modelCode < 0 ? QStringLiteral("unknown") : QString::number(run.modelCode),
                                       run.uid);
}

QList<QPair<QString, QString>> CfxMessages::settingsOf(const QString &profileLine)
{
    QList<QPair<QString, QString>> named;
    Profile profile;
    int parts = 0;
    // An empty line, or one fromText cannot parse, gives an empty list. The part count fromText
    // reports is not used here.
    if (profileLine.isEmpty() || !Profile::fromText(profileLine, &profile, &parts))
        return named;
    const DriverSettings settings = SettingsProfile::recordedSettings(profile);
    // Every recorded field of the driver's table is listed, in the table's order. Its value is the
    // payload its write word would carry for these settings, formatted as the table formats it.
    for (const DriverField &field : DriverFields::all())
        if (recorded(field))
            named.append({QLatin1String(field.name),
                          DriverFields::format(field, DriverFields::payloadFor(field.writeWord, settings))});
    return named;
}

QString CfxMessages::timeStamp(const QDateTime &time)
{
    // offsetFromUtc is in seconds. An offset of 19800 gives 330 minutes, hence "+05:30". An offset
    // of -12600 gives 210 minutes, hence "-03:30". A zero offset gives "+00:00".
    const QDateTime local = time.toLocalTime();
    const int offset = local.offsetFromUtc();
    const int minutes = qAbs(offset) / 60;
    return local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"))
           + QStringLiteral("%1%2:%3")
                 .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                 .arg(minutes / 60, 2, 10, QLatin1Char('0'))
                 .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

QString CfxMessages::nameUuid(const QString &name)
{
    // Version 5 UUIDs hash the name within the fixed namespace, so equal names always give equal
    // ids, on any station running this code.
    return QUuid::createUuidV5(idNamespace, name).toString(QUuid::WithoutBraces);
}

QString CfxMessages::timeSpan(qint64 seconds)
{
    // Negative spans are sent as 0. Hours are not folded into days: 90061 seconds gives
    // "25:01:01", and 360000 gives "100:00:00", since the width of 2 is only a minimum.
    seconds = qMax<qint64>(0, seconds);
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg((seconds / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

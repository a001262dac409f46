#include "records/RunRecordOf.h"

#include "files/SettingsProfile.h"

RunRecord RunRecordOf::outcome(const RunOutcome &outcome)
{
    RunRecord record;
    record.interface = outcome.overNfc ? QStringLiteral("nfc") : QStringLiteral("serial");
    record.toolSerial = outcome.toolSerial;
    record.modelCode = outcome.modelCode;
    record.modelName = outcome.modelName;
    record.action = RunOutcome::actionText(outcome.action);
    record.result = RunOutcome::resultText(outcome.result);
    record.attempts = outcome.attempts;
    record.reason = outcome.reason();
    // The run ends now: the record stamps it with this time.
    record.time = QDateTime::currentDateTimeUtc();
    if (outcome.started.isValid())
        record.durationMs = qMax<qint64>(0, outcome.started.msecsTo(record.time));
    const int modelCode = outcome.modelCode < 0 ? 0 : outcome.modelCode;
    // What was sent is the profile of the model the run was for, even when another model
    // turned out to be on the tool.
    const int sentFor = outcome.expectedModelCode > 0 ? outcome.expectedModelCode : modelCode;
    if (outcome.wrote)
        record.settingsWritten = SettingsProfile::fromSettings(outcome.settings, sentFor).toText();
    // A tag holds only the model code and the current: nothing else of it is known.
    if (outcome.readBack && !outcome.overNfc)
        record.valuesReadBack = SettingsProfile::fromSettings(outcome.values.settings, modelCode).toText();
    if ((outcome.readBack || outcome.countersKnown) && !outcome.overNfc) {
        record.fwVersion = outcome.values.fwVersion;
        record.ledModuleHours = outcome.values.ledModuleHours;
        record.driverHours = outcome.values.driverHours;
    }
    return record;
}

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
    const int modelCode = outcome.modelCode < 0 ? 0 : outcome.modelCode;
    if (outcome.wrote)
        record.settingsWritten = SettingsProfile::fromSettings(outcome.settings, modelCode).toText();
    if (outcome.readBack) {
        record.valuesReadBack = SettingsProfile::fromSettings(outcome.values.settings, modelCode).toText();
        record.fwVersion = outcome.values.fwVersion;
        record.ledModuleHours = outcome.values.ledModuleHours;
        record.driverHours = outcome.values.driverHours;
    }
    return record;
}

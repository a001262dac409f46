// How one run with a driver ended: what was done, with which driver, what was written and
// what came back. The production record keeps one row for each.
#pragma once

#include "link/DriverSettings.h"
#include "link/DriverValues.h"

#include <QDateTime>
#include <QMetaType>
#include <QString>
#include <QStringList>

struct RunOutcome
{
    enum class Action { Program, Read, Reset };
    enum class Result { Ok, Failed, VerifyFailed, ModelMismatch, Timeout, PortError };
    // Over NFC: why the tag exchange failed, as the user is told.
    enum class TagFault { None, TagFailure, BoardNotConnected, CommunicationError, Other };

    Action action = Action::Read;
    Result result = Result::Ok;
    bool overNfc = false;
    QString toolSerial;
    int modelCode = -1;             // -1: not known
    QString modelName;
    int attempts = 0;
    bool startedByUser = false;     // Program, Read or Reset pressed, not a driver arriving in a batch
    bool wrote = false;             // settings holds what was written
    DriverSettings settings;
    bool readBack = false;          // values holds what the driver answered to a whole read
    bool countersKnown = false;     // values' hour counters and firmware revision are the driver's
    DriverValues values;
    QStringList mismatches;         // the values that did not read back as written
    QStringList mismatchDetails;    // each as "name: wrote X, read Y"
    QString expectedModelName;      // a model mismatch: the model the batch programs
    int expectedModelCode = -1;
    TagFault tagFault = TagFault::None;
    QDateTime started;              // when the run's first command went out (UTC)

    // Why the run failed, in a line for the record and the user: the values that did not read
    // back as written, or the model found instead of the one expected; empty otherwise.
    QString reason() const;
    // How the run ended, in a line for a person: "ok", "no driver answers", "the programming
    // tool is gone", "read-back check failed: ...".
    QString endingText() const;

    // "program", "read", "reset"
    static QString actionText(Action action);
    // "ok", "failed", "verify-failed", "model-mismatch", "timeout", "port-error"
    static QString resultText(Result result);
};

Q_DECLARE_METATYPE(RunOutcome)

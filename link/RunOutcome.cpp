#include "link/RunOutcome.h"

QString RunOutcome::reason() const
{
    switch (result) {
    case Result::VerifyFailed:
        return mismatchDetails.isEmpty() ? QStringLiteral("not as written: %1").arg(mismatches.join(QStringLiteral(", ")))
                                         : mismatchDetails.join(QStringLiteral("; "));
    case Result::ModelMismatch:
        return QStringLiteral("model %1 on the tool, %2 expected").arg(modelCode).arg(expectedModelCode);
    default:
        return QString();
    }
}

QString RunOutcome::actionText(Action action)
{
    switch (action) {
    case Action::Program:
        return QStringLiteral("program");
    case Action::Read:
        return QStringLiteral("read");
    case Action::Reset:
        return QStringLiteral("reset");
    }
    return QString();
}

QString RunOutcome::resultText(Result result)
{
    switch (result) {
    case Result::Ok:
        return QStringLiteral("ok");
    case Result::Failed:
        return QStringLiteral("failed");
    case Result::VerifyFailed:
        return QStringLiteral("verify-failed");
    case Result::ModelMismatch:
        return QStringLiteral("model-mismatch");
    case Result::Timeout:
        return QStringLiteral("timeout");
    case Result::PortError:
        return QStringLiteral("port-error");
    }
    return QString();
}

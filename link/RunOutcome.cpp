/*
 * Turns a finished run into text for the production record and for the user. It gives a failure
 * reason, a sentence on how the run ended, and fixed short names for each action and result.
 */
#include "link/RunOutcome.h"

QString RunOutcome::reason() const
{
    switch (result) {
    case Result::VerifyFailed:
        // The per-value detail lines are used when there are any. Otherwise only the names of the
        // mismatching values are listed, separated by commas.
        return mismatchDetails.isEmpty() ? QStringLiteral("not as written: %1").arg(mismatches.join(QStringLiteral(", ")))
                                         : mismatchDetails.join(QStringLiteral("; "));
    case Result::ModelMismatch:
        return QStringLiteral("model %1 on the tool, %2 expected").arg(modelCode).arg(expectedModelCode);
    default:
        return QString();
    }
}

QString RunOutcome::endingText() const
{
    switch (result) {
    case Result::Ok:
        return QStringLiteral("ok");
    case Result::Failed:
        // A read that got a model code with no product list name is told apart from a read whose
        // answers could not be used. For any other action, Failed means the driver refused a
        // write.
        if (action == Action::Read && modelCode >= 0 && modelName.isEmpty())
            return QStringLiteral("the driver reports model %1, which is not in the product list").arg(modelCode);
        if (action == Action::Read)
            return QStringLiteral("the driver's answers are spoilt or not understood");
        return QStringLiteral("the driver refused a write after %1 attempts").arg(attempts);
    case Result::VerifyFailed:
        return QStringLiteral("read-back check failed: %1").arg(reason());
    case Result::ModelMismatch:
        return QStringLiteral("model mismatch: %1 (expected %2)")
            .arg(modelName.isEmpty() ? QString::number(modelCode) : modelName, expectedModelName);
    case Result::Timeout:
        return QStringLiteral("no driver answers");
    case Result::PortError:
        return QStringLiteral("the programming tool is gone");
    }
    // Reached only for a value outside the enumerators, because the switch has no default case.
    return QString();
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

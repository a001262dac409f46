#include "app/RunMessages.h"

#include "dialogs/Prompt.h"
#include "dialogs/programView.h"

#include <QCoreApplication>

namespace {
QString tr(const char *text)
{
    return QCoreApplication::translate("MainWindow", text);
}
}

void RunMessages::nfcFailure(NfcTagTransfer::Outcome outcome)
{
    const QString title = tr("Programming");
    switch (outcome) {
    case NfcTagTransfer::Outcome::TagFailure:
        Prompt::information(nullptr, title, tr("Programmed Failure"));
        break;
    case NfcTagTransfer::Outcome::BoardNotConnected:
        Prompt::information(nullptr, title, tr("Error : board not connected"));
        break;
    case NfcTagTransfer::Outcome::CommunicationError:
        Prompt::information(nullptr, title, tr("Communication error.\nPlease check the NFC tag."));
        break;
    default:
        break;
    }
}

// A read-back that differs after the user's own Program also gets a box; a driver arriving
// in a batch only gets the note, so the line does not stop for it.
void RunMessages::runOutcome(QWidget *window, programView *batchView, const RunOutcome &outcome)
{
    if (outcome.result == RunOutcome::Result::ModelMismatch) {
        const QString found = outcome.modelName.isEmpty() ? QString::number(outcome.modelCode) : outcome.modelName;
        batchView->showNote(tr("Model mismatch: %1 (expected %2)").arg(found, outcome.expectedModelName));
    } else if (outcome.result == RunOutcome::Result::VerifyFailed) {
        const QString names = outcome.mismatches.join(QStringLiteral(", "));
        batchView->showNote(tr("Verify failed: %1").arg(names));
        if (outcome.startedByUser)
            Prompt::warning(window, tr("Programming"),
                            tr("These values did not read back as they were written: %1.").arg(names));
    }
}

void RunMessages::portPermission(QWidget *window, const QString &port, const QString &group)
{
    Prompt::warning(window, tr("Programming Tool"),
                    tr("You may not open the programming tool's port %1.\nAdd your user to the group \"%2\" "
                       "with\n    sudo usermod -aG %2 $USER\nthen log out and in again.")
                        .arg(port, group));
}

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

void RunMessages::nfcFailure(RunOutcome::TagFault fault)
{
    const QString title = tr("Programming");
    switch (fault) {
    case RunOutcome::TagFault::TagFailure:
        Prompt::information(nullptr, title, tr("Programmed Failure"));
        break;
    case RunOutcome::TagFault::BoardNotConnected:
        Prompt::information(nullptr, title, tr("Error : board not connected"));
        break;
    case RunOutcome::TagFault::CommunicationError:
        Prompt::information(nullptr, title, tr("Communication error.\nPlease check the NFC tag."));
        break;
    case RunOutcome::TagFault::None:
    case RunOutcome::TagFault::Other:
        break;
    }
}

void RunMessages::batchNote(programView *batchView, const RunOutcome &outcome)
{
    if (outcome.result != RunOutcome::Result::VerifyFailed)
        return;
    // The values with what was written and read where that fits, else their names, else their number.
    const QString names = tr("Verify failed: %1").arg(outcome.mismatches.join(QStringLiteral(", ")));
    batchView->showNote(tr("Verify failed: %1").arg(outcome.reason()),
                        batchView->fitsNote(names) ? names : tr("Verify failed: %1 values").arg(outcome.mismatches.size()));
}

bool RunMessages::opensBox(const RunOutcome &outcome)
{
    const bool tagFaultTold = outcome.tagFault != RunOutcome::TagFault::None && outcome.tagFault != RunOutcome::TagFault::Other;
    return outcome.action == RunOutcome::Action::Reset || tagFaultTold
           || (outcome.result == RunOutcome::Result::VerifyFailed && outcome.startedByUser)
           || (outcome.overNfc && outcome.action == RunOutcome::Action::Program && outcome.result == RunOutcome::Result::Ok);
}

// A read-back that differs after the user's own Program also gets a box; a driver arriving
// in a batch only gets the note, so the line does not stop for it.
void RunMessages::runOutcome(QWidget *window, const RunOutcome &outcome)
{
    if (outcome.action == RunOutcome::Action::Reset) {
        const bool reset = outcome.result == RunOutcome::Result::Ok;
        Prompt::information(nullptr, tr("Reset Operate Time"), reset ? tr("Reset Successfully") : tr("Reset Failure"));
        return;
    }
    if (outcome.tagFault != RunOutcome::TagFault::None) {
        nfcFailure(outcome.tagFault);
        return;
    }
    if (outcome.result == RunOutcome::Result::VerifyFailed && outcome.startedByUser) {
        Prompt::warning(window, tr("Programming"),
                        tr("These values did not read back as they were written: %1.")
                            .arg(outcome.mismatches.join(QStringLiteral(", "))));
        return;
    }
    if (outcome.overNfc && outcome.action == RunOutcome::Action::Program && outcome.result == RunOutcome::Result::Ok)
        Prompt::information(nullptr, tr("Programming"), tr("Programmed Successfully"));
}

void RunMessages::portPermission(QWidget *window, const QString &port, const QString &group)
{
    Prompt::warning(window, tr("Programming Tool"),
                    tr("You may not open the programming tool's port %1.\nAdd your user to the group \"%2\" "
                       "with\n    sudo usermod -aG %2 $USER\nthen log out and in again.")
                        .arg(port, group));
}

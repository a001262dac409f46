#include "app/RunMessages.h"

#include "dialogs/Prompt.h"
#include "dialogs/programView.h"

#include <QCoreApplication>

#include <optional>

namespace {
QString tr(const char *text)
{
    return QCoreApplication::translate("MainWindow", text);
}

// The box a run's ending opens: a warning on the window, or an information box of its own.
struct RunBox
{
    bool warning = false;
    QString title;
    QString text;
};

QString tagFaultText(RunOutcome::TagFault fault)
{
    switch (fault) {
    case RunOutcome::TagFault::TagFailure:
        return tr("Programmed Failure");
    case RunOutcome::TagFault::BoardNotConnected:
        return tr("Error : board not connected");
    case RunOutcome::TagFault::CommunicationError:
        return tr("Communication error.\nPlease check the NFC tag.");
    case RunOutcome::TagFault::None:
    case RunOutcome::TagFault::Other:
        break;
    }
    return QString();
}

// A read-back that differs after the user's own Program also gets a box; a driver arriving
// in a batch only gets the note, so the line does not stop for it.
std::optional<RunBox> boxFor(const RunOutcome &outcome)
{
    if (outcome.action == RunOutcome::Action::Reset) {
        const bool reset = outcome.result == RunOutcome::Result::Ok;
        return RunBox{false, tr("Reset Operate Time"), reset ? tr("Reset Successfully") : tr("Reset Failure")};
    }
    if (outcome.tagFault != RunOutcome::TagFault::None) {
        const QString text = tagFaultText(outcome.tagFault);
        return text.isEmpty() ? std::nullopt : std::optional<RunBox>(RunBox{false, tr("Programming"), text});
    }
    if (outcome.result == RunOutcome::Result::VerifyFailed && outcome.startedByUser)
        return RunBox{true, tr("Programming"),
                      tr("These values did not read back as they were written: %1.")
                          .arg(outcome.mismatches.join(QStringLiteral(", ")))};
    if (outcome.overNfc && outcome.action == RunOutcome::Action::Program && outcome.result == RunOutcome::Result::Ok)
        return RunBox{false, tr("Programming"), tr("Programmed Successfully")};
    return std::nullopt;
}
}

void RunMessages::nfcFailure(RunOutcome::TagFault fault)
{
    const QString text = tagFaultText(fault);
    if (!text.isEmpty())
        Prompt::information(nullptr, tr("Programming"), text);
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
    return boxFor(outcome).has_value();
}

void RunMessages::runOutcome(QWidget *window, const RunOutcome &outcome)
{
    const std::optional<RunBox> box = boxFor(outcome);
    if (!box)
        return;
    if (box->warning)
        Prompt::warning(window, box->title, box->text);
    else
        Prompt::information(nullptr, box->title, box->text);
}

void RunMessages::portPermission(QWidget *window, const QString &port, const QString &group)
{
    Prompt::warning(window, tr("Programming Tool"),
                    tr("You may not open the programming tool's port %1.\nAdd your user to the group \"%2\" "
                       "with\n    sudo usermod -aG %2 $USER\nthen log out and in again.")
                        .arg(port, group));
}

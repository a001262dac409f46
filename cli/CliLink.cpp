/*
 * Builds the command-line driver session and turns its runs into results. The constructor picks
 * where the tool is looked for: nowhere over NFC, a named port, or the system's finder. It also
 * has each finished run stored in the record before finished is emitted, and keeps any port
 * permission problem for later messages. runAndWait makes a run blocking with a local event loop
 * and a timer. Outcomes then map to exit codes and one-line descriptions, where a port error, a
 * permission problem or a timeout with the tool no longer present counts as the tool gone.
 */
#include "cli/CliLink.h"

#include "link/LinkClock.h"
#include "records/ProductionRecord.h"
#include "records/RunRecordOf.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

CliLink::CliLink(const QList<ProductRecord> &products, const QString &portPath, bool overNfc, ProductionRecord *record)
    : overNfc(overNfc)
{
    tools = &ToolLocator::system();
    // locator owns the replacement finder; tools points either at the system's finder or at it, so
    // toolGone asks whichever was chosen.
    if (overNfc)
        locator = std::make_unique<NoToolLocator>();
    else if (!portPath.isEmpty()) {
        auto named = std::make_unique<NamedPortLocator>(portPath);
        // Kept as a plain pointer as well so linkProblem can ask the named locator why its port
        // failed.
        namedPort = named.get();
        locator = std::move(named);
    }
    if (locator)
        tools = locator.get();
    DriverSession::Environment environment;
    environment.transport = &transport;
    environment.tools = tools;
    environment.clock = &LinkClock::system();
    environment.nfcLibrary = overNfc ? &nfcLibrary : nullptr;
    driverSession = new DriverSession(environment, this);
    driverSession->setProducts(products);
    // The run goes to the record before anyone hears it has finished: what they then say of
    // it (a line printed, a store awaited, the next unit checked) finds it there.
    connect(driverSession, &DriverSession::runFinished, this, [this, record](const RunOutcome &outcome) {
        if (record) {
            RunRecord run = RunRecordOf::outcome(outcome);
            // Optional: when unset the record holds only what the session reported.
            if (runStamp)
                runStamp(run);
            record->add(run);
        }
        Q_EMIT finished(outcome);
    });
    // Only stored here; linkProblem and describe put it before anything else, and toolGone counts
    // any stored text as the tool gone.
    connect(driverSession, &DriverSession::portPermissionDenied, this, [this](const QString &port, const QString &group) {
        permissionProblem = QStringLiteral("You may not open the programming tool's port %1: add your user to the group "
                                           "\"%2\" (sudo usermod -aG %2 $USER), then log out and in again.")
                                .arg(port, group);
    });
}

// The session goes first: nothing may reach it from the thread while the thread ends.
CliLink::~CliLink()
{
    delete driverSession;
}

bool CliLink::link()
{
    driverSession->detectProgrammerInterface();
    return driverSession->linkedInterface() != DriverSession::Interface::None;
}

QString CliLink::linkProblem() const
{
    if (!permissionProblem.isEmpty())
        return permissionProblem;
    // Empty when the system's finder was used and no permission problem was seen.
    return namedPort ? namedPort->problem() : QString();
}

RunOutcome CliLink::runAndWait(const std::function<void()> &start, int timeoutMs, bool *ended)
{
    RunOutcome result;
    *ended = false;
    QEventLoop loop;
    // Captures locals by reference, so it must be disconnected before returning; a later finished
    // would otherwise write into a dead frame.
    const QMetaObject::Connection done = connect(this, &CliLink::finished, &loop, [&](const RunOutcome &outcome) {
        result = outcome;
        *ended = true;
        loop.quit();
    });
    // On timeout the loop quits with ended still false, and the default RunOutcome is returned.
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    start();
    // If start() already ended the run synchronously, quit came before exec and would not stop it,
    // so the loop is skipped.
    if (!*ended)
        loop.exec();
    disconnect(done);
    return result;
}

QString CliLink::exitCodesText()
{
    // The list's order is the text's order, e.g. "Exit codes: 0 success; 1 the production record
    // cannot be read ...".
    static const QList<QPair<Exit, const char *>> meanings{
        {Success, "success"},
        {RecordUnreadable, "the production record cannot be read (log, report)"},
        {Usage, "wrong usage or bad input (command, option, profile or a value of it, product list, a work order the "
                "record does not know, a file that cannot be written)"},
        {NoInterface, "no programming tool or reader, the tool went away, or its port cannot be used"},
        {NoDriver, "no driver answers, or a model not in the product list"},
        {Refused, "a write still refused after the last retry"},
        {VerifyFailed, "the read-back check failed"},
        {ModelMismatch, "model mismatch"},
        {RecordUnavailable, "the production record cannot store runs (checked before a driver is touched) or a run "
                            "could not be stored"},
        {UnitsNotPassed, "batch of a work order: a unit was refused or did not pass"},
        {OrderComplete, "batch of a work order: every unit passed and the order is complete"},
        {ScannerGone, "batch of a work order: the scanner's port went away"},
    };
    QStringList parts;
    for (const auto &meaning : meanings)
        parts << QStringLiteral("%1 %2").arg(int(meaning.first)).arg(QLatin1String(meaning.second));
    return QStringLiteral("Exit codes: %1.").arg(parts.join(QStringLiteral("; ")));
}

RunOutcome CliLink::turnedAway(int foundModelCode, int expectedModelCode)
{
    RunOutcome outcome;
    outcome.action = RunOutcome::Action::Program;
    outcome.result = RunOutcome::Result::ModelMismatch;
    outcome.overNfc = overNfc;
    // Over NFC there is no tool serial; attempts stays 0 because nothing was written.
    outcome.toolSerial = overNfc ? QString() : driverSession->tool().serialNumber;
    outcome.modelCode = foundModelCode;
    const int found = ProductRecord::indexOfModel(driverSession->products(), quint16(foundModelCode));
    // Empty when the found model code is not in the session's product list.
    outcome.modelName = found >= 0 ? driverSession->products().at(found).name : QString();
    outcome.expectedModelCode = expectedModelCode;
    outcome.attempts = 0;
    outcome.startedByUser = true;
    return outcome;
}

bool CliLink::toolGone(const RunOutcome &outcome)
{
    // A timeout counts only for the serial tool, and only when the locator no longer sees it; over
    // NFC a timeout is never the tool gone.
    return outcome.result == RunOutcome::Result::PortError || !permissionProblem.isEmpty()
           || (outcome.result == RunOutcome::Result::Timeout && !overNfc
               && !tools->isPresent(driverSession->tool()));
}

int CliLink::exitCodeFor(const RunOutcome &outcome)
{
    // Checked before the result: a Timeout with the tool unplugged gives NoInterface (3), not
    // NoDriver (4).
    if (toolGone(outcome))
        return NoInterface;
    switch (outcome.result) {
    case RunOutcome::Result::Ok:
        return Success;
    case RunOutcome::Result::Failed:
        // A failed read means no driver answered; a failed program or reset means a write was
        // refused.
        return outcome.action == RunOutcome::Action::Read ? NoDriver : Refused;
    case RunOutcome::Result::VerifyFailed:
        return VerifyFailed;
    case RunOutcome::Result::ModelMismatch:
        return ModelMismatch;
    case RunOutcome::Result::Timeout:
        return NoDriver;
    case RunOutcome::Result::PortError:
        return NoInterface;
    }
    // Reached only for a result value outside the listed cases.
    return NoDriver;
}

QString CliLink::describe(const RunOutcome &outcome)
{
    // Same precedence as exitCodeFor: permission, then tool gone, then the run's own ending text.
    if (!permissionProblem.isEmpty())
        return permissionProblem;
    if (toolGone(outcome))
        return QStringLiteral("the programming tool is gone");
    return outcome.endingText();
}

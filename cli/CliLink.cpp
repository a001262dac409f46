#include "cli/CliLink.h"

#include "link/LinkClock.h"
#include "records/ProductionRecord.h"
#include "records/RunRecordOf.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>

NamedPortLocator::NamedPortLocator(const QString &path)
    : path(path)
{
}

SerialPortEntry NamedPortLocator::findTool()
{
    SerialPortEntry tool;
    if (!QFileInfo::exists(path))
        return tool;
    tool.portName = path;
    tool.systemLocation = path;
    return tool;
}

bool NamedPortLocator::isPresent(const SerialPortEntry &tool)
{
    return QFileInfo::exists(tool.systemLocation);
}

CliLink::CliLink(const QList<ProductRecord> &products, const QString &portPath, bool overNfc, ProductionRecord *record)
    : overNfc(overNfc)
{
    tools = &ToolLocator::system();
    if (overNfc)
        locator = std::make_unique<NoToolLocator>();
    else if (!portPath.isEmpty())
        locator = std::make_unique<NamedPortLocator>(portPath);
    if (locator)
        tools = locator.get();
    DriverSession::Environment environment;
    environment.transport = &transport;
    environment.tools = tools;
    environment.clock = &LinkClock::system();
    environment.nfcLibrary = overNfc ? &nfcLibrary : nullptr;
    driverSession = new DriverSession(environment, this);
    driverSession->setProducts(products);
    connect(driverSession, &DriverSession::runFinished, this, &CliLink::finished);
    if (record)
        connect(driverSession, &DriverSession::runFinished, record,
                [record](const RunOutcome &outcome) { record->add(RunRecordOf::outcome(outcome)); });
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

RunOutcome CliLink::runAndWait(const std::function<void()> &start, int timeoutMs, bool *ended)
{
    RunOutcome result;
    *ended = false;
    QEventLoop loop;
    const QMetaObject::Connection done = connect(this, &CliLink::finished, &loop, [&](const RunOutcome &outcome) {
        result = outcome;
        *ended = true;
        loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    start();
    if (!*ended)
        loop.exec();
    disconnect(done);
    return result;
}

bool CliLink::toolGone(const RunOutcome &outcome)
{
    return outcome.result == RunOutcome::Result::PortError
           || (outcome.result == RunOutcome::Result::Timeout && !overNfc
               && !tools->isPresent(driverSession->tool()));
}

int CliLink::exitCodeFor(const RunOutcome &outcome)
{
    if (toolGone(outcome))
        return NoInterface;
    switch (outcome.result) {
    case RunOutcome::Result::Ok:
        return Success;
    case RunOutcome::Result::Failed:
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
    return NoDriver;
}

QString CliLink::describe(const RunOutcome &outcome)
{
    if (toolGone(outcome))
        return QStringLiteral("the programming tool is gone");
    switch (outcome.result) {
    case RunOutcome::Result::Ok:
        return QStringLiteral("ok");
    case RunOutcome::Result::Failed:
        if (outcome.action == RunOutcome::Action::Read)
            return QStringLiteral("the driver is not identified (its model is not in the product list) or its "
                                  "answers are spoilt");
        return QStringLiteral("the driver refused a write after %1 attempts").arg(outcome.attempts);
    case RunOutcome::Result::VerifyFailed:
        return QStringLiteral("read-back check failed: %1").arg(outcome.mismatches.join(QStringLiteral(", ")));
    case RunOutcome::Result::ModelMismatch:
        return QStringLiteral("model mismatch: %1 (expected %2)")
            .arg(outcome.modelName.isEmpty() ? QString::number(outcome.modelCode) : outcome.modelName,
                 outcome.expectedModelName);
    case RunOutcome::Result::Timeout:
        return QStringLiteral("no driver answers");
    case RunOutcome::Result::PortError:
        return QStringLiteral("the programming tool is gone");
    }
    return QString();
}

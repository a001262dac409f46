#include "link/DriverSession.h"

#include "app/Trace.h"
#include "files/ProductList.h"
#include "link/CommandWord.h"
#include "link/DriverAnswer.h"
#include "link/DriverCommands.h"
#include "link/DriverFields.h"
#include "link/DriverFrames.h"
#include "link/DriverTransport.h"
#include "link/LinkClock.h"
#include "link/ToolLocator.h"
#include "nfc/NfcReaderLibrary.h"

#include <QFileInfo>

namespace {
// The read run asks these in order; the label is shown while its query is asked.
const DriverSession::ReadStep readStepTable[DriverSession::readSteps] = {
    {CommandWord::queryDriverSn, QT_TRANSLATE_NOOP("DriverSession", "Reading Output Current...")},
    {CommandWord::queryOutputCurrent, QT_TRANSLATE_NOOP("DriverSession", "Reading Output Current...")},
    {CommandWord::queryDimmingMode, QT_TRANSLATE_NOOP("DriverSession", "Reading Dim Function...")},
    {CommandWord::queryDimFunction, QT_TRANSLATE_NOOP("DriverSession", "Reading Dim Function...")},
    {CommandWord::queryScheduleDimTimmer, QT_TRANSLATE_NOOP("DriverSession", "Reading Dim Function...")},
    {CommandWord::queryScheduleDimLevel, QT_TRANSLATE_NOOP("DriverSession", "Reading Dim Function...")},
    {CommandWord::queryFunctionEnable, QT_TRANSLATE_NOOP("DriverSession", "Reading Dim Function...")},
    {CommandWord::queryModuleThermalDerating, QT_TRANSLATE_NOOP("DriverSession", "Reading Module Thermal Protection...")},
    {CommandWord::queryConstantLumenTimmer, QT_TRANSLATE_NOOP("DriverSession", "Reading Constant Lumen Output...")},
    {CommandWord::queryConstantLumenLevel, QT_TRANSLATE_NOOP("DriverSession", "Reading Constant Lumen Output...")},
    {CommandWord::queryOperationTime, QT_TRANSLATE_NOOP("DriverSession", "Reading Operation Time...")},
    {CommandWord::queryFwVersion, QT_TRANSLATE_NOOP("DriverSession", "Reading FW Version...")},
};

// Extra trace lines of the program run when a step's acknowledgement arrives.
struct ProgramStepTrace
{
    int command;
    const char *accepted;
    const char *refused;
};

const ProgramStepTrace programStepTraces[] = {
    {CommandWord::setDimMode, "setDimMode Successfully", "setDimMode Failure"},
    {CommandWord::setDimFunction, "setDimFunction Successfully", nullptr},
    {CommandWord::setFunctionEnable, "setFunctionEnable Successfully", nullptr},
    {CommandWord::setConstantLumenTimmer, nullptr, "setConstantLumenTimmer fail"},
};

void traceProgramStep(int command, bool accepted)
{
    for (const ProgramStepTrace &step : programStepTraces) {
        const char *text = accepted ? step.accepted : step.refused;
        if (step.command == command && text)
            Trace::line(QString::fromLatin1(text));
    }
}
}

const DriverSession::ReadStep &DriverSession::readStep(int position)
{
    return readStepTable[position];
}

QList<int> DriverSession::programPlan(const DriverSettings &settings)
{
    QList<int> commands{CommandWord::setOutputCurrent, CommandWord::setDimMode};
    if (settings.dimMode == 0)
        commands << CommandWord::setDimFunction;
    else
        commands << CommandWord::setScheduleDimTimmer << CommandWord::setScheduleDimLevel;
    commands << CommandWord::setFunctionEnable;
    if (settings.mtpEnabled)
        commands << CommandWord::setModuleThermalDerating;
    if (settings.cloEnabled)
        commands << CommandWord::setConstantLumenTimmer << CommandWord::setConstantLumenLevel;
    return commands;
}

DriverSession::DriverSession(const Environment &environment, QObject *parent)
    : QObject(parent)
    , transport(environment.transport)
    , tools(environment.tools)
    , nfcLibrary(environment.nfcLibrary)
    , searchTimer(environment.clock->createTimer(QStringLiteral("detectTimer"), this))
    , watchTimer(environment.clock->createTimer(QStringLiteral("checkConnTimer"), this))
{
    qRegisterMetaType<RunOutcome>();
    connect(searchTimer, &LinkTimer::timeout, this, &DriverSession::detectProgrammerInterface);
    connect(watchTimer, &LinkTimer::timeout, this, &DriverSession::checkConnection);
}

void DriverSession::setProducts(const QList<ProductRecord> &products)
{
    productList = products;
}

DriverSession::State DriverSession::state() const
{
    switch (run) {
    case Run::Reading:
        return State::Reading;
    case Run::Programming:
        return State::Programming;
    case Run::Resetting:
        return State::Resetting;
    case Run::None:
        break;
    }
    if (interfaceKind == Interface::None)
        return State::Searching;
    return driverShown ? State::DriverShown : State::Linked;
}

// ---------------------------------------------------------------------------
// Searching and watching

void DriverSession::detectProgrammerInterface()
{
    // A search tick that comes while a run holds the link only ends the search.
    if (run != Run::None) {
        searchTimer->stopIfActive();
        return;
    }
    if (detectNFCProgrammer()) {
        Trace::line(QStringLiteral("Detected NFC programmer"));
        interfaceKind = Interface::NfcReader;
    } else if (detectSerialInfo()) {
        interfaceKind = Interface::ProgrammingTool;
    } else {
        // While already searching, a failed try only keeps the search going: resetting the
        // panels every two seconds would undo what the user picks and edits meanwhile.
        if (interfaceKind == Interface::None && searchTimer->isActive())
            return;
        connectionLost();
        return;
    }
    Trace::line(QStringLiteral("Stop detect timer"));
    searchTimer->stopIfActive();
    Trace::line(QStringLiteral("Start checkConnTimer"));
    watchTimer->startIfIdle(watchIntervalMs);

    const bool overNfc = interfaceKind == Interface::NfcReader;
    emit interfaceLinked(int(interfaceKind), overNfc ? nfcInterfaceText : serialPortInfo.portName,
                         overNfc ? nfcReaderText : serialPortInfo.serialNumber);
    emit driverActionsEnabled(true);
    if (!overNfc || tag().selectProtocol())
        sendCommand(CommandWord::queryDriverSn);
}

bool DriverSession::detectSerialInfo()
{
    if (!serialPortInfo.isNull() && tools->isPresent(serialPortInfo))
        return true;
    // The stored port is gone (or none was found yet): a tool plugged back in may show up
    // under another name, so search again.
    const SerialPortEntry found = tools->findTool();
    if (found.isNull())
        return false;
    serialPortInfo = found;
    return true;
}

bool DriverSession::detectNFCProgrammer()
{
    return nfcLibrary && tag().detectReader(&nfcInterfaceText, &nfcReaderText);
}

void DriverSession::checkConnection()
{
    if (interfaceKind == Interface::NfcReader) {
        if (!tag().readerStillAttached())
            connectionLost();
        return;
    }
    if (interfaceKind == Interface::ProgrammingTool && tools->isPresent(serialPortInfo)) {
        sendCommand(CommandWord::queryDriverSn);
        return;
    }
    connectionLost();
}

void DriverSession::connectionLost()
{
    interfaceKind = Interface::None;
    endRunOnLoss();
    emit interfaceLost();
    if (batchOpen) {
        driverShown = false;
        emit driverLost();
        setBatchState(BatchState::Waiting);
    } else {
        showNoDriver();
    }
    emit driverActionsEnabled(false);
    if (watchTimer->isActive()) {
        watchTimer->stop();
        detectProgrammerInterface();
    }
    searchTimer->startIfIdle(watchIntervalMs);
}

// Record 0 is the entry of an unidentified driver; the switches it cannot have go off.
void DriverSession::showNoDriver()
{
    chosenIndex = 0;
    setDriverShown(0, false);
    emit protectionCleared();
}

void DriverSession::endRunOnLoss()
{
    if (run == Run::Reading) {
        progressStep = 0;
        emit readEnded();
    }
    if (run != Run::None)
        report(runAction(), RunOutcome::Result::PortError);
    run = Run::None;
    inFlight = 0;
    heldBack = 0;
}

// ---------------------------------------------------------------------------
// Sending and the outcomes of the exchanges

void DriverSession::sendCommand(int commandWord)
{
    if (interfaceKind == Interface::ProgrammingTool)
        send(commandWord);
    else if (interfaceKind == Interface::NfcReader)
        sendNfcCommand(commandWord);
}

// One exchange at a time: a command asked for while another is under way (a run started
// while the watch's query was out) waits for that outcome and then goes in its place.
void DriverSession::send(int commandWord)
{
    if (inFlight != 0) {
        heldBack = commandWord;
        return;
    }
    inFlight = commandWord;
    transport->sendRequest(serialPortInfo.portName, exchangeTimeoutMs, DriverFrames::build(commandWord, programmed));
}

// Ends the exchange in flight. False when its outcome no longer matters because a run has
// started meanwhile: the held-back command goes out instead.
bool DriverSession::takeOutcome()
{
    const bool awaited = inFlight != 0;
    inFlight = 0;
    if (heldBack != 0) {
        const int next = heldBack;
        heldBack = 0;
        send(next);
        return false;
    }
    return awaited;
}

void DriverSession::handleResponse(const QByteArray &bytes)
{
    permissionReported = false;
    Trace::line(QStringLiteral("Response size: ") + QString::number(bytes.size()));
    Trace::line(QStringLiteral("Response data: ") + QString::fromLatin1(bytes.toHex()));
    const DriverAnswer answer = DriverAnswer::parse(bytes);
    if (!answer.traceText().isEmpty())
        Trace::line(answer.traceText());
    const int request = inFlight;
    if (!takeOutcome())
        return;
    if (answer.commandWord() == request || belongsToRun(answer))
        handleAnswer(answer);
    else
        handleUnrecognisedAnswer();
}

void DriverSession::handleError(const QString &text)
{
    Trace::line(QStringLiteral("Status: Not running, %1.").arg(text));
    reportPermissionOnce(text);
    inFlight = 0;
    heldBack = 0;
    // A port that is listed but cannot be opened (in use, no rights) would be found again at
    // once and fail again without pause; the next try waits for the search timer.
    watchTimer->stopIfActive();
    connectionLost();
}

// Without the rights to the port every search tick fails the same way; the user is told once
// what to do, and again only after a port has opened in between.
void DriverSession::reportPermissionOnce(const QString &errorText)
{
    if (DriverTransport::errorCodeOf(errorText) != DriverTransport::permissionErrorCode || permissionReported)
        return;
    permissionReported = true;
    const QString location = serialPortInfo.systemLocation.isEmpty() ? serialPortInfo.portName
                                                                      : serialPortInfo.systemLocation;
    const QString owner = QFileInfo(location).group();
    const QString group = owner.isEmpty() || owner == QLatin1String("root") ? QStringLiteral("dialout") : owner;
    Trace::line(QStringLiteral("No permission to open %1: add the user to the group %2 "
                               "(sudo usermod -aG %2 $USER) and log in again.")
                    .arg(location, group));
    emit portPermissionDenied(location, group);
}

void DriverSession::handleTimeout(const QString &text)
{
    Trace::line(QStringLiteral("Status: Running, %1.").arg(text));
    permissionReported = false;
    if (!takeOutcome())
        return;
    // A write timeout leaves a run just as stuck as a missing answer, so both end it.
    endAfterTimeout(RunOutcome::Result::Timeout);
}

// A model answer while a reset waits is the driver asking for the reset again.
bool DriverSession::belongsToRun(const DriverAnswer &answer) const
{
    return run == Run::Resetting && answer.commandWord() == CommandWord::queryDriverSn;
}

void DriverSession::handleAnswer(const DriverAnswer &answer)
{
    switch (run) {
    case Run::Reading:
        handleReadAnswer(answer);
        break;
    case Run::Programming:
        handleProgramAnswer(answer);
        break;
    case Run::Resetting:
        handleResetAnswer(answer);
        break;
    case Run::None:
        if (batchOpen)
            handleBatchAnswer(answer.modelCode());
        else
            handleWatchAnswer(answer.modelCode());
        break;
    }
}

// Unknown keys, short payloads and answers to another command than the one asked.
void DriverSession::handleUnrecognisedAnswer()
{
    if (run == Run::Programming)
        finishProgram(false);
    else if (run != Run::None)
        endAfterTimeout(RunOutcome::Result::Failed);
}

void DriverSession::endAfterTimeout(RunOutcome::Result result)
{
    if (run != Run::None)
        report(runAction(), result);
    if (batchOpen) {
        setBatchState(BatchState::Waiting);
    } else if (driverShown) {
        // The driver that was shown is gone.
        chosenIndex = 0;
        setDriverShown(0, false);
    } else {
        // No driver was shown: the product and panels the user chose stay as they are.
        emit driverActionsEnabled(false);
    }
    retries = 0;
    if (run == Run::Reading) {
        progressStep = 0;
        emit readEnded();
    }
    run = Run::None;
    watchTimer->startIfIdle(watchIntervalMs);
}

// ---------------------------------------------------------------------------
// The link watch and batch programming

void DriverSession::handleWatchAnswer(quint16 modelCode)
{
    if (driverShown && modelCode == shownModelCode)
        return;
    const int found = productIndexForCode(modelCode);
    const int index = found >= 0 ? found : chosenIndex;
    if (index == 0) {
        // Unidentified: a shown driver has gone; with none shown, the user's choice stays.
        if (driverShown) {
            chosenIndex = 0;
            setDriverShown(0, false);
        }
        return;
    }
    chosenIndex = index;
    startedByUser = false;
    beginReadOfIdentifiedDriver(modelCode);
}

void DriverSession::handleBatchAnswer(quint16 modelCode)
{
    if (modelCode == 0) {
        setBatchState(BatchState::Waiting);
        return;
    }
    const bool ready = batch == BatchState::Programming || batch == BatchState::Waiting;
    if (!ready)
        return;
    if (!isChosenModel(modelCode)) {
        rejectOtherModel(modelCode);
        return;
    }
    driverShown = true;
    shownModelCode = modelCode;
    emit batchDriverFound();
    Trace::line(QStringLiteral("programBtnClicked"));
    startedByUser = false;
    startProgramRun();
}

// ---------------------------------------------------------------------------
// Read run

void DriverSession::read()
{
    if (interfaceKind == Interface::None)
        return;
    startedByUser = true;
    run = Run::Reading;
    readPosition = 0;
    watchTimer->stopIfActive();
    emit readStarted(progressStep, tr(readStep(0).label));
    if (interfaceKind == Interface::NfcReader) {
        // The tag transfer is complete when it returns.
        const bool read = nfcIdentify();
        report(RunOutcome::Action::Read, read ? RunOutcome::Result::Ok : RunOutcome::Result::Failed);
        finishRun();
        progressStep = 0;
        emit readEnded();
        return;
    }
    send(CommandWord::queryDriverSn);
}

void DriverSession::handleReadAnswer(const DriverAnswer &answer)
{
    if (readPosition == 0) {
        identifyForRead(answer.modelCode());
        return;
    }
    values.take(answer);
    if (answer.commandWord() == CommandWord::queryOutputCurrent)
        setDriverShown(chosenIndex, true);
    emit answerRead(answer.commandWord(), values);
    ++progressStep;
    if (readPosition + 1 < readSteps)
        askReadStep(readPosition + 1);
    else
        finishRead();
}

void DriverSession::identifyForRead(quint16 modelCode)
{
    const int found = productIndexForCode(modelCode);
    if (found >= 0)
        chosenIndex = found;
    if (chosenIndex == 0) {
        // An unidentified driver ends the read; its dialog must not stay up.
        setDriverShown(0, false);
        progressStep = 0;
        emit readEnded();
        report(RunOutcome::Action::Read, RunOutcome::Result::Failed);
        finishRun();
        return;
    }
    beginReadOfIdentifiedDriver(modelCode);
}

void DriverSession::beginReadOfIdentifiedDriver(quint16 modelCode)
{
    run = Run::Reading;
    shownModelCode = modelCode;
    values.modelCode = modelCode;
    emit driverChoiceLocked();
    progressStep = 1;
    watchTimer->stopIfActive();
    askReadStep(1);
}

void DriverSession::askReadStep(int position)
{
    readPosition = position;
    emit readProgress(progressStep, tr(readStep(position).label));
    send(readStep(position).command);
}

void DriverSession::finishRead()
{
    emit readProgress(progressStep, QString());
    emit readEnded();
    report(RunOutcome::Action::Read, RunOutcome::Result::Ok);
    finishRun();
}

// ---------------------------------------------------------------------------
// Program run

void DriverSession::program(const DriverSettings &settings)
{
    Trace::line(QStringLiteral("programBtnClicked"));
    programmed = settings;
    startedByUser = true;
    startProgramRun();
}

void DriverSession::startBatch(const DriverSettings &settings)
{
    programmed = settings;
    if (!batchOpen) {
        batchOpen = true;
        emit batchOpened();
    }
    setBatchState(BatchState::Waiting);
    watchTimer->startIfIdle(watchIntervalMs);
    if (run == Run::None)
        checkConnection();
}

void DriverSession::startProgramRun()
{
    watchTimer->stopIfActive();
    run = Run::Programming;
    attempts = 1;
    verifying = false;
    verifyPlan.clear();
    verifyPosition = 0;
    mismatches.clear();
    readBack = DriverValues();
    setBatchState(BatchState::Programming);
    if (!batchOpen) {
        batchOpen = true;
        emit batchOpened();
    }
    switch (interfaceKind) {
    case Interface::None:
        // Nothing to program yet: the series waits for a tool with a driver.
        run = Run::None;
        setBatchState(BatchState::Waiting);
        break;
    case Interface::NfcReader: {
        // The tag transfer is complete when it returns: the batch view shows its outcome.
        const bool written = nfcWriteCurrent();
        setBatchState(written ? BatchState::Succeeded : BatchState::Failed);
        report(RunOutcome::Action::Program, written                 ? RunOutcome::Result::Ok
                                            : mismatches.isEmpty() ? RunOutcome::Result::Failed
                                                                   : RunOutcome::Result::VerifyFailed);
        finishRun();
        break;
    }
    case Interface::ProgrammingTool:
        plan = programPlan(programmed);
        planPosition = 0;
        send(plan.first());
        break;
    }
}

void DriverSession::handleProgramAnswer(const DriverAnswer &answer)
{
    if (verifying) {
        handleVerifyAnswer(answer);
        return;
    }
    const int command = plan.at(planPosition);
    if (command == CommandWord::setOutputCurrent)
        emit currentProgrammed(programmed.outputCurrent);
    const bool accepted = answer.isAccepted();
    traceProgramStep(command, accepted);
    if (!accepted)
        finishProgram(false);
    else if (++planPosition < plan.size())
        send(plan.at(planPosition));
    else if (verifyAfterProgramming)
        startVerify();
    else
        finishProgram(true);
}

// Reads back each value the run wrote, with the query of the read run for it.
void DriverSession::startVerify()
{
    verifying = true;
    verifyPlan.clear();
    for (int write : qAsConst(plan))
        if (const DriverCommand *query = DriverCommands::queryFor(write))
            verifyPlan << query->word;
    // The counters and the firmware revision go into the record of the driver as well.
    verifyPlan << CommandWord::queryOperationTime << CommandWord::queryFwVersion;
    verifyPosition = 0;
    send(verifyPlan.first());
}

// Compares as the driver encodes: both sides go through the same value fields, so a value
// written as counts or tenths of a volt compares as what the driver holds.
void DriverSession::handleVerifyAnswer(const DriverAnswer &answer)
{
    readBack.take(answer);
    if (verifyPosition < plan.size())
        compareWithWrite(plan.at(verifyPosition), answer);
    if (++verifyPosition < verifyPlan.size())
        send(verifyPlan.at(verifyPosition));
    else
        finishVerify();
}

void DriverSession::compareWithWrite(int write, const DriverAnswer &answer)
{
    const DriverCommand *written = DriverCommands::byWord(write);
    const QByteArray sent = DriverFrames::build(write, programmed).mid(2, written->requestLength());
    for (const DriverField &field : DriverFields::all()) {
        if (field.code == written->code() && field.checked
            && DriverFields::format(field, sent) != DriverFields::format(field, answer.payload()))
            mismatches << QString::fromLatin1(field.name);
    }
}

void DriverSession::finishVerify()
{
    verifying = false;
    if (mismatches.isEmpty()) {
        finishProgram(true);
        return;
    }
    Trace::line(QStringLiteral("Verify failed: %1").arg(mismatches.join(QStringLiteral(", "))));
    endProgramRun(BatchState::Failed, RunOutcome::Result::VerifyFailed);
}

// A driver of another model than the batch programs is not programmed; it counts as failed once.
void DriverSession::rejectOtherModel(quint16 modelCode)
{
    if (chosenIndex <= 0 || chosenIndex >= productList.size())
        return;
    rejectedModelCode = modelCode;
    startedByUser = false;
    Trace::line(QStringLiteral("Model mismatch: %1").arg(modelCode));
    setBatchState(BatchState::Failed);
    report(RunOutcome::Action::Program, RunOutcome::Result::ModelMismatch);
}

void DriverSession::finishProgram(bool success)
{
    if (success) {
        retries = 0;
        endProgramRun(BatchState::Succeeded, RunOutcome::Result::Ok);
    } else if (retries < retryLimit) {
        Trace::line(QStringLiteral("retry"));
        setBatchState(BatchState::Retrying);
        ++retries;
        ++attempts;
        planPosition = 0;
        send(plan.first());
    } else {
        endProgramRun(BatchState::Failed, RunOutcome::Result::Failed);
    }
}

void DriverSession::endProgramRun(BatchState state, RunOutcome::Result result)
{
    setBatchState(state);
    report(RunOutcome::Action::Program, result);
    run = Run::None;
    checkConnection();
    watchTimer->startIfIdle(watchIntervalMs);
}

void DriverSession::finishRun()
{
    run = Run::None;
    watchTimer->startIfIdle(watchIntervalMs);
}

void DriverSession::setBatchState(BatchState state)
{
    batch = state;
    emit batchStateChanged(int(state));
}

void DriverSession::endBatch()
{
    batchOpen = false;
    // With no driver attached, the panels go back to the unidentified entry as after any loss.
    if (!driverShown)
        showNoDriver();
}

// ---------------------------------------------------------------------------
// Reset of the LED module hours

void DriverSession::resetHours()
{
    if (interfaceKind == Interface::None)
        return;
    watchTimer->stopIfActive();
    run = Run::Resetting;
    startedByUser = true;
    if (interfaceKind == Interface::NfcReader) {
        // Nothing is reset over NFC; the link watch goes on as after any run.
        finishRun();
        return;
    }
    send(CommandWord::resetOperationTime);
}

void DriverSession::handleResetAnswer(const DriverAnswer &answer)
{
    if (answer.commandWord() == CommandWord::queryDriverSn) {
        if (retries < retryLimit) {
            ++retries;
            send(CommandWord::resetOperationTime);
            return;
        }
        retries = 0;
        report(RunOutcome::Action::Reset, RunOutcome::Result::Failed);
        finishRun();
        emit resetFinished(false);
        return;
    }
    retries = 0;
    report(RunOutcome::Action::Reset, answer.isAccepted() ? RunOutcome::Result::Ok : RunOutcome::Result::Failed);
    finishRun();
    emit resetFinished(answer.isAccepted());
}

// ---------------------------------------------------------------------------
// Products

void DriverSession::chooseProduct(int index)
{
    chosenIndex = index;
    setDriverShown(index, false);
}

void DriverSession::setDriverShown(int index, bool linked)
{
    driverShown = linked;
    emit productShown(index, linked);
}

int DriverSession::productIndexForCode(quint16 modelCode) const
{
    return ProductList::indexOfModel(productList, modelCode);
}

bool DriverSession::isChosenModel(quint16 modelCode) const
{
    return chosenIndex >= 0 && chosenIndex < productList.size() && productList.at(chosenIndex).modelCode == modelCode;
}

RunOutcome::Action DriverSession::runAction() const
{
    switch (run) {
    case Run::Programming:
        return RunOutcome::Action::Program;
    case Run::Resetting:
        return RunOutcome::Action::Reset;
    default:
        return RunOutcome::Action::Read;
    }
}

void DriverSession::report(RunOutcome::Action action, RunOutcome::Result result)
{
    RunOutcome outcome;
    outcome.action = action;
    outcome.result = result;
    outcome.overNfc = interfaceKind == Interface::NfcReader;
    outcome.toolSerial = outcome.overNfc ? QString() : serialPortInfo.serialNumber;
    const quint16 code = result == RunOutcome::Result::ModelMismatch ? rejectedModelCode : shownModelCode;
    const int index = productIndexForCode(code);
    outcome.modelCode = driverShown || result == RunOutcome::Result::ModelMismatch ? code : -1;
    outcome.modelName = index >= 0 ? productList.at(index).name : QString();
    if (chosenIndex >= 0 && chosenIndex < productList.size())
        outcome.expectedModelName = productList.at(chosenIndex).name;
    const bool programRun = action == RunOutcome::Action::Program && result != RunOutcome::Result::ModelMismatch;
    outcome.attempts = programRun ? attempts : (result == RunOutcome::Result::ModelMismatch ? 0 : 1);
    outcome.wrote = programRun;
    outcome.settings = programmed;
    outcome.readBack = action == RunOutcome::Action::Read || (programRun && verifyPosition > 0);
    outcome.values = action == RunOutcome::Action::Read ? values : readBack;
    outcome.mismatches = mismatches;
    outcome.startedByUser = startedByUser;
    emit runFinished(outcome);
}

// ---------------------------------------------------------------------------
// The NFC reader

NfcTagTransfer DriverSession::tag() const
{
    return NfcTagTransfer(*nfcLibrary);
}

void DriverSession::sendNfcCommand(int commandWord)
{
    switch (commandWord) {
    case CommandWord::queryDriverSn:
        nfcIdentify();
        break;
    case CommandWord::queryOutputCurrent:
        nfcReadCurrent();
        break;
    case CommandWord::setOutputCurrent:
        nfcWriteCurrent();
        break;
    default:
        break;
    }
}

bool DriverSession::nfcIdentify()
{
    const NfcTagTransfer::BlockRead read = tag().readBlock(NfcTagTransfer::modelCodeBlock);
    if (read.outcome != NfcTagTransfer::Outcome::Done) {
        emit nfcFailed(read.outcome);
        return false;
    }
    const quint16 modelCode = static_cast<quint16>(read.value);
    const int found = productIndexForCode(modelCode);
    if (found >= 0)
        chosenIndex = found;
    shownModelCode = modelCode;
    values.modelCode = modelCode;
    emit driverChoiceLocked();
    setDriverShown(chosenIndex, true);
    return nfcReadCurrent();
}

bool DriverSession::nfcReadCurrent()
{
    const NfcTagTransfer::BlockRead read = tag().readBlock(NfcTagTransfer::outputCurrentBlock);
    if (read.outcome != NfcTagTransfer::Outcome::Done) {
        emit nfcFailed(read.outcome);
        return false;
    }
    const qint16 current = static_cast<qint16>(read.value);
    Trace::line(QStringLiteral("currentValue: %1").arg(current));
    values.settings.outputCurrent = static_cast<quint16>(current);
    emit nfcCurrentRead(current);
    return true;
}

bool DriverSession::nfcWriteCurrent()
{
    const qint16 current = static_cast<qint16>(programmed.outputCurrent);
    Trace::line(QStringLiteral("outputCurrentValue: %1").arg(current));
    const NfcTagTransfer::Outcome outcome = tag().writeOutputCurrent(programmed.outputCurrent);
    if (outcome != NfcTagTransfer::Outcome::Done) {
        emit nfcFailed(outcome);
        return false;
    }
    emit nfcCurrentWritten(current);
    return !verifyAfterProgramming || nfcCurrentReadsBack();
}

// The tag's current block read back after a write must hold what was written.
bool DriverSession::nfcCurrentReadsBack()
{
    const NfcTagTransfer::BlockRead read = tag().readBlock(NfcTagTransfer::outputCurrentBlock);
    verifyPosition = 1;
    readBack.settings.outputCurrent = static_cast<quint16>(read.value);
    if (read.outcome == NfcTagTransfer::Outcome::Done && static_cast<quint16>(read.value) == programmed.outputCurrent)
        return true;
    mismatches << QStringLiteral("outputCurrent");
    Trace::line(QStringLiteral("Verify failed: outputCurrent"));
    return false;
}

#include "link/DriverSession.h"

#include "base/Trace.h"
#include "link/LinkTrace.h"
#include "link/CommandWord.h"
#include "link/DriverAnswer.h"
#include "link/DriverFrames.h"
#include "link/LinkClock.h"
#include "link/ProductRecord.h"
#include "link/ToolLocator.h"
#include "nfc/NfcReaderLibrary.h"

#include <QFileInfo>

namespace {
RunOutcome::TagFault tagFaultOf(NfcTagTransfer::Outcome outcome)
{
    switch (outcome) {
    case NfcTagTransfer::Outcome::Done:
        return RunOutcome::TagFault::None;
    case NfcTagTransfer::Outcome::TagFailure:
        return RunOutcome::TagFault::TagFailure;
    case NfcTagTransfer::Outcome::BoardNotConnected:
        return RunOutcome::TagFault::BoardNotConnected;
    case NfcTagTransfer::Outcome::CommunicationError:
        return RunOutcome::TagFault::CommunicationError;
    case NfcTagTransfer::Outcome::NotResolved:
    case NfcTagTransfer::Outcome::OtherFailure:
        break;
    }
    return RunOutcome::TagFault::Other;
}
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
    qRegisterMetaType<DriverSession::State>();
    qRegisterMetaType<DriverSession::Series>();
    connect(searchTimer, &LinkTimer::timeout, this, &DriverSession::detectProgrammerInterface);
    connect(watchTimer, &LinkTimer::timeout, this, &DriverSession::checkConnection);
    connect(transport, &DriverTransport::answered, this, &DriverSession::handleResponse);
    connect(transport, &DriverTransport::failed, this, &DriverSession::handleFault);
}

DriverSession::~DriverSession() = default;

void DriverSession::setProducts(const QList<ProductRecord> &products)
{
    productList = products;
}

void DriverSession::setState(State state)
{
    if (state == current)
        return;
    current = state;
    emit stateChanged(state);
}

// The state between runs follows from the interface and whether a driver is shown.
DriverSession::State DriverSession::restingState() const
{
    if (interfaceKind == Interface::None)
        return State::Searching;
    return driverShown ? State::DriverShown : State::Linked;
}

void DriverSession::setSeries(Series series)
{
    if (series == seriesState)
        return;
    seriesState = series;
    followSeriesWithWatch();
    emit seriesChanged(series);
}

// Only the programming tool's model query finds the next driver; the NFC reader's watch only
// checks that the reader is still there.
int DriverSession::watchPeriodMs() const
{
    const bool lookingForDrivers = isBatchOpen() && interfaceKind == Interface::ProgrammingTool;
    return lookingForDrivers ? seriesWatchIntervalMs : watchIntervalMs;
}

void DriverSession::startWatch()
{
    watchTimer->startIfIdle(watchPeriodMs());
}

// Opening or closing the series changes the period of a running watch at once, not after a tick.
void DriverSession::followSeriesWithWatch()
{
    if (watchTimer->isActive() && watchTimer->interval() != watchPeriodMs())
        watchTimer->start(watchPeriodMs());
}

void DriverSession::setBatchState(BatchState state)
{
    batch = state;
    emit batchStateChanged(int(state));
}

// ---------------------------------------------------------------------------
// Searching and watching

void DriverSession::detectProgrammerInterface()
{
    // A search tick that comes while a run holds the link only ends the search.
    if (run) {
        searchTimer->stopIfActive();
        return;
    }
    if (detectNFCProgrammer()) {
        Trace::line(linkTrace(), QStringLiteral("Detected NFC programmer"));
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
    Trace::line(linkTrace(), QStringLiteral("Stop detect timer"));
    searchTimer->stopIfActive();
    Trace::line(linkTrace(), QStringLiteral("Start checkConnTimer"));
    startWatch();
    setState(restingState());

    const bool overNfc = interfaceKind == Interface::NfcReader;
    emit interfaceLinked(int(interfaceKind), overNfc ? nfcInterfaceText : serialPortInfo.portName,
                         overNfc ? nfcReaderText : serialPortInfo.serialNumber);
    enableDriverActions(true);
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
        // A query that gets no answer outlasts a series' watch period: the tick after it
        // waits for its outcome rather than sending another in its place.
        if (inFlight == 0)
            sendCommand(CommandWord::queryDriverSn);
        return;
    }
    connectionLost();
}

void DriverSession::connectionLost()
{
    interfaceKind = Interface::None;
    driverSendsChecksums = false;
    setAwaitingUnit(false);
    inFlight = 0;
    heldBack = 0;
    const bool watching = watchTimer->isActive();
    if (run)
        finish(RunOutcome::Result::PortError);
    emit interfaceLost();
    if (isBatchOpen()) {
        driverShown = false;
        emit driverLost();
        setSeries(Series::Waiting);
        setBatchState(BatchState::Waiting);
    } else {
        showNoDriver();
    }
    setState(State::Searching);
    enableDriverActions(false);
    if (watching) {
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
// started meanwhile (the held-back command goes out instead), or when none was awaited.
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
    Trace::line(linkTrace(), QStringLiteral("Response size: ") + QString::number(bytes.size()));
    Trace::line(linkTrace(), QStringLiteral("Response data: ") + QString::fromLatin1(bytes.toHex()));
    const DriverAnswer answer = DriverAnswer::parse(bytes);
    if (!answer.traceText().isEmpty())
        Trace::line(linkTrace(), answer.traceText());
    const int request = inFlight;
    if (!takeOutcome())
        return;
    if (answer.isRecognised() && answer.hasChecksum())
        driverSendsChecksums = true;
    const bool cutShort = answer.isRecognised() && !answer.hasChecksum() && driverSendsChecksums;
    // A model answer while a reset waits is the driver asking for the reset again.
    const bool resetAskedAgain = current == State::Resetting && answer.commandWord() == CommandWord::queryDriverSn;
    if (answer.isRecognised() && !cutShort && (answer.commandWord() == request || resetAskedAgain))
        handleAnswer(answer, request);
    else
        handleUnrecognisedAnswer();
}

void DriverSession::handleFault(DriverTransport::Fault fault, const QString &text)
{
    if (fault == DriverTransport::Fault::CannotOpen || fault == DriverTransport::Fault::NoPermission) {
        Trace::line(linkTrace(), QStringLiteral("Status: Not running, %1.").arg(text));
        reportPermissionOnce(fault);
        inFlight = 0;
        heldBack = 0;
        // A port that is listed but cannot be opened (in use, no rights) would be found again
        // at once and fail again without pause; the next try waits for the search timer.
        watchTimer->stopIfActive();
        connectionLost();
        return;
    }
    Trace::line(linkTrace(), QStringLiteral("Status: Running, %1.").arg(text));
    permissionReported = false;
    if (!takeOutcome())
        return;
    // A write timeout leaves a run just as stuck as a missing answer, so both end it.
    if (run)
        finish(RunOutcome::Result::Timeout);
    else
        handleWatchTimeout();
}

// Without the rights to the port every search tick fails the same way; the user is told once
// what to do, and again only after a port has opened in between.
void DriverSession::reportPermissionOnce(DriverTransport::Fault fault)
{
    if (fault != DriverTransport::Fault::NoPermission || permissionReported)
        return;
    permissionReported = true;
    const QString location = serialPortInfo.systemLocation.isEmpty() ? serialPortInfo.portName
                                                                      : serialPortInfo.systemLocation;
    const QString owner = QFileInfo(location).group();
    const QString group = owner.isEmpty() || owner == QLatin1String("root") ? QStringLiteral("dialout") : owner;
    Trace::line(linkTrace(), QStringLiteral("No permission to open %1: add the user to the group %2 "
                               "(sudo usermod -aG %2 $USER) and log in again.")
                    .arg(location, group));
    emit portPermissionDenied(location, group);
}

void DriverSession::handleAnswer(const DriverAnswer &answer, int request)
{
    if (!run) {
        if (isBatchOpen())
            handleSeriesAnswer(answer.modelCode());
        else
            handleWatchAnswer(answer.modelCode());
        return;
    }
    if (current == State::Reading) {
        afterReadAnswer(answer);
        return;
    }
    if (request == CommandWord::setOutputCurrent && current == State::Programming)
        emit currentProgrammed(programmed.outputCurrent);
    carryOut(run->take(answer));
}

// Unknown keys, short payloads, a CRC that does not check, answers to another command.
// A spoilt answer to the series' watch is taken as the driver gone: it may have been swapped
// while it answered, and the next driver of the same model must not pass for the one done.
void DriverSession::handleUnrecognisedAnswer()
{
    if (run)
        carryOut(run->takeUnrecognised());
    else if (isBatchOpen())
        handleWatchTimeout();
}

// No answer to the watch's model query: the driver is off the tool.
void DriverSession::handleWatchTimeout()
{
    setAwaitingUnit(false);
    settleAfterLostDriver();
    retries = 0;
    setState(restingState());
    startWatch();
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
            setState(restingState());
        }
        return;
    }
    chosenIndex = index;
    beginReadOfIdentifiedDriver(modelCode, false);
}

void DriverSession::handleSeriesAnswer(quint16 modelCode)
{
    if (modelCode == 0) {
        setAwaitingUnit(false);
        setSeries(Series::Waiting);
        setBatchState(BatchState::Waiting);
        return;
    }
    // The driver the series has just dealt with is still on the tool.
    if (seriesState == Series::Done && modelCode == seriesDriverCode)
        return;
    if (!isChosenModel(modelCode)) {
        rejectOtherModel(modelCode);
        return;
    }
    // A station programs a unit only once its serial is accepted: the driver waits on the tool.
    if (unitGate && !unitAdmitted) {
        setAwaitingUnit(true);
        return;
    }
    unitAdmitted = false;
    setAwaitingUnit(false);
    driverShown = true;
    shownModelCode = modelCode;
    emit batchDriverFound();
    Trace::line(linkTrace(), QStringLiteral("programBtnClicked"));
    startProgramRun(false);
}

// A driver of another model than the series programs is not programmed. It is told and
// recorded once, while it stays on the tool; the counts stay as they are.
void DriverSession::rejectOtherModel(quint16 modelCode)
{
    if (chosenIndex <= 0 || chosenIndex >= productList.size())
        return;
    Trace::line(linkTrace(), QStringLiteral("Model mismatch: %1").arg(modelCode));
    auto refused = std::make_unique<DirectRun>(RunOutcome::Action::Program, false);
    refused->attempts = 0;
    refused->modelCode = modelCode;
    run = std::move(refused);
    runStarted = QDateTime::currentDateTimeUtc();
    finish(RunOutcome::Result::ModelMismatch);
}

// ---------------------------------------------------------------------------
// Runs

void DriverSession::begin(std::unique_ptr<DriverRun> newRun, State runState)
{
    watchTimer->stopIfActive();
    run = std::move(newRun);
    runStarted = QDateTime::currentDateTimeUtc();
    // Every run has its whole count of retries, however the one before ended.
    retries = 0;
    runInterface = interfaceKind;
    setState(runState);
}

void DriverSession::carryOut(const RunStep &step)
{
    switch (step.kind) {
    case RunStep::Kind::Send:
        send(step.command);
        break;
    case RunStep::Kind::Retry:
        retry(step.cause);
        break;
    case RunStep::Kind::Finish:
        finish(step.result);
        break;
    }
}

// A refused or unrecognised answer: the whole run again, while retries are left.
void DriverSession::retry(RetryCause cause)
{
    if (retries >= retryLimit) {
        finish(RunOutcome::Result::Failed);
        return;
    }
    ++retries;
    retryCause = cause;
    // The batch view shows the retries of a program run.
    if (run->action() == RunOutcome::Action::Program) {
        Trace::line(linkTrace(), QStringLiteral("retry"));
        setBatchState(BatchState::Retrying);
    }
    carryOut(run->restart());
}

// The one place where a run ends: the session settles, the watch (or the search) goes on,
// and the ending is reported once.
void DriverSession::finish(RunOutcome::Result result)
{
    if (!run)
        return;
    const std::unique_ptr<DriverRun> ended = std::move(run);
    // A run that timed out because the tool itself was pulled out ended with the tool, not
    // with the driver: one event, one name, wherever it is told.
    if (result == RunOutcome::Result::Timeout && runInterface == Interface::ProgrammingTool && tools
        && !tools->isPresent(serialPortInfo))
        result = RunOutcome::Result::PortError;
    const RunOutcome outcome = describe(*ended, result);
    retries = 0;
    if (result != RunOutcome::Result::Ok)
        driverSendsChecksums = false;
    switch (ended->action()) {
    case RunOutcome::Action::Read:
        valuesComplete = result == RunOutcome::Result::Ok && !outcome.overNfc;
        settleAfterRead(result);
        break;
    case RunOutcome::Action::Program:
        settleAfterProgram(outcome);
        break;
    case RunOutcome::Action::Reset:
        if (result == RunOutcome::Result::Ok)
            values.ledModuleHours = 0;
        break;
    }
    setState(restingState());
    if (interfaceKind != Interface::None) {
        if (asksForModelAfter(outcome))
            checkConnection();
        startWatch();
    }
    emit runFinished(outcome);
}

// A program run ends by asking the driver for its model once more; with a series open every
// run over the tool does, so whether the driver is still there, or the next one already is,
// is known at once.
bool DriverSession::asksForModelAfter(const RunOutcome &outcome) const
{
    if (outcome.overNfc || outcome.result == RunOutcome::Result::PortError)
        return false;
    return isBatchOpen() || (outcome.wrote && outcome.result != RunOutcome::Result::Timeout);
}

RunOutcome DriverSession::describe(const DriverRun &ended, RunOutcome::Result result) const
{
    RunOutcome outcome;
    outcome.action = ended.action();
    outcome.result = result;
    outcome.overNfc = runInterface == Interface::NfcReader;
    outcome.toolSerial = outcome.overNfc ? QString() : serialPortInfo.serialNumber;
    outcome.modelCode = driverShown ? shownModelCode : -1;
    outcome.startedByUser = ended.startedByUser();
    outcome.started = runStarted;
    if (chosenIndex > 0 && chosenIndex < productList.size()) {
        outcome.expectedModelName = productList.at(chosenIndex).name;
        outcome.expectedModelCode = productList.at(chosenIndex).modelCode;
    }
    outcome.settings = programmed;
    // A reset is recorded with the hours the driver had before it, when a whole read of the
    // driver shown gave them.
    if (outcome.action == RunOutcome::Action::Reset) {
        outcome.values = values;
        outcome.countersKnown = valuesComplete && driverShown;
    }
    ended.describe(outcome);
    const int index = outcome.modelCode >= 0 ? productIndexForCode(quint16(outcome.modelCode)) : -1;
    outcome.modelName = index >= 0 ? productList.at(index).name : QString();
    return outcome;
}

void DriverSession::settleAfterRead(RunOutcome::Result result)
{
    if (result == RunOutcome::Result::Ok) {
        emit readProgress(progressStep, QString());
        emit readEnded();
        return;
    }
    progressStep = 0;
    emit readEnded();
    if (result == RunOutcome::Result::PortError || runInterface == Interface::NfcReader)
        return;
    settleAfterLostDriver();
}

// A run that got no answer or no sense from the driver: the driver shown is gone.
void DriverSession::settleAfterLostDriver()
{
    driverSendsChecksums = false;
    if (isBatchOpen()) {
        setSeries(Series::Waiting);
        setBatchState(BatchState::Waiting);
    } else if (driverShown) {
        chosenIndex = 0;
        setDriverShown(0, false);
    } else {
        // No driver was shown: the product and panels the user chose stay as they are.
        enableDriverActions(false);
    }
}

void DriverSession::settleAfterProgram(const RunOutcome &outcome)
{
    const bool driverGone = outcome.result == RunOutcome::Result::Timeout
                            || outcome.result == RunOutcome::Result::PortError;
    if (driverGone) {
        setSeries(Series::Waiting);
        setBatchState(BatchState::Waiting);
        return;
    }
    // Done with the driver on the tool (the one found when it was of another model) until it goes.
    setSeries(Series::Done);
    seriesDriverCode = quint16(qMax(outcome.modelCode, 0));
    const bool mismatch = outcome.result == RunOutcome::Result::ModelMismatch;
    if (outcome.result == RunOutcome::Result::Ok)
        setBatchState(BatchState::Succeeded);
    else if (!mismatch || outcome.wrote)   // a driver turned away before anything was sent leaves the counts alone
        setBatchState(BatchState::Failed);
    if (mismatch)
        emit batchModelMismatch(outcome.modelCode, outcome.expectedModelCode);
}

// ---------------------------------------------------------------------------
// Read run

bool DriverSession::read()
{
    if (interfaceKind == Interface::None || run)
        return false;
    if (interfaceKind == Interface::NfcReader) {
        emit readStarted(progressStep, tr(readStep(0).label));
        nfcRead(true);
        return true;
    }
    begin(std::make_unique<ReadRun>(true, 0, values, [this](quint16 code) { return identifyForRead(code); }),
          State::Reading);
    emit readStarted(progressStep, tr(readStep(0).label));
    carryOut(run->start());
    return true;
}

void DriverSession::afterReadAnswer(const DriverAnswer &answer)
{
    auto *read = static_cast<ReadRun *>(run.get());
    const int position = read->position();
    const bool closing = read->isClosing();
    const RunStep step = read->take(answer);
    if (position > 0 && !closing) {
        values = read->values();
        if (answer.commandWord() == CommandWord::queryOutputCurrent)
            setDriverShown(chosenIndex, true);
        emit answerRead(answer.commandWord(), values);
        ++progressStep;
    }
    if (step.kind == RunStep::Kind::Send && !read->isClosing())
        emit readProgress(progressStep, tr(readStep(read->position()).label));
    carryOut(step);
}

// The model the driver answered when Read was pressed: known, or shown under the product
// chosen before; a driver nobody can name ends the read.
bool DriverSession::identifyForRead(quint16 modelCode)
{
    const int found = productIndexForCode(modelCode);
    if (found >= 0)
        chosenIndex = found;
    if (chosenIndex == 0) {
        setDriverShown(0, false);
        return false;
    }
    shownModelCode = modelCode;
    values.modelCode = modelCode;
    emit driverChoiceLocked();
    progressStep = 1;
    return true;
}

void DriverSession::beginReadOfIdentifiedDriver(quint16 modelCode, bool byUser)
{
    shownModelCode = modelCode;
    values.modelCode = modelCode;
    begin(std::make_unique<ReadRun>(byUser, 1, values, [](quint16) { return true; }), State::Reading);
    emit driverChoiceLocked();
    progressStep = 1;
    emit readProgress(progressStep, tr(readStep(1).label));
    carryOut(run->start());
}

// ---------------------------------------------------------------------------
// Program run

bool DriverSession::program(const DriverSettings &settings)
{
    if (run)
        return false;
    Trace::line(linkTrace(), QStringLiteral("programBtnClicked"));
    programmed = settings;
    startProgramRun(true);
    return true;
}

void DriverSession::startBatch(const DriverSettings &settings)
{
    programmed = settings;
    const bool opening = !isBatchOpen();
    setSeries(Series::Waiting);
    if (opening)
        emit batchOpened();
    setBatchState(BatchState::Waiting);
    startWatch();
    if (!run)
        checkConnection();
}

void DriverSession::enableDriverActions(bool enable)
{
    driverActionsOn = enable;
    emit driverActionsEnabled(enable);
}

void DriverSession::setAwaitingUnit(bool awaiting)
{
    if (awaiting == awaitingUnit)
        return;
    awaitingUnit = awaiting;
    emit driverAwaitingUnitChanged(awaiting);
}

void DriverSession::setUnitGate(bool gated)
{
    unitGate = gated;
    unitAdmitted = false;
    setAwaitingUnit(false);
}

void DriverSession::admitUnit()
{
    unitAdmitted = true;
    // The driver may be on the tool already: ask for it now rather than at the next tick.
    if (seriesState == Series::Waiting && !run)
        checkConnection();
}

void DriverSession::startProgramRun(bool byUser)
{
    setBatchState(BatchState::Programming);
    if (!isBatchOpen()) {
        setSeries(Series::Programming);
        emit batchOpened();
    }
    switch (interfaceKind) {
    case Interface::None:
        // Nothing to program yet: the series waits for a tool with a driver.
        setSeries(Series::Waiting);
        setBatchState(BatchState::Waiting);
        break;
    case Interface::NfcReader:
        setSeries(Series::Programming);
        nfcProgram(byUser);
        break;
    case Interface::ProgrammingTool:
        setSeries(Series::Programming);
        begin(std::make_unique<ProgramRun>(byUser, programmed, verifyAfterProgramming, expectedModelCode()),
              State::Programming);
        carryOut(run->start());
        break;
    }
}

// The model the driver being programmed must stay: the driver shown (in a series, always
// one of the chosen model), or with none shown the product chosen.
quint16 DriverSession::expectedModelCode() const
{
    return driverShown ? shownModelCode : chosenModelCode();
}

void DriverSession::endBatch()
{
    setSeries(Series::Closed);
    // With no driver attached, the panels go back to the unidentified entry as after any loss.
    if (!driverShown)
        showNoDriver();
    setState(run ? current : restingState());
}

// ---------------------------------------------------------------------------
// Reset of the LED module hours

bool DriverSession::resetHours()
{
    // Nothing is reset over NFC.
    if (interfaceKind != Interface::ProgrammingTool || run)
        return false;
    begin(std::make_unique<ResetRun>(true), State::Resetting);
    carryOut(run->start());
    return true;
}

// ---------------------------------------------------------------------------
// Products

void DriverSession::chooseProduct(int index)
{
    chosenIndex = index;
    setDriverShown(index, false);
    if (!run)
        setState(restingState());
}

void DriverSession::setDriverShown(int index, bool linked)
{
    if (!linked)
        valuesComplete = false;
    driverShown = linked;
    emit productShown(index, linked);
}

int DriverSession::productIndexForCode(quint16 modelCode) const
{
    return ProductRecord::indexOfModel(productList, modelCode);
}

bool DriverSession::isChosenModel(quint16 modelCode) const
{
    return chosenIndex >= 0 && chosenIndex < productList.size() && productList.at(chosenIndex).modelCode == modelCode;
}

quint16 DriverSession::chosenModelCode() const
{
    return chosenIndex >= 0 && chosenIndex < productList.size() ? productList.at(chosenIndex).modelCode : 0;
}

// ---------------------------------------------------------------------------
// The NFC reader

NfcTagTransfer DriverSession::tag() const
{
    return NfcTagTransfer(*nfcLibrary);
}

// Outside a run (the driver identified when the reader links): a failure is told at once.
void DriverSession::sendNfcCommand(int commandWord)
{
    RunOutcome::TagFault fault = RunOutcome::TagFault::None;
    if (commandWord == CommandWord::queryDriverSn && !nfcIdentify(&fault))
        emit nfcFailed(fault);
    else if (commandWord == CommandWord::queryOutputCurrent && !nfcReadCurrent(&fault))
        emit nfcFailed(fault);
}

bool DriverSession::nfcIdentify(RunOutcome::TagFault *fault)
{
    const NfcTagTransfer::BlockRead read = tag().readBlock(NfcTagTransfer::modelCodeBlock);
    if (read.outcome != NfcTagTransfer::Outcome::Done) {
        *fault = tagFaultOf(read.outcome);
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
    if (!run)
        setState(restingState());
    return nfcReadCurrent(fault);
}

bool DriverSession::nfcReadCurrent(RunOutcome::TagFault *fault)
{
    const NfcTagTransfer::BlockRead read = tag().readBlock(NfcTagTransfer::outputCurrentBlock);
    if (read.outcome != NfcTagTransfer::Outcome::Done) {
        *fault = tagFaultOf(read.outcome);
        return false;
    }
    const qint16 current = static_cast<qint16>(read.value);
    Trace::line(linkTrace(), QStringLiteral("currentValue: %1").arg(current));
    values.settings.outputCurrent = static_cast<quint16>(current);
    emit nfcCurrentRead(current);
    return true;
}

void DriverSession::nfcRead(bool byUser)
{
    auto tagRun = std::make_unique<DirectRun>(RunOutcome::Action::Read, byUser);
    DirectRun *read = tagRun.get();
    begin(std::move(tagRun), State::Reading);
    const bool ok = nfcIdentify(&read->fault);
    read->readBack = ok;
    read->values = values;
    finish(ok ? RunOutcome::Result::Ok : RunOutcome::Result::Failed);
}

// Writes the current, then (when asked for) reads the block back: the run has succeeded
// only once the tag holds what was written.
void DriverSession::nfcProgram(bool byUser)
{
    auto tagRun = std::make_unique<DirectRun>(RunOutcome::Action::Program, byUser);
    DirectRun *write = tagRun.get();
    begin(std::move(tagRun), State::Programming);
    write->settings = programmed;
    const qint16 current = static_cast<qint16>(programmed.outputCurrent);
    Trace::line(linkTrace(), QStringLiteral("outputCurrentValue: %1").arg(current));
    const NfcTagTransfer::Outcome written = tag().writeOutputCurrent(programmed.outputCurrent);
    write->wrote = written == NfcTagTransfer::Outcome::Done;
    if (!write->wrote) {
        write->fault = tagFaultOf(written);
        finish(RunOutcome::Result::Failed);
        return;
    }
    if (verifyAfterProgramming) {
        const NfcTagTransfer::BlockRead read = tag().readBlock(NfcTagTransfer::outputCurrentBlock);
        if (read.outcome != NfcTagTransfer::Outcome::Done) {
            write->fault = tagFaultOf(read.outcome);
            finish(RunOutcome::Result::Failed);
            return;
        }
        write->readBack = true;
        write->values.modelCode = shownModelCode;
        write->values.settings.outputCurrent = static_cast<quint16>(read.value);
        if (static_cast<quint16>(read.value) != programmed.outputCurrent) {
            write->mismatches << QStringLiteral("outputCurrent");
            write->mismatchDetails << QStringLiteral("outputCurrent: wrote %1, read %2")
                                          .arg(programmed.outputCurrent)
                                          .arg(static_cast<quint16>(read.value));
            Trace::line(linkTrace(), QStringLiteral("Verify failed: outputCurrent"));
            finish(RunOutcome::Result::VerifyFailed);
            return;
        }
    }
    emit nfcCurrentWritten(current);
    finish(RunOutcome::Result::Ok);
}

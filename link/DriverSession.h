// The run state of the link to a driver: which programming interface is linked, which
// driver is shown, the batch series, and the read, program and reset runs. Everything the
// window shows follows from its signals; the window never decides what the driver is sent
// next. The state is stored and changes only in setState(); every run ends in finish().
#pragma once

#include "link/DriverRuns.h"
#include "link/DriverSettings.h"
#include "link/DriverTransport.h"
#include "link/DriverValues.h"
#include "link/ProductRecord.h"
#include "link/RunOutcome.h"
#include "link/SerialPortEntry.h"
#include "nfc/NfcTagTransfer.h"

#include <QList>
#include <QObject>
#include <QString>
#include <memory>

class DriverAnswer;
class LinkClock;
class LinkTimer;
class NfcReaderLibrary;
class ToolLocator;

class DriverSession : public QObject
{
    Q_OBJECT

public:
    // What the link is doing. Searching: no interface; Linked: an interface but no driver
    // shown; DriverShown: the panels show the attached driver; the other three are runs.
    enum class State { Searching, Linked, DriverShown, Reading, Programming, Resetting };
    Q_ENUM(State)
    enum class Interface { None = 0, ProgrammingTool = 1, NfcReader = 2 };
    // As the batch programming view numbers its states.
    enum class BatchState { Programming = 0, Succeeded = 1, Failed = 2, Retrying = 3, Waiting = 4 };
    // The batch series: closed (no batch view), waiting for the next driver of the chosen
    // model, programming one, or done with the driver on the tool until it is taken off.
    enum class Series { Closed, Waiting, Programming, Done };
    Q_ENUM(Series)

    struct Environment
    {
        DriverTransport *transport = nullptr;
        ToolLocator *tools = nullptr;
        LinkClock *clock = nullptr;
        NfcReaderLibrary *nfcLibrary = nullptr;   // none: no NFC reader is looked for
    };

    // The link watch asks the driver for its model once a period: every 2 s, and every 250 ms
    // while a batch series is open on the programming tool, so a driver taken off, and the
    // next one put on, are noticed within a fraction of a second.
    static constexpr int watchIntervalMs = 2000;
    static constexpr int seriesWatchIntervalMs = 250;
    static constexpr int exchangeTimeoutMs = 400;
    // A failed program attempt is retried while fewer than this many retries were made.
    static constexpr int retryLimit = 10;
    static constexpr int readSteps = ReadRun::steps;

    static const ReadRun::Step &readStep(int position) { return ReadRun::step(position); }
    static QList<int> programPlan(const DriverSettings &settings) { return ProgramRun::plan(settings); }

    // Connects itself to the transport's outcomes.
    DriverSession(const Environment &environment, QObject *parent = nullptr);
    ~DriverSession() override;

    void setProducts(const QList<ProductRecord> &products);
    const QList<ProductRecord> &products() const { return productList; }

    // Searching and watching.
    void detectProgrammerInterface();
    bool detectSerialInfo();
    bool detectNFCProgrammer();
    void checkConnection();
    // Back to searching: the interface is gone.
    void connectionLost();

    // The one dispatcher: over the programming tool a frame, over the NFC reader the tag
    // transfer (identify, read or write the current); anything else does nothing.
    void sendCommand(int commandWord);

    // The user's actions. A run asked for while another is under way is refused (false).
    bool read();
    bool program(const DriverSettings &settings);
    // Opens a batch series that waits for the first driver of the chosen model, as after a
    // driver was taken off: each one that answers is programmed with these settings.
    void startBatch(const DriverSettings &settings);
    bool resetHours();
    void chooseProduct(int index);
    // The batch view is finished (Done, Escape, closed): no further driver is programmed.
    void endBatch();

    // After the last write of a program run, read back what was written and compare (on by
    // default); a value that does not come back as written fails the driver.
    void setVerifyAfterProgramming(bool verify) { verifyAfterProgramming = verify; }
    bool verifiesAfterProgramming() const { return verifyAfterProgramming; }

    // Outcomes of the transport's exchanges (connected to the transport's signals).
    void handleResponse(const QByteArray &bytes);
    void handleFault(DriverTransport::Fault fault, const QString &text);

    // A station's series: with the gate on, a driver of the chosen model is programmed only
    // after admitUnit() (its serial scanned and accepted), one driver an admission.
    void setUnitGate(bool gated);
    void admitUnit();
    bool isUnitAdmitted() const { return unitAdmitted; }
    // Whether Program, Read and Reset apply now (as last told by driverActionsEnabled).
    bool driverActionsAllowed() const { return driverActionsOn; }

    State state() const { return current; }
    Series series() const { return seriesState; }
    Interface linkedInterface() const { return interfaceKind; }
    int productIndex() const { return chosenIndex; }
    BatchState batchState() const { return batch; }
    bool isBatchOpen() const { return seriesState != Series::Closed; }
    int progressValue() const { return progressStep; }
    int retryCount() const { return retries; }
    // Why the run under way was last tried again (told with BatchState::Retrying).
    RetryCause lastRetryCause() const { return retryCause; }
    const DriverValues &valuesRead() const { return values; }
    const SerialPortEntry &tool() const { return serialPortInfo; }
    LinkTimer *detectTimer() const { return searchTimer; }
    LinkTimer *checkConnTimer() const { return watchTimer; }

    // A programming tool or NFC reader is linked.
    bool isLinked() const { return interfaceKind != Interface::None; }

Q_SIGNALS:
    void stateChanged(DriverSession::State state);
    void seriesChanged(DriverSession::Series series);
    // An interface was found: the labels' texts (port and serial number, or NFC mode and reader).
    void interfaceLinked(int kind, const QString &interfaceText, const QString &toolText);
    // No interface is linked any more.
    void interfaceLost();
    // Show the product at index, as linked to an attached driver or not.
    void productShown(int index, bool driverLinked);
    // The thermal protection and constant lumen switches go off and are locked.
    void protectionCleared();
    // The attached driver is gone while the batch view keeps the panels.
    void driverLost();
    void driverActionsEnabled(bool enable);
    // A read of an identified driver begins: the choice of product locks.
    void driverChoiceLocked();
    // A read asked for by the user begins: its progress dialog shows this value and label.
    void readStarted(int value, const QString &label);
    void readProgress(int value, const QString &label);
    // The read run is over or was ended early: its progress dialog goes.
    void readEnded();
    // One answer of a read run was taken into the values.
    void answerRead(int commandWord, const DriverValues &values);
    // The output current went out to the driver (its answer arrived).
    void currentProgrammed(int milliampere);
    void batchOpened();
    void batchStateChanged(int state);
    // A driver of another model than the series programs is on the tool: nothing was
    // written to it and the counts stay; found and expected are model codes.
    void batchModelMismatch(int foundModelCode, int expectedModelCode);
    // A driver of the chosen model arrived while the batch view waited for one.
    void batchDriverFound();
    // With the unit gate on, a driver of the chosen model is on the tool and waits for its
    // unit's serial (true), or no longer does: taken off, admitted, the tool gone (false).
    void driverAwaitingUnitChanged(bool awaiting);
    // Over NFC: the current read from the tag, the current the tag took and read back.
    void nfcCurrentRead(int milliampere);
    void nfcCurrentWritten(int milliampere);
    // Over NFC, outside a run (the driver identified when the reader links): a failure.
    void nfcFailed(RunOutcome::TagFault fault);
    // The programming tool's port may not be opened by this user; said once until a port opens.
    void portPermissionDenied(const QString &portName, const QString &group);
    // A read, program or reset run has ended, however it ended: emitted once per run, after
    // the session has settled (state, watch), so what reacts to it may open a box.
    void runFinished(const RunOutcome &outcome);

private:
    void setState(State state);
    State restingState() const;
    void setSeries(Series series);
    void enableDriverActions(bool enable);
    int watchPeriodMs() const;
    void startWatch();
    void followSeriesWithWatch();
    void setBatchState(BatchState state);
    void setAwaitingUnit(bool awaiting);

    void showNoDriver();
    void send(int commandWord);
    bool takeOutcome();
    void reportPermissionOnce(DriverTransport::Fault fault);

    void handleAnswer(const DriverAnswer &answer, int request);
    void handleUnrecognisedAnswer();
    void handleWatchTimeout();
    void handleWatchAnswer(quint16 modelCode);
    void handleSeriesAnswer(quint16 modelCode);
    void rejectOtherModel(quint16 modelCode);

    // Runs: one at a time; every ending goes through finish().
    void begin(std::unique_ptr<DriverRun> newRun, State runState);
    void carryOut(const RunStep &step);
    void retry(RetryCause cause);
    void afterReadAnswer(const DriverAnswer &answer);
    void finish(RunOutcome::Result result);
    RunOutcome describe(const DriverRun &ended, RunOutcome::Result result) const;
    bool asksForModelAfter(const RunOutcome &outcome) const;
    void settleAfterRead(RunOutcome::Result result);
    void settleAfterProgram(const RunOutcome &outcome);
    void settleAfterLostDriver();

    bool identifyForRead(quint16 modelCode);
    void beginReadOfIdentifiedDriver(quint16 modelCode, bool byUser);
    void startProgramRun(bool byUser);
    quint16 expectedModelCode() const;
    void setDriverShown(int index, bool linked);
    int productIndexForCode(quint16 modelCode) const;
    bool isChosenModel(quint16 modelCode) const;
    quint16 chosenModelCode() const;

    NfcTagTransfer tag() const;
    void sendNfcCommand(int commandWord);
    bool nfcIdentify(RunOutcome::TagFault *fault);
    bool nfcReadCurrent(RunOutcome::TagFault *fault);
    void nfcRead(bool byUser);
    void nfcProgram(bool byUser);

    DriverTransport *transport;
    ToolLocator *tools;
    NfcReaderLibrary *nfcLibrary;
    LinkTimer *searchTimer;
    LinkTimer *watchTimer;

    QList<ProductRecord> productList;
    SerialPortEntry serialPortInfo;
    QString nfcInterfaceText;
    QString nfcReaderText;
    Interface interfaceKind = Interface::None;

    State current = State::Searching;
    std::unique_ptr<DriverRun> run;      // the run under way, none between runs
    QDateTime runStarted;                 // when the run under way began (UTC)
    Interface runInterface = Interface::None;
    Series seriesState = Series::Closed;
    quint16 seriesDriverCode = 0;        // the model code of the driver the series dealt with last
    BatchState batch = BatchState::Programming;

    bool driverShown = false;       // the panels show an attached driver as linked
    quint16 shownModelCode = 0;     // the code that driver answered with
    int chosenIndex = 0;            // the product chosen by the user or by the driver
    int progressStep = 0;           // the value the read progress shows
    DriverSettings programmed;      // what the program runs write
    bool unitGate = false;
    bool driverActionsOn = false;
    bool unitAdmitted = false;
    bool awaitingUnit = false;
    int retries = 0;
    // The driver on the tool has ended an answer with its CRC: it always does, so an answer of
    // it that ends at its payload was cut short (taken off mid-answer). Forgotten when the
    // driver is gone or a run fails, so a driver that sends none is read as it is.
    bool driverSendsChecksums = false;
    RetryCause retryCause = RetryCause::Refused;   // of the last retry
    DriverValues values;
    bool valuesComplete = false;    // values hold a whole read of the driver shown
    bool verifyAfterProgramming = true;
    bool permissionReported = false;

    int inFlight = 0;               // the command whose outcome is awaited, 0 when none
    int heldBack = 0;               // a run's command held back until that outcome arrives
};

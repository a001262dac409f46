// The run state of the link to a driver: which programming interface is linked, which
// driver is shown, and the read, program and reset runs with their retries and batch
// programming. Everything the window shows follows from its signals; the window never
// decides what the driver is sent next.
#pragma once

#include "files/ProductRecord.h"
#include "link/DriverSettings.h"
#include "link/DriverValues.h"
#include "link/RunOutcome.h"
#include "link/SerialPortEntry.h"
#include "nfc/NfcTagTransfer.h"

#include <QList>
#include <QObject>
#include <QString>

class DriverAnswer;
class DriverTransport;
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

    struct Environment
    {
        DriverTransport *transport = nullptr;
        ToolLocator *tools = nullptr;
        LinkClock *clock = nullptr;
        NfcReaderLibrary *nfcLibrary = nullptr;   // none: no NFC reader is looked for
    };

    static constexpr int watchIntervalMs = 2000;
    static constexpr int exchangeTimeoutMs = 400;
    // A failed program attempt is retried while fewer than this many retries were made.
    static constexpr int retryLimit = 10;
    static constexpr int readSteps = 12;

    // The read run's steps in order: the query and the progress label shown while it is asked.
    struct ReadStep
    {
        int command;
        const char *label;
    };
    static const ReadStep &readStep(int position);

    // The commands of a program run for these settings, in the order they are sent.
    static QList<int> programPlan(const DriverSettings &settings);

    DriverSession(const Environment &environment, QObject *parent = nullptr);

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

    // The user's actions.
    void read();
    void program(const DriverSettings &settings);
    // Opens a batch series that waits for the first driver of the chosen model, as after a
    // driver was taken off: each one that answers is programmed with these settings.
    void startBatch(const DriverSettings &settings);
    void resetHours();
    void chooseProduct(int index);
    void endBatch();

    // After the last write of a program run, read back what was written and compare (on by
    // default); a value that does not come back as written fails the driver.
    void setVerifyAfterProgramming(bool verify) { verifyAfterProgramming = verify; }
    bool verifiesAfterProgramming() const { return verifyAfterProgramming; }

    // Outcomes of the transport's exchanges.
    void handleResponse(const QByteArray &bytes);
    void handleError(const QString &text);
    void handleTimeout(const QString &text);

    State state() const;
    Interface linkedInterface() const { return interfaceKind; }
    int productIndex() const { return chosenIndex; }
    BatchState batchState() const { return batch; }
    bool isBatchOpen() const { return batchOpen; }
    int progressValue() const { return progressStep; }
    int retryCount() const { return retries; }
    const DriverValues &valuesRead() const { return values; }
    const SerialPortEntry &tool() const { return serialPortInfo; }
    LinkTimer *detectTimer() const { return searchTimer; }
    LinkTimer *checkConnTimer() const { return watchTimer; }

Q_SIGNALS:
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
    // A driver of the chosen model arrived while the batch view waited for one.
    void batchDriverFound();
    void resetFinished(bool accepted);
    // Over NFC: the current read from the tag, the current the tag took, or a failure.
    void nfcCurrentRead(int milliampere);
    void nfcCurrentWritten(int milliampere);
    void nfcFailed(NfcTagTransfer::Outcome outcome);
    // The programming tool's port may not be opened by this user; said once until a port opens.
    void portPermissionDenied(const QString &portName, const QString &group);
    // A read, program or reset run has ended, however it ended.
    void runFinished(const RunOutcome &outcome);

private:
    enum class Run { None, Reading, Programming, Resetting };

    void showNoDriver();
    void endRunOnLoss();
    void send(int commandWord);
    bool takeOutcome();

    bool belongsToRun(const DriverAnswer &answer) const;
    void handleAnswer(const DriverAnswer &answer);
    void handleUnrecognisedAnswer();
    void handleWatchAnswer(quint16 modelCode);
    void handleBatchAnswer(quint16 modelCode);
    void handleReadAnswer(const DriverAnswer &answer);
    void handleProgramAnswer(const DriverAnswer &answer);
    void handleResetAnswer(const DriverAnswer &answer);
    void endAfterTimeout(RunOutcome::Result result);
    void reportPermissionOnce(const QString &errorText);

    void identifyForRead(quint16 modelCode);
    void beginReadOfIdentifiedDriver(quint16 modelCode);
    void askReadStep(int position);
    void finishRead();
    void startProgramRun();
    void finishProgram(bool success);
    void startVerify();
    void handleVerifyAnswer(const DriverAnswer &answer);
    void compareWithWrite(int write, const DriverAnswer &answer);
    void finishVerify();
    void rejectOtherModel(quint16 modelCode);
    void endProgramRun(BatchState state, RunOutcome::Result result);
    void report(RunOutcome::Action action, RunOutcome::Result result);
    RunOutcome::Action runAction() const;
    void finishRun();
    void setBatchState(BatchState state);
    void setDriverShown(int index, bool linked);
    int productIndexForCode(quint16 modelCode) const;
    bool isChosenModel(quint16 modelCode) const;

    NfcTagTransfer tag() const;
    void sendNfcCommand(int commandWord);
    bool nfcIdentify();
    bool nfcReadCurrent();
    bool nfcWriteCurrent();
    bool nfcCurrentReadsBack();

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

    Run run = Run::None;
    bool driverShown = false;       // the panels show an attached driver as linked
    quint16 shownModelCode = 0;     // the code that driver answered with
    int chosenIndex = 0;            // the product chosen by the user or by the driver
    int progressStep = 0;           // the value the read progress shows
    int readPosition = 0;           // the read step being asked
    QList<int> plan;                // the commands of the program run in hand
    int planPosition = 0;
    DriverSettings programmed;      // what the program runs write
    int retries = 0;
    bool batchOpen = false;
    BatchState batch = BatchState::Programming;
    DriverValues values;
    bool verifyAfterProgramming = true;
    bool verifying = false;
    QList<int> verifyPlan;          // the queries that read back the run's writes
    int verifyPosition = 0;
    DriverValues readBack;
    QStringList mismatches;
    int attempts = 0;               // of the program run in hand
    quint16 rejectedModelCode = 0;
    bool startedByUser = false;
    bool permissionReported = false;

    int inFlight = 0;               // the command whose outcome is awaited, 0 when none
    int heldBack = 0;               // a run's command held back until that outcome arrives
};

// The driver session of the command-line program: the same session, transport and record as
// the window, linked to the tool once and waited on until each run ends.
#pragma once

#include "link/ProductRecord.h"
#include "link/DriverSession.h"
#include "link/SerialTransport.h"
#include "link/RunOutcome.h"
#include "link/NamedPortLocator.h"
#include "link/ToolLocator.h"
#include "nfc/NfcReaderLibrary.h"

#include "records/RunRecord.h"

#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class ProductionRecord;

// No programming tool is looked for (the NFC reader is used).
class NoToolLocator : public ToolLocator
{
public:
    SerialPortEntry findTool() override { return {}; }
    bool isPresent(const SerialPortEntry &) override { return false; }
};

class CliLink : public QObject
{
    Q_OBJECT

public:
    enum Exit {
        Success = 0,
        RecordUnreadable = 1,
        Usage = 2,
        NoInterface = 3,
        NoDriver = 4,
        Refused = 5,
        VerifyFailed = 6,
        ModelMismatch = 7,
        RecordUnavailable = 8,
        UnitsNotPassed = 9,
        OrderComplete = 10,
        ScannerGone = 11
    };
    // "Exit codes: 0 success; 1 ...": every exit code with what it means, for --help.
    static QString exitCodesText();

    // portPath empty: the tool found as the window finds it; overNfc: the NFC reader instead.
    CliLink(const QList<ProductRecord> &products, const QString &portPath, bool overNfc, ProductionRecord *record);
    ~CliLink() override;

    DriverSession &session() { return *driverSession; }

    // One detection, as at start-up: false when no tool or reader is there.
    bool link();
    // Why the tool named or found cannot be used (not a serial port, no permission); empty if
    // nothing more is known than that none was found.
    QString linkProblem() const;
    // Starts a run with start() and waits until the session reports it ended, or timeoutMs.
    RunOutcome runAndWait(const std::function<void()> &start, int timeoutMs, bool *ended);

    // A driver of another model than the profile's, turned away before anything was written.
    RunOutcome turnedAway(int foundModelCode, int expectedModelCode);
    // Fills in what the run's record knows beyond the session (a station's unit and order).
    void setRunStamp(const std::function<void(RunRecord &)> &stamp) { runStamp = stamp; }

    // A run that timed out because the tool itself went away counts as the tool gone.
    int exitCodeFor(const RunOutcome &outcome);
    QString describe(const RunOutcome &outcome);

Q_SIGNALS:
    void finished(const RunOutcome &outcome);

private:
    std::function<void(RunRecord &)> runStamp;
    bool toolGone(const RunOutcome &outcome);

    std::unique_ptr<ToolLocator> locator;
    NamedPortLocator *namedPort = nullptr;
    QString permissionProblem;
    ToolLocator *tools = nullptr;
    SerialTransport transport;
    NfcReaderLibrary nfcLibrary;
    DriverSession *driverSession = nullptr;
    bool overNfc;
};

// The runs of the driver session as small objects: each owns its plan and its position and
// says after every answer what goes to the driver next, or that the run is over and how.
// The session sends what a run asks for, and ends every run in one place.
#pragma once

#include "link/DriverSettings.h"
#include "link/DriverValues.h"
#include "link/RunOutcome.h"

#include <QList>
#include <QStringList>
#include <functional>

class DriverAnswer;

// Why a run is tried again: the driver refused a write (its acknowledgement was not 0x7E), or
// no valid answer came (one that could not be recognised: unknown key, short, bad CRC).
enum class RetryCause { Refused, NoValidAnswer };

// What a run wants after a step.
struct RunStep
{
    enum class Kind { Send, Retry, Finish };

    Kind kind = Kind::Finish;
    int command = 0;
    RunOutcome::Result result = RunOutcome::Result::Ok;
    RetryCause cause = RetryCause::Refused;   // of a retry

    static RunStep send(int commandWord) { return {Kind::Send, commandWord, RunOutcome::Result::Ok}; }
    // The run failed in a way a fresh attempt may mend: the session decides whether one is left.
    static RunStep retry(RetryCause why) { return {Kind::Retry, 0, RunOutcome::Result::Failed, why}; }
    static RunStep finish(RunOutcome::Result result) { return {Kind::Finish, 0, result}; }
};

class DriverRun
{
public:
    explicit DriverRun(bool startedByUser) : byUser(startedByUser) {}
    virtual ~DriverRun() = default;

    virtual RunOutcome::Action action() const = 0;
    // The first command; a run with nothing to send (over NFC) finishes at once.
    virtual RunStep start() = 0;
    // A recognised answer to the command last sent.
    virtual RunStep take(const DriverAnswer &answer) = 0;
    // An answer that could not be recognised (unknown key, short, bad CRC, another command's).
    virtual RunStep takeUnrecognised() { return RunStep::finish(RunOutcome::Result::Failed); }
    // Another attempt after a retry was asked for; a run that cannot start again fails.
    virtual RunStep restart() { return RunStep::finish(RunOutcome::Result::Failed); }
    // Fills in what the run knows of its ending: attempts, what it wrote and read back.
    virtual void describe(RunOutcome &outcome) const;

    bool startedByUser() const { return byUser; }

private:
    bool byUser;
};

// The twelve queries of a read, from the model query (Read pressed) or from the output
// current on (the link watch has identified the driver already).
class ReadRun : public DriverRun
{
public:
    struct Step
    {
        int command;
        const char *label;   // shown in the progress dialog while the query is asked
    };
    static constexpr int steps = 12;
    static const Step &step(int position);

    // identify: called with the model code the driver answered at position 0; false ends
    // the run as failed (a driver nobody can name).
    // previous: the values shown so far, which a read that ends early leaves as they are.
    ReadRun(bool startedByUser, int firstPosition, const DriverValues &previous,
            const std::function<bool(quint16)> &identify);

    RunOutcome::Action action() const override { return RunOutcome::Action::Read; }
    RunStep start() override;
    RunStep take(const DriverAnswer &answer) override;
    void describe(RunOutcome &outcome) const override;

    int position() const { return at; }
    const DriverValues &values() const { return read; }
    // After the twelfth answer the driver is asked for its model once more: a driver swapped
    // during the read would have given values of two drivers.
    bool isClosing() const { return at >= steps; }
    // The model the closing query found when it was not the one read (0: none).
    quint16 foundModelCode() const { return otherModel; }

private:
    int at;
    std::function<bool(quint16)> identify;
    DriverValues read;
    bool complete = false;   // every query answered by one driver: only then are the values a driver's
    quint16 otherModel = 0;
};

// The writes of a program run, then (when asked for) the read-back of every value written,
// between two model queries: a driver of another model at either end fails the run.
class ProgramRun : public DriverRun
{
public:
    // The commands of a program run for these settings, in the order they are sent.
    static QList<int> plan(const DriverSettings &settings);

    ProgramRun(bool startedByUser, const DriverSettings &settings, bool verify, quint16 expectedModelCode);

    RunOutcome::Action action() const override { return RunOutcome::Action::Program; }
    RunStep start() override;
    RunStep take(const DriverAnswer &answer) override;
    RunStep takeUnrecognised() override { return RunStep::retry(RetryCause::NoValidAnswer); }
    void describe(RunOutcome &outcome) const override;

    // Another attempt, from the first write; the read-back so far is dropped.
    RunStep restart() override;

    const DriverSettings &settings() const { return written; }
    int attempts() const { return attemptCount; }
    bool isReadingBack() const { return readingBack; }
    // The model a bracket query found when it was not the expected one (0: none).
    quint16 foundModelCode() const { return otherModel; }
    const QStringList &mismatches() const { return differences; }

private:
    RunStep takeWriteAnswer(const DriverAnswer &answer);
    RunStep takeReadBackAnswer(const DriverAnswer &answer);
    void compareWithWrite(int write, const DriverAnswer &answer);

    DriverSettings written;
    bool verify;
    quint16 expectedModel;
    QList<int> writes;
    QList<int> readBackPlan;
    int at = 0;
    bool readingBack = false;
    int attemptCount = 0;
    DriverValues readBack;
    bool readBackComplete = false;   // every query of the read-back answered by the same driver
    QStringList differences;
    QStringList details;
    quint16 otherModel = 0;
};

// The reset of the LED module hours: one write.
class ResetRun : public DriverRun
{
public:
    explicit ResetRun(bool startedByUser) : DriverRun(startedByUser) {}

    RunOutcome::Action action() const override { return RunOutcome::Action::Reset; }
    RunStep start() override;
    RunStep take(const DriverAnswer &answer) override;
    RunStep restart() override { return start(); }
};

// A run whose ending the session fills in itself: a transfer over the NFC reader, complete
// when it returns, or a driver of another model that is turned away before anything is sent.
class DirectRun : public DriverRun
{
public:
    DirectRun(RunOutcome::Action action, bool startedByUser) : DriverRun(startedByUser), kind(action) {}

    RunOutcome::Action action() const override { return kind; }
    RunStep start() override { return RunStep::finish(RunOutcome::Result::Ok); }
    RunStep take(const DriverAnswer &) override { return RunStep::finish(RunOutcome::Result::Failed); }
    void describe(RunOutcome &outcome) const override;

    int attempts = 1;
    int modelCode = -1;   // -1: as the session knows it
    RunOutcome::TagFault fault = RunOutcome::TagFault::None;
    bool wrote = false;
    DriverSettings settings;
    bool readBack = false;
    DriverValues values;
    QStringList mismatches;
    QStringList mismatchDetails;

private:
    RunOutcome::Action kind;
};

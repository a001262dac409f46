// The driver session on a simulated tool and virtual clock: the read and program runs, their
// retries and batch programming, and that every run ends on every fault.
#include "base/Trace.h"
#include "link/ProductRecord.h"
#include "link/DriverSession.h"
#include "link/DriverTransport.h"
#include "link/DriverDefaults.h"
#include "link/LinkClock.h"
#include "records/RunRecordOf.h"
#include "support/SampleProducts.h"
#include "support/SimulatedTool.h"
#include "support/TraceRecorder.h"

#include <QLoggingCategory>
#include <QSignalSpy>
#include <QTest>

namespace {
const int kRunLimitMs = 60000;

// The tests find the driver of model 4102 shown at index 2 of these, 4103 at index 3, and index 0
// as the entry shown when no driver is known.
QList<ProductRecord> products()
{
    return SampleProducts::fourEntries();
}

// 0~10V dimming with thermal protection and constant lumen on: seven writes.
DriverSettings fullSettings()
{
    // Left at defaults, the dim mode gives the 0~10V writes 03, 02, 04 and 07; mtpEnabled adds 06
    // and cloEnabled adds 08 and 09, which makes the seven.
    DriverSettings settings;
    settings.outputCurrent = 1050;
    settings.mtpEnabled = true;
    settings.cloEnabled = true;
    settings.cloTimer = DriverDefaults::cloTimer();
    return settings;
}

// Times from..to, step apart.
QList<qint64> every(qint64 step, qint64 from, qint64 to)
{
    QList<qint64> times;
    // Both ends are included: every(250, 0, 4000) gives 17 times, from 0 to 4000.
    for (qint64 time = from; time <= to; time += step)
        times << time;
    return times;
}

// The command codes of frames, as two hex digits each.
QStringList codesOf(const QStringList &frames)
{
    QStringList codes;
    // The first two hex digits of a frame are its command code.
    for (const QString &frame : frames)
        codes << frame.left(2);
    return codes;
}
}

// A session linked to a simulated tool, with what it told the window written down.
class LinkedSession
{
public:
    // Members are built in declaration order, so the tool exists before environment() hands its
    // link and clock to the session, and the spies are connected before detection emits anything.
    // Products are set before detection so the read at linking finds them; detect false leaves the
    // search to a test that first sets up the link.
    explicit LinkedSession(const QStringList &options = {}, bool detect = true)
        : tool(options)
        , session(environment())
        , batchStates(&session, &DriverSession::batchStateChanged)
        , shown(&session, &DriverSession::productShown)
        , readsEnded(&session, &DriverSession::readEnded)
        , readStarts(&session, &DriverSession::readStarted)
        , progress(&session, &DriverSession::readProgress)
        , cleared(&session, &DriverSession::protectionCleared)
        , states(&session, &DriverSession::stateChanged)
        , runs(&session, &DriverSession::runFinished)
    {
        session.setProducts(products());
        if (detect)
            session.detectProgrammerInterface();
    }

    bool runUntil(const std::function<bool()> &done, int limitMs = kRunLimitMs)
    {
        return tool.clock().runUntil(done, limitMs);
    }

    // Waits until the session is in none of the three run states.
    bool settled() { return runUntil([this] { return !isRun(session.state()); }); }
    bool inState(DriverSession::State state) { return runUntil([&] { return session.state() == state; }); }
    // The check-connection timer runs while a linked tool is watched with model queries; the
    // detect timer runs while the tool is searched for.
    bool watching() const { return session.checkConnTimer()->isActive(); }
    bool searching() const { return session.detectTimer()->isActive(); }

    static bool isRun(DriverSession::State state)
    {
        return state == DriverSession::State::Reading || state == DriverSession::State::Programming
               || state == DriverSession::State::Resetting;
    }

    // The batch states in emission order, as integers, so tests compare them with lists of
    // numbers.
    QList<int> batchHistory() const
    {
        QList<int> states;
        for (const QList<QVariant> &signal : batchStates)
            states << signal.at(0).toInt();
        return states;
    }

    SimulatedTool tool;
    DriverSession session;
    QSignalSpy batchStates;
    QSignalSpy shown;
    QSignalSpy readsEnded;
    QSignalSpy readStarts;
    QSignalSpy progress;
    QSignalSpy cleared;
    QSignalSpy states;
    QSignalSpy runs;

    QList<DriverSession::State> stateHistory() const
    {
        QList<DriverSession::State> history;
        for (const QList<QVariant> &signal : states)
            history << signal.at(0).value<DriverSession::State>();
        return history;
    }

    // An empty RunOutcome when no run has finished.
    RunOutcome lastRun() const { return runs.isEmpty() ? RunOutcome() : runs.last().at(0).value<RunOutcome>(); }

    // Runs until the simulated driver has sent this many answers more than now.
    bool untilAnswers(int more)
    {
        // The target is fixed from the count before running, so the wait is for more answers than
        // now, not for a total.
        const int target = tool.sentAnswers().size() + more;
        return runUntil([&] { return tool.sentAnswers().size() >= target; });
    }

private:
    // The simulated link serves as both transport and tools, and the session's clock is the
    // tool's, so the session's timers and the tests share one clock.
    DriverSession::Environment environment()
    {
        DriverSession::Environment environment;
        environment.transport = &tool.link();
        environment.tools = &tool.link();
        environment.clock = &tool.clock();
        return environment;
    }
};

class DriverSessionTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // Each test starts with trace lines dropped.
        Trace::setSink([](const QString &) {});
    }

    void cleanup()
    {
        Trace::setSink({});
    }

    void linkedDriverIsReadInTheDescribedOrder()
    {
        // --set fwVersion 9 gives the driver a firmware version to find among the values read.
        LinkedSession linked({"--model", "4102", "--set", "fwVersion", "9"});
        QVERIFY(linked.inState(DriverSession::State::DriverShown));

        // The read opens and closes with the model query 01; between them come the queries of the
        // writes, each its write's code plus 0x10 (13 for 03), then 1c for the hours and 1e for
        // the firmware version.
        QCOMPARE(codesOf(linked.tool.receivedFrames()),
                 (QStringList{"01", "13", "12", "14", "1a", "1b", "17", "16", "18", "19", "1c", "1e", "01"}));
        QList<int> values;
        for (const QList<QVariant> &signal : linked.progress)
            values << signal.at(0).toInt();
        // One progress value per query between the two model queries, twelve in all, with an empty
        // text at the end.
        QCOMPARE(values, (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
        QCOMPARE(linked.progress.last().at(1).toString(), QString());
        // The seventh step is the query 16, whose answer carries the derating values.
        QCOMPARE(linked.progress.at(6).at(1).toString(), QString("Reading Module Thermal Protection..."));
        QCOMPARE(linked.session.productIndex(), 2);
        QCOMPARE(linked.session.valuesRead().fwVersion, 9);
        // Once shown, the driver is watched.
        QVERIFY(linked.watching());
        QCOMPARE(linked.stateHistory(), (QList<DriverSession::State>{DriverSession::State::Linked,
                                                                     DriverSession::State::Reading,
                                                                     DriverSession::State::DriverShown}));
        QCOMPARE(linked.runs.size(), 1);
        QCOMPARE(linked.lastRun().result, RunOutcome::Result::Ok);
    }

    // The link's trace lines are a logging category of their own: a rule turns them off, and
    // the other layers' lines stay.
    void linkTraceFollowsTheLoggingRules()
    {
        TraceRecorder trace;
        // The rule turns off the ledconfig.link category; the quiet session lives in its own scope
        // so it is gone before the rule is lifted, and none of its lines can arrive afterwards.
        QLoggingCategory::setFilterRules(QStringLiteral("ledconfig.link=false"));
        {
            LinkedSession quiet({"--model", "4102"});
            QVERIFY(quiet.inState(DriverSession::State::DriverShown));
        }
        QLoggingCategory::setFilterRules(QString());
        // Neither kind of line came from the quiet session.
        QCOMPARE(trace.countStartingWith("Response data: "), 0);
        QCOMPARE(trace.count("Start checkConnTimer"), 0);

        LinkedSession traced({"--model", "4102"});
        QVERIFY(traced.inState(DriverSession::State::DriverShown));
        // One Response data line per answer of the thirteen exchanges of the read at linking, and
        // one start of the watch.
        QCOMPARE(trace.countStartingWith("Response data: "), 13);
        QCOMPARE(trace.count("Start checkConnTimer"), 1);
    }

    void secondReadStartsFromWhereTheFirstEnded()
    {
        LinkedSession linked({"--model", "4102"});
        QVERIFY(linked.inState(DriverSession::State::DriverShown));
        for (int read = 0; read < 2; ++read) {
            linked.session.read();
            QVERIFY(linked.inState(DriverSession::State::DriverShown));
        }
        // Only the two reads started here reach readStarts, although it was connected before the
        // read at linking.
        QCOMPARE(linked.readStarts.size(), 2);
        // The read the driver's arrival started ended at 12, so does every Read.
        QCOMPARE(linked.readStarts.at(0).at(0).toInt(), 12);
        QCOMPARE(linked.readStarts.at(1).at(0).toInt(), 12);
        // The text names the first query after the model query.
        QCOMPARE(linked.readStarts.at(0).at(1).toString(), QString("Reading Output Current..."));
    }

    void programRunSendsThePlanOfItsSettings_data()
    {
        // The plan: 03 and 02 always come first; dim mode 0 adds 04, modes 1 and 2 add 0a and 0b
        // instead; 07 always follows; mtp adds 06 and clo adds 08 and 09, in that order.
        QTest::addColumn<int>("dimMode");
        QTest::addColumn<bool>("mtp");
        QTest::addColumn<bool>("clo");
        QTest::addColumn<QStringList>("codes");
        QTest::newRow("0~10V, MTP on, CLO off") << 0 << true << false << QStringList{"03", "02", "04", "07", "06"};
        QTest::newRow("smart dim, MTP off, CLO on")
            << 1 << false << true << QStringList{"03", "02", "0a", "0b", "07", "08", "09"};
        QTest::newRow("override, both on") << 2 << true << true
                                           << QStringList{"03", "02", "0a", "0b", "07", "06", "08", "09"};
        QTest::newRow("0~10V only") << 0 << false << false << QStringList{"03", "02", "04", "07"};
    }

    void programRunSendsThePlanOfItsSettings()
    {
        QFETCH(int, dimMode);
        QFETCH(bool, mtp);
        QFETCH(bool, clo);
        QFETCH(QStringList, codes);
        LinkedSession linked({"--model", "4102"});
        QVERIFY(linked.inState(DriverSession::State::DriverShown));
        DriverSettings settings;
        settings.outputCurrent = 1050;
        settings.dimMode = dimMode;
        settings.mtpEnabled = mtp;
        settings.cloEnabled = clo;
        // The frames of the read at linking are dropped, and with the read-back off the writes are
        // followed only by the model query.
        linked.tool.clearFrames();
        linked.session.setVerifyAfterProgramming(false);

        linked.session.program(settings);
        QVERIFY(linked.settled());

        QStringList sent = codesOf(linked.tool.receivedFrames());
        QCOMPARE(sent.takeLast(), QString("01"));   // the model query that ends every program run
        QCOMPARE(sent, codes);
        // One state at the start of the run and one at its success.
        QCOMPARE(linked.batchHistory(), (QList<int>{0, 1}));
        // dump gives the simulated driver's stored values as text.
        QCOMPARE(linked.tool.dump().value("outputCurrent"), QString("1050"));
        QCOMPARE(linked.tool.dump().value("dimMode"), QString::number(dimMode));
    }

    void writesAreReadBackAndCompared_data()
    {
        // forget names a write the simulated driver does not keep, or none, or all; mismatches
        // lists the values then read back unlike what was sent, the derating write covering three.
        QTest::addColumn<QString>("forget");
        QTest::addColumn<QStringList>("mismatches");
        QTest::newRow("every write kept") << "none" << QStringList();
        QTest::newRow("current not kept") << "setOutputCurrent" << QStringList{"outputCurrent"};
        QTest::newRow("derating not kept") << "setModuleThermalDerating"
                                           << QStringList{"mtpMinLevel", "deratingStart", "deratingEnd"};
        QTest::newRow("nothing kept") << "all"
                                      << QStringList{"outputCurrent", "minDimLevel", "startDimVoltage", "mtpEnabled",
                                                     "cloEnabled", "mtpMinLevel", "deratingStart", "deratingEnd"};
    }

    // What the driver holds after the writes is read back with the read run's queries and
    // compared value by value, as the driver encodes them.
    void writesAreReadBackAndCompared()
    {
        QFETCH(QString, forget);
        QFETCH(QStringList, mismatches);
        LinkedSession linked({"--model", "4102"});
        QVERIFY(linked.inState(DriverSession::State::DriverShown));
        // The simulated driver is told which writes to lose before the run starts.
        QVERIFY(linked.tool.send("forget " + forget));
        // A spy of its own, connected after the read at linking, so it sees only this run.
        QSignalSpy runs(&linked.session, &DriverSession::runFinished);
        DriverSettings settings;
        settings.outputCurrent = 1050;
        settings.minDimLevel = 20;
        settings.startDimVoltage = 8.0;
        settings.mtpEnabled = true;
        settings.mtpMinLevel = 40;
        settings.deratingStart = 7.5;   // counts 430, read back as 7.5068 kOhm
        settings.deratingEnd = 4.0;
        settings.cloEnabled = true;
        settings.cloTimer = DriverDefaults::cloTimer();
        linked.tool.clearFrames();

        linked.session.program(settings);
        QVERIFY(linked.settled());

        // The read-back leaves out the schedule queries 1a and 1b, whose writes this dim mode's
        // plan did not send.
        QStringList sent = codesOf(linked.tool.receivedFrames());
        QCOMPARE(sent.takeLast(), QString("01"));
        // The read-back lies between two model queries.
        QCOMPARE(sent, (QStringList{"03", "02", "04", "07", "06", "08", "09", "01", "13", "12", "14", "17", "16", "18",
                                    "19", "1c", "1e", "01"}));
        QCOMPARE(runs.size(), 1);
        const RunOutcome outcome = runs.first().at(0).value<RunOutcome>();
        QCOMPARE(outcome.mismatches, mismatches);
        // Any mismatch turns an otherwise good run into VerifyFailed, and the batch ends in state
        // 2 instead of 1.
        QCOMPARE(outcome.result, mismatches.isEmpty() ? RunOutcome::Result::Ok : RunOutcome::Result::VerifyFailed);
        QCOMPARE(linked.batchHistory().last(), mismatches.isEmpty() ? 1 : 2);
        QCOMPARE(outcome.attempts, 1);
        QVERIFY(outcome.readBack);
        // The outcome carries the values read back: a forgotten current reads as 700, what the
        // driver held before.
        QCOMPARE(outcome.values.settings.outputCurrent, quint16(mismatches.contains("outputCurrent") ? 700 : 1050));
    }

    void noReadBackWhenTurnedOff()
    {
        LinkedSession linked({"--model", "4102", "--forget", "all"});
        QVERIFY(linked.inState(DriverSession::State::DriverShown));
        // The driver keeps nothing, but with the read-back off nothing is compared, so the batch
        // still ends in state 1.
        linked.session.setVerifyAfterProgramming(false);
        linked.tool.clearFrames();
        // Default settings give the 0~10V plan with mtp and clo off: 03, 02, 04, 07.
        linked.session.program(DriverSettings());
        QVERIFY(linked.settled());
        QCOMPARE(codesOf(linked.tool.receivedFrames()), (QStringList{"03", "02", "04", "07", "01"}));
        QCOMPARE(linked.batchHistory().last(), 1);
    }

    // However a program run ended, after retries or not, the next one has all ten.
    void everyProgramRunHasItsTenRetries_data()
    {
        // firstRun lines go to the simulated tool before the first program run; firstRetries is
        // how many retry trace lines that run leaves.
        QTest::addColumn<QStringList>("firstRun");
        QTest::addColumn<int>("firstRetries");
        QTest::addColumn<int>("firstResult");
        QTest::newRow("failed after ten refusals") << QStringList{"refuse all"} << 10 << int(RunOutcome::Result::Failed);
        // Three spoilt current answers take three retries; the writes then go through but nothing
        // is kept, so the read-back fails.
        QTest::newRow("read-back failure after three spoilt answers")
            << QStringList{"corrupt setOutputCurrent 3", "forget all"} << 3 << int(RunOutcome::Result::VerifyFailed);
    }

    void everyProgramRunHasItsTenRetries()
    {
        QFETCH(QStringList, firstRun);
        QFETCH(int, firstRetries);
        QFETCH(int, firstResult);
        LinkedSession linked({"--model", "4102"});
        QVERIFY(linked.inState(DriverSession::State::DriverShown));
        for (const QString &line : firstRun)
            QVERIFY(linked.tool.send(line));
        // The recorder starts after linking, so it counts only the retries of the two program
        // runs.
        TraceRecorder trace;
        linked.runs.clear();

        linked.session.program(DriverSettings());
        QVERIFY(linked.settled());
        QCOMPARE(trace.count("retry"), firstRetries);
        QCOMPARE(int(linked.lastRun().result), firstResult);

        // The driver keeps writes again but refuses every one, so the second run can only use up
        // its retries.
        QVERIFY(linked.tool.send("forget none"));
        QVERIFY(linked.tool.send("refuse all"));
        linked.batchStates.clear();
        linked.session.program(DriverSettings());
        QVERIFY(linked.settled());
        // A start state, state 3 once for each of the ten retries, and the failure state 2.
        QList<int> expected{0};
        for (int retry = 0; retry < 10; ++retry)
            expected << 3;
        expected << 2;
        QCOMPARE(linked.batchHistory(), expected);
        QCOMPARE(trace.count("retry"), firstRetries + 10);
    }

    void everyRunEndsOnEveryFault_data()
    {
        // A batchAfter of -1 leaves the batch state unchecked.
        QTest::addColumn<QString>("run");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("stateAfter");
        QTest::addColumn<int>("batchAfter");
        QTest::addColumn<int>("result");
        const int shown = int(DriverSession::State::DriverShown);
        const int linkedNoDriver = int(DriverSession::State::Linked);
        const int searching = int(DriverSession::State::Searching);
        const int timeout = int(RunOutcome::Result::Timeout);
        const int failed = int(RunOutcome::Result::Failed);
        const int portError = int(RunOutcome::Result::PortError);
        // A fault in a read drops the driver and leaves the session Linked, and a pulled-out tool
        // sends any run back to Searching.
        QTest::newRow("read, no answer") << "read" << "silent on" << linkedNoDriver << -1 << timeout;
        QTest::newRow("read, spoilt key") << "read" << "garble on" << linkedNoDriver << -1 << failed;
        QTest::newRow("read, short answer") << "read" << "truncate on" << linkedNoDriver << -1 << failed;
        QTest::newRow("read, bad CRC") << "read" << "corrupt all" << linkedNoDriver << -1 << failed;
        QTest::newRow("read, write timeout") << "read" << "stall" << linkedNoDriver << -1 << timeout;
        QTest::newRow("read, tool pulled out") << "read" << "unplug" << searching << -1 << portError;
        // A program run's fault leaves the driver shown; where no answer comes the batch ends in
        // state 4, where an answer is spoilt, in state 2.
        QTest::newRow("program, no answer") << "program" << "silent on" << shown << 4 << timeout;
        QTest::newRow("program, spoilt key") << "program" << "garble on" << shown << 2 << failed;
        QTest::newRow("program, bad CRC") << "program" << "corrupt all" << shown << 2 << failed;
        QTest::newRow("program, write timeout") << "program" << "stall" << shown << 4 << timeout;
        QTest::newRow("program, tool pulled out") << "program" << "unplug" << searching << 4 << portError;
        // A reset that fails leaves the driver shown: the next watch period tells whether it is there.
        QTest::newRow("reset, no answer") << "reset" << "silent on" << shown << -1 << timeout;
        QTest::newRow("reset, spoilt key") << "reset" << "garble on" << shown << -1 << failed;
        QTest::newRow("reset, bad CRC") << "reset" << "corrupt all" << shown << -1 << failed;
        QTest::newRow("reset, tool pulled out") << "reset" << "unplug" << searching << -1 << portError;
    }

    // Whatever goes wrong in the middle of a run, the run ends once, with the ending that
    // happened; the watch or the search goes on, and a read's progress dialog goes.
    void everyRunEndsOnEveryFault()
    {
        QFETCH(QString, run);
        QFETCH(QString, fault);
        QFETCH(int, stateAfter);
        QFETCH(int, batchAfter);
        QFETCH(int, result);
        LinkedSession linked({"--model", "4102"});
        QVERIFY(linked.inState(DriverSession::State::DriverShown));
        linked.readsEnded.clear();
        linked.runs.clear();
        linked.tool.clearFrames();

        // unplug stops the simulated tool, stall blocks the link's writes, and any other fault is
        // a line for the tool.
        const auto applyFault = [&] {
            if (fault == "unplug")
                linked.tool.stop();
            else if (fault == "stall")
                linked.tool.link().setWriteStalled(true);
            else
                QVERIFY(linked.tool.send(fault));
        };
        // A reset is one exchange: its fault is there from the start. The others meet it
        // after two answers.
        if (run == "reset") {
            applyFault();
            QVERIFY(linked.session.resetHours());
        } else {
            if (run == "read")
                QVERIFY(linked.session.read());
            else
                QVERIFY(linked.session.program(DriverSettings()));
            // Two answers in, the run is still under way, so the fault lands in its middle.
            QVERIFY(linked.runUntil([&] { return linked.tool.sentAnswers().size() >= 2; }));
            QVERIFY(LinkedSession::isRun(linked.session.state()));
            applyFault();
        }

        QVERIFY(linked.settled());
        QCOMPARE(int(linked.session.state()), stateAfter);
        // After the fault the session goes on watching, or searching if the tool is gone.
        QVERIFY(stateAfter == int(DriverSession::State::Searching) ? linked.searching() : linked.watching());
        if (run == "read") {
            QCOMPARE(linked.readsEnded.size(), 1);
            // The read's progress is back at 0.
            QCOMPARE(linked.session.progressValue(), 0);
        }
        if (batchAfter >= 0)
            QCOMPARE(int(linked.session.batchState()), batchAfter);
        // Five more seconds of watching or searching must not end the run a second time.
        linked.tool.clock().advance(5000);
        QCOMPARE(linked.runs.size(), 1);
        // actionText names the action as the run column does.
        QCOMPARE(RunOutcome::actionText(linked.runs.first().at(0).value<RunOutcome>().action), run);
        QCOMPARE(int(linked.runs.first().at(0).value<RunOutcome>().result), result);
    }

    void spoiltAnswerAtEachReadPositionEndsTheReadUntaken_data()
    {
        QTest::addColumn<int>("position");
        // One row per read step, numbered from 1.
        for (int position = 0; position < DriverSession::readSteps; ++position)
            QTest::newRow(qPrintable(QStringLiteral("step %1").arg(position + 1))) << position;
    }

    // One answer of a read spoilt on the line (its CRC does not check): the read ends there
    // as failed, and nothing of that answer is taken.
    void spoiltAnswerAtEachReadPositionEndsTheReadUntaken()
    {
        QFETCH(int, position);
        // The driver links with a current of 1050, which the read at linking takes; it then holds
        // 700, so the new read changes the value only if it takes the answer.
        LinkedSession linked({"--model", "4102", "--set", "outputCurrent", "1050"});
        QVERIFY(linked.inState(DriverSession::State::DriverShown));
        QVERIFY(linked.tool.send("set outputCurrent 700"));
        linked.runs.clear();
        linked.tool.clearFrames();
        const DriverValues before = linked.session.valuesRead();
        const int command = DriverSession::readStep(position).command;
        // Spoils one answer to this step's command: a command whose low byte is 0x13 gives the
        // line corrupt 0x13 1.
        QVERIFY(linked.tool.send(QStringLiteral("corrupt 0x%1 1").arg(command & 0xFF, 2, 16, QLatin1Char('0'))));

        QVERIFY(linked.session.read());
        QVERIFY(linked.settled());

        QStringList expected;
        for (int step = 0; step <= position; ++step)
            expected << QStringLiteral("%1").arg(DriverSession::readStep(step).command & 0xFF, 2, 16, QLatin1Char('0'));
        // The read sends no query after the spoilt one: the frames run from step 0 to this
        // position.
        QCOMPARE(codesOf(linked.tool.receivedFrames()), expected);
        QCOMPARE(linked.runs.size(), 1);
        QCOMPARE(linked.lastRun().result, RunOutcome::Result::Failed);
        // Nothing of the spoilt answer is taken: its values stay as read before (the current
        // stays 1050; 700 spoilt would read 684).
        const DriverValues &after = linked.session.valuesRead();
        // The value key is the answer code less 0x10, so the answer 13 is looked up under 3.
        const int valueKey = (command & 0xFF) - 0x10;
        QCOMPARE(after.payloads.value(valueKey).toHex(), before.payloads.value(valueKey).toHex());
        QCOMPARE(after.modelCode, quint16(4102));
        // At position 1 the spoilt answer is the current's own, so 1050 stays; later positions
        // come after the current was read as 700.
        if (position >= 1)
            QCOMPARE(after.settings.outputCurrent, quint16(position == 1 ? 1050 : 700));
        // The progress is reset even though the read stopped part-way.
        QCOMPARE(linked.session.progressValue(), 0);
    }

    void spoiltAnswerAtEachProgramPositionRestartsTheWholeRun_data()
    {
        QTest::addColumn<QString>("spoilt");
        QTest::addColumn<int>("position");
        // Positions 0 to 6 spoil a write's answer and 7 to 16 one of the read-back's answers.
        const QStringList writes{"03", "02", "04", "07", "06", "08", "09"};
        const QStringList readBack{"01", "13", "12", "14", "17", "16", "18", "19", "1c", "1e"};
        for (int i = 0; i < writes.size(); ++i)
            QTest::newRow(qPrintable("write " + writes.at(i))) << writes.at(i) << i;
        for (int i = 0; i < readBack.size(); ++i)
            QTest::newRow(qPrintable("read-back " + readBack.at(i))) << readBack.at(i) << writes.size() + i;
    }

    // A spoilt answer anywhere in a program run, in the writes or in the read-back, starts
    // the whole run again: every write, then the whole read-back.
    void spoiltAnswerAtEachProgramPositionRestartsTheWholeRun()
    {
        QFETCH(QString, spoilt);
        QFETCH(int, position);
        LinkedSession linked({"--model", "4102"});
        QVERIFY(linked.inState(DriverSession::State::DriverShown));
        linked.runs.clear();
        linked.tool.clearFrames();
        // Only one answer to that code is spoilt, so the second attempt goes through.
        QVERIFY(linked.tool.send("corrupt 0x" + spoilt + " 1"));
        TraceRecorder trace;

        QVERIFY(linked.session.program(fullSettings()));
        QVERIFY(linked.settled());

        const QStringList whole{"03", "02", "04", "07", "06", "08", "09", "01", "13", "12",
                                "14", "17", "16", "18", "19", "1c", "1e", "01"};
        QStringList sent = codesOf(linked.tool.receivedFrames());
        QCOMPARE(sent.takeLast(), QString("01"));   // the model query after the run
        // What was sent up to and including the spoilt exchange, then the whole run again:
        // spoiling 07 at position 3 sends 03 02 04 07 and then all eighteen.
        QCOMPARE(sent, whole.mid(0, position + 1) + whole);
        QCOMPARE(linked.runs.size(), 1);
        const RunOutcome outcome = linked.lastRun();
        // The retry succeeds, after two attempts and one retry line.
        QCOMPARE(outcome.result, RunOutcome::Result::Ok);
        QCOMPARE(outcome.attempts, 2);
        QVERIFY(outcome.mismatches.isEmpty());
        QCOMPARE(trace.count("retry"), 1);
        // Start, one retry (3), success (1).
        QCOMPARE(linked.batchHistory(), (QList<int>{0, 3, 1}));
    }

    // A read ends with the model query: a driver of another model swapped in during the read
    // gave some of the values, so the read is not ok and records no values as read.
    void driverSwappedDuringAReadIsNotOk()
    {
        LinkedSession linked({"--model", "4102"});
        QVERIFY(linked.inState(DriverSession::State::DriverShown));
        linked.runs.clear();
        QVERIFY(linked.session.read());
        // Six answers in, the driver is swapped; the read's closing model query then finds 4103.
        QVERIFY(linked.untilAnswers(6));
        QVERIFY(linked.tool.send("model 4103"));
        QVERIFY(linked.runUntil([&] { return !linked.runs.isEmpty(); }));
        const RunOutcome outcome = linked.runs.first().at(0).value<RunOutcome>();
        QCOMPARE(outcome.result, RunOutcome::Result::ModelMismatch);
        QCOMPARE(outcome.modelCode, 4103);
        QCOMPARE(outcome.expectedModelCode, 4102);
        QVERIFY(!outcome.readBack);
        // RunRecordOf keeps no values read back for such a run.
        QVERIFY(RunRecordOf::outcome(outcome).valuesReadBack.isEmpty());
    }

    void driverSwappedAroundTheReadBackFailsAsModelMismatch_data()
    {
        QTest::addColumn<int>("answersBeforeSwap");
        // Seven writes, then the model query, nine queries of the read-back and the model query.
        QTest::newRow("before the read-back") << 7;
        QTest::newRow("during the read-back") << 11;
        // 7 writes, the model query and 9 queries make 17, so this swap comes just before the last
        // model query.
        QTest::newRow("before its last model query") << 17;
    }

    void driverSwappedAroundTheReadBackFailsAsModelMismatch()
    {
        QFETCH(int, answersBeforeSwap);
        LinkedSession linked({"--model", "4102"});
        QVERIFY(linked.inState(DriverSession::State::DriverShown));
        linked.runs.clear();
        QSignalSpy mismatches(&linked.session, &DriverSession::batchModelMismatch);

        QVERIFY(linked.session.program(fullSettings()));
        // Answers are counted from the start of this run.
        QVERIFY(linked.untilAnswers(answersBeforeSwap));
        QVERIFY(linked.tool.send("model 4103"));
        QVERIFY(linked.settled());
        // Five more seconds of watching add no second run.
        linked.tool.clock().advance(5000);

        QCOMPARE(linked.runs.size(), 1);
        const RunOutcome outcome = linked.lastRun();
        QCOMPARE(outcome.result, RunOutcome::Result::ModelMismatch);
        QCOMPARE(outcome.modelCode, 4103);
        QCOMPARE(outcome.expectedModelCode, 4102);
        // The writes went out, in one attempt: a model mismatch takes no retry.
        QVERIFY(outcome.wrote);
        QCOMPARE(outcome.attempts, 1);
        // The record keeps what was sent: the profile of the model the run was for.
        const RunRecord recorded = RunRecordOf::outcome(outcome);
        QCOMPARE(recorded.modelCode, 4103);
        // Here the record's modelCode, 4103, and the profile's leading 4102 differ.
        QVERIFY2(recorded.settingsWritten.startsWith("4102,"), qPrintable(recorded.settingsWritten));
        // Written to: it counts as failed, and the view says why.
        QCOMPARE(linked.batchHistory(), (QList<int>{0, 2}));
        QCOMPARE(mismatches.size(), 1);
        QCOMPARE(mismatches.first(), (QList<QVariant>{4103, 4102}));
        // The series is done with this driver.
        QCOMPARE(linked.session.series(), DriverSession::Series::Done);
    }

    // Right after a success, another model on the tool: the series says so once, records it
    // as a mismatch without writing, and leaves both counts alone.
    void driverOfAnotherModelRightAfterASuccessIsTurnedAway()
    {
        LinkedSession linked({"--model", "4102"});
        QVERIFY(linked.inState(DriverSession::State::DriverShown));
        QSignalSpy mismatches(&linked.session, &DriverSession::batchModelMismatch);
        linked.runs.clear();
        QVERIFY(linked.session.program(fullSettings()));
        QVERIFY(linked.settled());
        QCOMPARE(linked.lastRun().result, RunOutcome::Result::Ok);
        // The swap comes while the tool keeps answering, with no silent gap between the drivers.
        QVERIFY(linked.tool.send("model 4103"));
        linked.tool.clearFrames();
        // Ten seconds of watching give one mismatch record, not one per query.
        linked.tool.clock().advance(10000);

        QCOMPARE(linked.runs.size(), 2);
        const RunOutcome turnedAway = linked.lastRun();
        QCOMPARE(turnedAway.result, RunOutcome::Result::ModelMismatch);
        QCOMPARE(turnedAway.modelCode, 4103);
        // Nothing was written and no attempt made: the run only records the mismatch.
        QVERIFY(!turnedAway.wrote);
        QCOMPARE(turnedAway.attempts, 0);
        QCOMPARE(mismatches.size(), 1);
        // Neither a success nor a failure is added to the batch.
        QCOMPARE(linked.batchHistory(), (QList<int>{0, 1}));
        const QStringList codes = codesOf(linked.tool.receivedFrames());
        // Only model queries went out.
        QCOMPARE(codes.count("01"), codes.size());
    }

    // Read, Program or Reset while a run is under way are refused; the run goes on to its end.
    void actionsDuringARunAreRefused()
    {
        LinkedSession linked({"--model", "4102"});
        QVERIFY(linked.inState(DriverSession::State::DriverShown));
        linked.runs.clear();
        QVERIFY(linked.session.program(DriverSettings()));
        QVERIFY(linked.untilAnswers(2));
        // Each refused call returns false and leaves the program run in place.
        QVERIFY(!linked.session.read());
        QVERIFY(!linked.session.program(DriverSettings()));
        QVERIFY(!linked.session.resetHours());
        QCOMPARE(linked.session.state(), DriverSession::State::Programming);
        QVERIFY(linked.settled());
        QCOMPARE(linked.runs.size(), 1);
        QCOMPARE(linked.lastRun().action, RunOutcome::Action::Program);
        // The run the refusals met still ends as a success.
        QCOMPARE(linked.lastRun().result, RunOutcome::Result::Ok);
    }

    // Once the series is over (its view finished however it was), a driver put on is read,
    // not programmed.
    void driverPutOnAfterTheSeriesEndedIsReadNotProgrammed()
    {
        LinkedSession linked({"--model", "4102"});
        QVERIFY(linked.inState(DriverSession::State::DriverShown));
        QVERIFY(linked.session.program(DriverSettings()));
        QVERIFY(linked.settled());
        // Silencing the driver takes it off as far as the series can tell, which then waits for
        // the next one.
        QVERIFY(linked.tool.send("silent on"));
        QVERIFY(linked.runUntil([&] { return linked.session.series() == DriverSession::Series::Waiting; }));

        // Ending the batch closes the series.
        linked.session.endBatch();
        QCOMPARE(linked.session.series(), DriverSession::Series::Closed);
        linked.tool.clearFrames();
        linked.runs.clear();
        // The same model again changes nothing; another model is read.
        QVERIFY(linked.tool.send("silent off"));
        // The same driver answering again gets only model queries for six seconds and starts no
        // run.
        linked.tool.clock().advance(6000);
        QStringList codes = codesOf(linked.tool.receivedFrames());
        QCOMPARE(codes.count("01"), codes.size());
        QVERIFY(linked.runs.isEmpty());

        QVERIFY(linked.tool.send("model 4103"));
        // Another model is read, as on linking: no 03 write goes out, and the product switches to
        // index 3.
        QVERIFY(linked.inState(DriverSession::State::Reading));
        QVERIFY(linked.inState(DriverSession::State::DriverShown));
        codes = codesOf(linked.tool.receivedFrames());
        QVERIFY2(!codes.contains("03"), qPrintable(codes.join(' ')));
        QCOMPARE(linked.runs.size(), 1);
        QCOMPARE(linked.lastRun().action, RunOutcome::Action::Read);
        QCOMPARE(linked.session.productIndex(), 3);
    }

    // At a station each unit is admitted by its scanned serial: a driver waits on the tool
    // until then, and one admission programs one driver.
    void gatedSeriesProgramsOnlyAdmittedUnits()
    {
        LinkedSession linked({"--model", "4102"});
        QVERIFY(linked.inState(DriverSession::State::DriverShown));
        // With the gate on, a driver on the tool waits for admitUnit before it is programmed.
        linked.session.setUnitGate(true);
        linked.tool.clearFrames();
        linked.runs.clear();
        // startBatch opens the series with these settings; for three seconds only model queries go
        // out.
        linked.session.startBatch(DriverSettings());
        linked.tool.clock().advance(3000);
        QStringList codes = codesOf(linked.tool.receivedFrames());
        QVERIFY2(!codes.isEmpty() && codes.count("01") == codes.size(), qPrintable(codes.join(' ')));
        QVERIFY(linked.runs.isEmpty());

        linked.session.admitUnit();
        QVERIFY(linked.runUntil([&] { return !linked.runs.isEmpty(); }));
        QCOMPARE(linked.lastRun().action, RunOutcome::Action::Program);
        // The admission is used up by that one run.
        QVERIFY(!linked.session.isUnitAdmitted());

        // The next driver waits for the next admission.
        QVERIFY(linked.tool.send("silent on"));
        QVERIFY(linked.runUntil([&] { return linked.session.series() == DriverSession::Series::Waiting; }));
        QVERIFY(linked.tool.send("silent off"));
        // Three seconds of the next driver without admission add no run.
        linked.tool.clock().advance(3000);
        QCOMPARE(linked.runs.size(), 1);
        linked.session.admitUnit();
        QVERIFY(linked.runUntil([&] { return linked.runs.size() == 2; }));
        QCOMPARE(linked.lastRun().action, RunOutcome::Action::Program);
    }

    void toolPulledOutDuringAReadIsReadAgainWhenBack()
    {
        LinkedSession linked({"--model", "4102"});
        QVERIFY(linked.inState(DriverSession::State::DriverShown));
        linked.session.read();
        // Thirteen answers came from the read at linking, so 15 means this read has had two.
        QVERIFY(linked.runUntil([&] { return linked.tool.sentAnswers().size() >= 15; }));
        linked.tool.stop();
        QVERIFY(linked.inState(DriverSession::State::Searching));
        // The read at linking and this one each ended once.
        QCOMPARE(linked.readsEnded.size(), 2);

        // The firmware version changes while the tool is out, so reading 12 shows the driver was
        // read again after plugging in.
        QVERIFY(linked.tool.send("set fwVersion 12"));
        linked.tool.plug();
        QVERIFY(linked.runUntil([&] { return linked.session.valuesRead().fwVersion == 12; }));
        QVERIFY(linked.inState(DriverSession::State::DriverShown));
        QVERIFY(linked.watching());
    }

    void driverOfAModelPickedBeforehandIsRead()
    {
        LinkedSession linked({"--model", "4103", "--silent", "on"});
        // With the driver silent, two model queries go out and the session stays Linked.
        QVERIFY(linked.runUntil([&] { return linked.tool.receivedFrames().size() >= 2; }));
        QCOMPARE(linked.session.state(), DriverSession::State::Linked);
        // The chosen product is kept until a driver answers.
        linked.session.chooseProduct(3);

        QVERIFY(linked.tool.send("silent off"));
        QVERIFY(linked.inState(DriverSession::State::Reading));
        QVERIFY(linked.inState(DriverSession::State::DriverShown));
        QCOMPARE(linked.session.productIndex(), 3);
        // The second argument is true here, and false for entry 0 when a batch ends without a
        // tool.
        QCOMPARE(linked.shown.last(), (QList<QVariant>{3, true}));
    }

    void batchEndedWhileSearchingShowsTheUnidentifiedEntry()
    {
        LinkedSession linked({"--model", "4102"});
        QVERIFY(linked.inState(DriverSession::State::DriverShown));
        linked.session.program(DriverSettings());
        QVERIFY(linked.settled());
        linked.tool.stop();
        QVERIFY(linked.inState(DriverSession::State::Searching));
        // State 4 is the one the batch is left in when the tool is lost.
        QCOMPARE(int(linked.session.batchState()), 4);
        linked.cleared.clear();
        linked.shown.clear();

        // Ending the batch while searching shows entry 0 once and clears the protection once.
        linked.session.endBatch();
        QCOMPARE(linked.session.productIndex(), 0);
        QCOMPARE(linked.shown.size(), 1);
        QCOMPARE(linked.shown.last(), (QList<QVariant>{0, false}));
        QCOMPARE(linked.cleared.size(), 1);
    }

    void batchProgramsEachNextDriverOfTheChosenModelOnly()
    {
        LinkedSession linked({"--model", "4102"});
        QVERIFY(linked.inState(DriverSession::State::DriverShown));
        DriverSettings settings;
        // Programmed once with 900; each following driver of the same model must get 900 too.
        settings.outputCurrent = 900;
        linked.session.program(settings);
        QVERIFY(linked.settled());

        for (int driver = 0; driver < 4; ++driver) {
            QVERIFY(linked.tool.send("silent on"));
            QVERIFY(linked.runUntil([&] { return linked.session.batchState() == DriverSession::BatchState::Waiting; }));
            // Each new driver starts at 700, so a dump of 900 shows it was programmed.
            QVERIFY(linked.tool.send("set outputCurrent 700"));
            QVERIFY(linked.tool.send("silent off"));
            QVERIFY(linked.runUntil([&] { return linked.session.batchState() == DriverSession::BatchState::Succeeded; }));
            QCOMPARE(linked.tool.dump().value("outputCurrent"), QString("900"));
        }
        // The first run and the four drivers after it.
        QCOMPARE(linked.batchHistory().count(1), 5);

        // A driver of another model is not programmed; it is recorded once, however long it
        // stays, and neither count moves.
        QSignalSpy runs(&linked.session, &DriverSession::runFinished);
        linked.batchStates.clear();
        QVERIFY(linked.tool.send("silent on"));
        QVERIFY(linked.runUntil([&] { return linked.session.batchState() == DriverSession::BatchState::Waiting; }));
        QVERIFY(linked.tool.send("model 4103"));
        QVERIFY(linked.tool.send("silent off"));
        linked.tool.clearFrames();
        // Ten seconds with a driver of another model: only model queries, the batch stays waiting,
        // and one mismatch is recorded.
        linked.tool.clock().advance(10000);
        const QStringList watchCodes = codesOf(linked.tool.receivedFrames());
        QVERIFY(!watchCodes.isEmpty());
        QCOMPARE(watchCodes.count("01"), watchCodes.size());
        QCOMPARE(linked.session.batchState(), DriverSession::BatchState::Waiting);
        QVERIFY(!linked.batchHistory().contains(int(DriverSession::BatchState::Failed)));
        QCOMPARE(runs.size(), 1);
        const RunOutcome mismatch = runs.first().at(0).value<RunOutcome>();
        QCOMPARE(mismatch.result, RunOutcome::Result::ModelMismatch);
        QCOMPARE(mismatch.modelCode, 4103);
        // The expected model is given by its product name.
        QCOMPARE(mismatch.expectedModelName, QString("model 4102"));
    }

    void modelQueriesAfterARunFollowTheSeries_data()
    {
        QTest::addColumn<QString>("run");
        QTest::addColumn<QString>("afterRun");
        QTest::addColumn<int>("periodMs");
        QTest::addColumn<QList<qint64>>("queriesAtMs");
        // With a series open the watch asks at seriesWatchIntervalMs, otherwise at
        // watchIntervalMs.
        const int fast = DriverSession::seriesWatchIntervalMs;
        const int slow = DriverSession::watchIntervalMs;
        // After a read without a series, the first query comes a full slow period after the run's
        // end.
        QTest::newRow("read, no series") << "read" << "" << slow << QList<qint64>{2000, 4000};
        // After a program run a series is open: a query at the run's end, then one every 250 ms up
        // to 4000, seventeen in all.
        QTest::newRow("program, the driver stays on") << "program" << "" << fast << every(250, 0, 4000);
        // A query that gets no answer takes 434 ms: the tick during it sends none.
        QTest::newRow("program, the driver taken off") << "program" << "silent on" << fast << every(500, 0, 4000);
        // Closing the batch keeps the query at the run's end, then the slow period.
        QTest::newRow("program, the batch view closed") << "program" << "end batch" << slow
                                                         << QList<qint64>{0, 2000, 4000};
    }

    // With a series open, a run's end asks for the model at once and the watch asks every
    // 250 ms; closed, or never opened, the watch asks every 2 s. Times from the run's end.
    void modelQueriesAfterARunFollowTheSeries()
    {
        QFETCH(QString, run);
        QFETCH(QString, afterRun);
        QFETCH(int, periodMs);
        QFETCH(QList<qint64>, queriesAtMs);
        LinkedSession linked({"--model", "4102"});
        QVERIFY(linked.inState(DriverSession::State::DriverShown));
        QVERIFY(run == "read" ? linked.session.read() : linked.session.program(fullSettings()));
        QVERIFY(linked.settled());
        QCOMPARE(linked.lastRun().result, RunOutcome::Result::Ok);
        // Times are measured from the moment the run settled.
        const qint64 runEnd = linked.tool.clock().now();
        if (afterRun == "end batch")
            linked.session.endBatch();
        else if (!afterRun.isEmpty())
            QVERIFY(linked.tool.send(afterRun));

        // 4100 ms take in the query at 4000 but no tick at 4250.
        linked.tool.clock().advance(4100);
        QList<qint64> queries;
        for (const SimulatedLink::Event &event : linked.tool.receivedEvents()) {
            if (event.milliseconds < runEnd)
                continue;
            // Everything after the run is a model query.
            QCOMPARE(event.hex.left(2), QString("01"));
            queries << event.milliseconds - runEnd;
        }
        QCOMPARE(queries, queriesAtMs);
        // The period the watch runs at once all this is over.
        QCOMPARE(linked.session.checkConnTimer()->interval(), periodMs);
        QCOMPARE(linked.runs.size(), 2);   // the read at linking and this one: nothing else ran
    }

    void nextDriverIsProgrammedAtTheFirstQueryItAnswers_data()
    {
        QTest::addColumn<int>("swapMs");
        QTest::addColumn<qint64>("foundAtMs");
        // On the 250 ms grid from the run's end; a tick while a query waits for its time limit sends none.
        QTest::newRow("swap of 0.3 s") << 300 << qint64(500);
        QTest::newRow("swap of 0.5 s") << 500 << qint64(500);
        QTest::newRow("swap of 1 s") << 1000 << qint64(1000);
        // For 1.6 s: the queries at 0, 500, 1000 and 1500 get no answer, each taking 434 ms and
        // skipping the tick between; the driver is back at 1600, and the query at 2000 is the
        // first it answers.
        QTest::newRow("swap of 1.6 s") << 1600 << qint64(2000);
    }

    // The operator takes the driver off as soon as its run has ended and puts a new one on a
    // swap later: the series notices both at its next queries and programs the new driver at
    // the first query it answers.
    void nextDriverIsProgrammedAtTheFirstQueryItAnswers()
    {
        QFETCH(int, swapMs);
        QFETCH(qint64, foundAtMs);
        LinkedSession linked({"--model", "4102"});
        QVERIFY(linked.inState(DriverSession::State::DriverShown));
        QVERIFY(linked.session.program(fullSettings()));
        QVERIFY(linked.settled());
        const qint64 runEnd = linked.tool.clock().now();
        linked.batchStates.clear();
        linked.runs.clear();

        // The driver goes silent at the run's end, and a new one with current 700 answers after
        // the swap.
        QVERIFY(linked.tool.send("silent on"));
        linked.tool.clock().advance(swapMs);
        QVERIFY(linked.tool.send("set outputCurrent 700"));
        QVERIFY(linked.tool.send("silent off"));
        QVERIFY(linked.runUntil([&] { return !linked.runs.isEmpty(); }));
        QCOMPARE(linked.lastRun().result, RunOutcome::Result::Ok);

        QList<SimulatedLink::Event> afterPutOn;
        for (const SimulatedLink::Event &event : linked.tool.receivedEvents()) {
            if (event.milliseconds >= runEnd + swapMs)
                afterPutOn << event;
        }
        QVERIFY(afterPutOn.size() >= 2);
        // The first frame after the put-on is the model query at foundAtMs and the next is 03, the
        // first write: the new driver is programmed at once.
        QCOMPARE(afterPutOn.at(0).hex.left(2), QString("01"));
        QCOMPARE(afterPutOn.at(0).milliseconds - runEnd, foundAtMs);
        QCOMPARE(afterPutOn.at(1).hex.left(2), QString("03"));
        QCOMPARE(linked.batchHistory().first(), int(DriverSession::BatchState::Waiting));
        // After the last state 4, only Programming and Succeeded follow: no retry was needed.
        QCOMPARE(linked.batchHistory().mid(linked.batchHistory().lastIndexOf(4) + 1),
                 (QList<int>{int(DriverSession::BatchState::Programming), int(DriverSession::BatchState::Succeeded)}));
        // The new driver holds fullSettings' 1050.
        QCOMPARE(linked.tool.dump().value("outputCurrent"), QString("1050"));
    }

    void driverSwappedDuringAWatchAnswerIsProgrammed_data()
    {
        QTest::addColumn<QString>("spoil");
        QTest::newRow("answer spoilt on the line") << "corrupt queryDriverSn 1";
        QTest::newRow("answer cut short") << "truncate on";
        // From a driver that ends its answers with a CRC, one without is one cut short.
        QTest::newRow("answer cut after its payload") << "checksum none";
    }

    // The operator swaps drivers while the series' model query is being answered: the answer
    // arrives spoilt, the next one is of the same model. The driver may have changed, so the
    // series takes it as gone and programs the one that answers next.
    void driverSwappedDuringAWatchAnswerIsProgrammed()
    {
        QFETCH(QString, spoil);
        LinkedSession linked({"--model", "4102"});
        QVERIFY(linked.inState(DriverSession::State::DriverShown));
        QVERIFY(linked.session.program(fullSettings()));
        QVERIFY(linked.settled());
        QCOMPARE(linked.session.series(), DriverSession::Series::Done);
        linked.runs.clear();

        // The driver now holds 700, so a program run shows in the dump as 1050.
        QVERIFY(linked.tool.send("set outputCurrent 700"));
        QVERIFY(linked.tool.send(spoil));
        // One answer is spoilt; then answers go back to full length with a CRC, high byte first.
        QVERIFY(linked.untilAnswers(1));
        QVERIFY(linked.tool.send("truncate off"));
        QVERIFY(linked.tool.send("checksum high"));
        QVERIFY(linked.runUntil([&] { return !linked.runs.isEmpty(); }));
        QCOMPARE(linked.lastRun().result, RunOutcome::Result::Ok);
        QCOMPARE(linked.tool.dump().value("outputCurrent"), QString("1050"));
    }

    // Opening a batch on the tool makes a running watch fast at once; closing it, slow again.
    void watchPeriodFollowsTheSeriesOpeningAndClosing()
    {
        LinkedSession linked({"--model", "4102"});
        QVERIFY(linked.inState(DriverSession::State::DriverShown));
        LinkTimer *watch = linked.session.checkConnTimer();
        // Before any batch the watch uses the slow period.
        QCOMPARE(watch->interval(), DriverSession::watchIntervalMs);

        linked.session.startBatch(fullSettings());
        QVERIFY(watch->isActive());
        // Starting the batch speeds up the running watch at once.
        QCOMPARE(watch->interval(), DriverSession::seriesWatchIntervalMs);
        QVERIFY(linked.runUntil([&] { return linked.session.batchState() == DriverSession::BatchState::Succeeded; }));
        QVERIFY(linked.settled());
        // A success leaves the series open and the watch fast.
        QCOMPARE(watch->interval(), DriverSession::seriesWatchIntervalMs);

        linked.session.endBatch();
        QVERIFY(watch->isActive());
        // Ending the batch slows the watch again without stopping it.
        QCOMPARE(watch->interval(), DriverSession::watchIntervalMs);
    }

    void driverOfAModelNobodyCarriesIsReadOnce()
    {
        LinkedSession linked({"--model", "4102"});
        QVERIFY(linked.inState(DriverSession::State::DriverShown));
        // 9999 is a model none of the sample products carries.
        QVERIFY(linked.tool.send("model 9999"));
        linked.progress.clear();
        // The new model is read once.
        QVERIFY(linked.inState(DriverSession::State::Reading));
        QVERIFY(linked.inState(DriverSession::State::DriverShown));
        // Shown under the product it replaced, and not read again at every watch period.
        QCOMPARE(linked.session.productIndex(), 2);
        linked.progress.clear();
        linked.tool.clock().advance(10000);
        // No progress in ten seconds: the driver is not read again.
        QVERIFY(linked.progress.isEmpty());
        QCOMPARE(linked.session.state(), DriverSession::State::DriverShown);
    }

    void portWithoutPermissionIsReportedOnceUntilItOpens()
    {
        LinkedSession linked({"--model", "4102"}, false);
        // Every open of the port fails with the permission error.
        linked.tool.link().setOpenError(DriverTransport::permissionErrorCode);
        QSignalSpy denied(&linked.session, &DriverSession::portPermissionDenied);
        TraceRecorder trace;
        linked.session.detectProgrammerInterface();
        linked.tool.clock().advance(10000);

        // The search keeps trying and tracing its status, but the permission is reported only
        // once.
        QCOMPARE(trace.countStartingWith("Status: Not running, "), 6);
        QCOMPARE(denied.size(), 1);
        // The signal's second argument names the group dialout.
        QCOMPARE(denied.first().at(1).toString(), QString("dialout"));
        QCOMPARE(trace.countStartingWith("No permission to open "), 1);

        // Once the user may open it, the driver is read; a later loss of the right is told again.
        linked.tool.link().setOpenError(0);
        // With the open working again, the driver is found and read.
        QVERIFY(linked.inState(DriverSession::State::DriverShown));
        linked.tool.link().setOpenError(DriverTransport::permissionErrorCode);
        QVERIFY(linked.inState(DriverSession::State::Searching));
        // Losing the right again is reported a second time.
        QCOMPARE(denied.size(), 2);
    }

    void searchWithoutToolKeepsTheChoiceAndFindsTheToolWhenPlugged()
    {
        LinkedSession linked({"--model", "4102"}, false);
        // No tool, so the search finds nothing.
        linked.tool.stop();
        linked.session.detectProgrammerInterface();
        QCOMPARE(linked.session.state(), DriverSession::State::Searching);
        // A product chosen while searching stays chosen and nothing is shown for six seconds.
        linked.session.chooseProduct(1);
        linked.shown.clear();
        linked.tool.clock().advance(6000);
        QVERIFY(linked.shown.isEmpty());
        QCOMPARE(linked.session.productIndex(), 1);

        linked.tool.plug();
        QVERIFY(linked.inState(DriverSession::State::DriverShown));
        // Once the tool is plugged in, the driver found decides the product, 4102 at index 2, and
        // the search stops.
        QCOMPARE(linked.session.productIndex(), 2);
        QVERIFY(!linked.searching());
    }
};

// QTEST_MAIN creates an application object for these tests, while the other two test files run
// without one.
QTEST_MAIN(DriverSessionTest)
#include "tst_DriverSession.moc"

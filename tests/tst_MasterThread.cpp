// The serial transaction thread against the virtual driver on a real pseudo-terminal.
#include "link/CommandWord.h"
#include "link/Crc16.h"
#include "link/DriverFrames.h"
#include "link/MasterThread.h"
#include "base/ToolSettings.h"
#include "support/SettingsSandbox.h"
#include "support/VirtualDriverProcess.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QTest>
#include <memory>

namespace {
// Per-exchange time limit passed to every sendRequest. The split tests place their gaps on either
// side of it: 300 ms fits inside one exchange, 500 ms does not.
constexpr int timeLimitMs = 400;
// Upper bound for waiting on any outcome, far above the time limit, so a slow machine delays a
// test instead of failing it.
constexpr int outcomeWaitMs = 10000;

QByteArray request(int commandWord)
{
    // Default DriverSettings are enough for queries, whose frames carry no payload. The driver
    // records them as four bytes, such as "01002000".
    return DriverFrames::build(commandWord, DriverSettings());
}

// An answer as the virtual driver sends it: code, length, payload, CRC high byte first.
QByteArray answer(const char *codeLengthPayloadHex)
{
    // The hex gives code, length and payload only. The CRC is computed over exactly those bytes
    // and appended after them.
    QByteArray bytes = QByteArray::fromHex(codeLengthPayloadHex);
    Crc16::appendHighFirst(bytes);
    return bytes;
}

// The answer the virtual driver gives to an accepted write: the command's code, length 1, payload
// 0x7e, then the CRC. The "refuse" rows further down show a refused write answering payload 0x00
// instead.
QByteArray acceptedAnswer(int commandWord)
{
    QByteArray bytes;
    bytes.append(char(CommandWord::code(commandWord)));
    bytes.append('\x01');
    bytes.append('\x7e');
    Crc16::appendHighFirst(bytes);
    return bytes;
}

// 4101 is 0x1005, and the payload carries it high byte first. With code, length and CRC the whole
// answer is 6 bytes.
const QByteArray modelAnswer = answer("01021005");      // model code 4101
// 700 is 0x02bc, and the payload carries it low byte first (bc 02), unlike the model code.
const QByteArray currentAnswer = answer("1302bc02");    // 700 mA
}

// Receives the thread's signals on the test's own thread, queued as the main window does.
class OutcomeRecorder : public QObject
{
    Q_OBJECT

public:
    // One signal as received. kind is "response", "error" or "timeout", or "nothing" when exchange
    // gave up waiting. bytes is filled only for responses and text only for the other two kinds.
    struct Outcome
    {
        QString kind;
        QByteArray bytes;
        QString text;
    };

    // The signals are emitted on the worker thread, so these auto connections are queued to the
    // recorder's thread. Outcomes therefore appear only while the test spins the event loop, as
    // the QTRY macros, qWait and qWaitFor do.
    void watch(MasterThread *thread)
    {
        connect(thread, &MasterThread::response, this, &OutcomeRecorder::onResponse);
        connect(thread, &MasterThread::error, this, &OutcomeRecorder::onError);
        connect(thread, &MasterThread::timeout, this, &OutcomeRecorder::onTimeout);
    }

    // Kept in arrival order, so index n is the n-th outcome since watch was called.
    QList<Outcome> outcomes;

    int count() const { return outcomes.size(); }

public slots:
    void onResponse(const QByteArray &s) { outcomes.append({QStringLiteral("response"), s, QString()}); }
    void onError(const QString &s) { outcomes.append({QStringLiteral("error"), QByteArray(), s}); }
    void onTimeout(const QString &s) { outcomes.append({QStringLiteral("timeout"), QByteArray(), s}); }
};

class MasterThreadTest : public QObject
{
    Q_OBJECT

private slots:
    // QtTest always runs initTestCase first, whatever its place in this list, so the settings
    // sandbox is entered before this test too.
    void firstRequestStartsTheThreadAndTheSecondWakesIt();
    void initTestCase();
    void burstsCloserThanTheTimeLimitMakeOneResponse_data();
    void burstsCloserThanTheTimeLimitMakeOneResponse();
    void burstsFurtherApartGiveTheFirstBurstOnly_data();
    void burstsFurtherApartGiveTheFirstBurstOnly();
    void answerEndsWhenWholeOrOnTheQuietLine_data();
    void answerEndsWhenWholeOrOnTheQuietLine();
    void quietRuleComesFromTheSetting();
    void missingPortGivesErrorAndALaterRequestTriesAgain_data();
    void missingPortGivesErrorAndALaterRequestTriesAgain();
    void removedDeviceGivesErrorAndANewDeviceIsOpened_data();
    void removedDeviceGivesErrorAndANewDeviceIsOpened();
    void silentDriverTimesOut();
    void requestHandedOverDuringAnExchangeIsCarriedOut();
    void destructionWhileSleepingEndsTheThread();
    void destructionDuringAnExchangeLetsItFinish();
    void driverBehavioursReachTheToolUnchanged_data();
    void driverBehavioursReachTheToolUnchanged();
    void programmedValuesAreReadBack();
    void resetClearsTheModuleHours();
    void framesWithBadCrcOrUnknownCodeGetNoAnswer_data();
    void framesWithBadCrcOrUnknownCodeGetNoAnswer();

private:
    // Performs one exchange and returns its one outcome.
    OutcomeRecorder::Outcome exchange(MasterThread &thread, OutcomeRecorder &recorder, const QString &path,
                                      const QByteArray &frame)
    {
        // Only outcomes after this index belong to the new exchange, so one recorder can serve
        // several exchanges in a row.
        const int before = recorder.count();
        // sendRequest returns at once; the outcome arrives later through the queued connections.
        thread.sendRequest(path, timeLimitMs, frame);
        if (!QTest::qWaitFor([&] { return recorder.count() > before; }, outcomeWaitMs))
            return {QStringLiteral("nothing"), QByteArray(), QString()};
        // Returns the first new outcome; any later ones are left for the caller to check through
        // count().
        return recorder.outcomes.at(before);
    }

    // Entered once in initTestCase and held for the whole run, so QSettings writes in the tests
    // stay out of the user's real settings.
    SettingsSandbox settings;

    // Prints the driver's reason when it gives no device path. The caller's QVERIFY on the empty
    // path would otherwise fail without saying why.
    QString startDriver(VirtualDriverProcess &driver, const QStringList &arguments = {})
    {
        const QString path = driver.start(arguments);
        if (path.isEmpty())
            qWarning("virtual driver: %s", qPrintable(driver.errorText()));
        return path;
    }
};

void MasterThreadTest::firstRequestStartsTheThreadAndTheSecondWakesIt()
{
    VirtualDriverProcess driver;
    const QString path = startDriver(driver);
    QVERIFY(!path.isEmpty());
    MasterThread thread;
    OutcomeRecorder recorder;
    recorder.watch(&thread);
    // The thread is created idle; the first sendRequest is what starts it.
    QVERIFY(!thread.isRunning());

    // This first request starts the thread and opens the port at path.
    thread.sendRequest(path, timeLimitMs, request(CommandWord::queryDriverSn));
    QTRY_COMPARE_WITH_TIMEOUT(recorder.count(), 1, outcomeWaitMs);
    QCOMPARE(recorder.outcomes.at(0).kind, QStringLiteral("response"));
    QCOMPARE(recorder.outcomes.at(0).bytes.toHex(), modelAnswer.toHex());
    // The thread stays running after its outcome is emitted, so the next request only has to wake
    // it.
    QVERIFY(thread.isRunning());   // asleep, waiting for the next request

    // Same path and same thread: this request wakes the sleeping worker instead of starting a new
    // one.
    thread.sendRequest(path, timeLimitMs, request(CommandWord::queryOutputCurrent));
    QTRY_COMPARE_WITH_TIMEOUT(recorder.count(), 2, outcomeWaitMs);
    QCOMPARE(recorder.outcomes.at(1).kind, QStringLiteral("response"));
    QCOMPARE(recorder.outcomes.at(1).bytes.toHex(), currentAnswer.toHex());

    // Waiting two time limits gives any stray or repeated outcome time to arrive before the count
    // is checked.
    QTest::qWait(2 * timeLimitMs);
    QCOMPARE(recorder.count(), 2);
    // The driver saw exactly the two requests, in order: code 01 then code 13, each with length 0
    // and its CRC.
    QCOMPARE(driver.receivedFrames(), (QStringList{"01002000", "1300800c"}));
    // The port was set up as the driver's line needs while the frames arrived.
    QCOMPARE(driver.dump().value(QStringLiteral("lineSettings")), QStringLiteral("1200 8N1 none"));
}

void MasterThreadTest::initTestCase()
{
    // Every test writes settings only inside this sandbox; a failure to enter it stops the whole
    // run here.
    QVERIFY(settings.enter());
}

// The two ways an answer can end, for the tests that must hold in both.
static void addQuietRuleColumn()
{
    // Rows added here make each test using this helper run twice, once per value passed to
    // setWaitForQuiet.
    QTest::addColumn<bool>("waitForQuiet");
    QTest::newRow("ends when whole") << false;
    QTest::newRow("ends on the quiet line") << true;
}

void MasterThreadTest::burstsCloserThanTheTimeLimitMakeOneResponse_data()
{
    addQuietRuleColumn();
}

void MasterThreadTest::burstsCloserThanTheTimeLimitMakeOneResponse()
{
    QFETCH(bool, waitForQuiet);
    VirtualDriverProcess driver;
    // The driver sends its answer in two bursts 300 ms apart, which is less than the 400 ms time
    // limit.
    const QString path = startDriver(driver, {"--split", "300"});
    QVERIFY(!path.isEmpty());
    MasterThread thread;
    // Set before the first request, so the rule applies from the first exchange on.
    thread.setWaitForQuiet(waitForQuiet);
    OutcomeRecorder recorder;
    recorder.watch(&thread);

    thread.sendRequest(path, timeLimitMs, request(CommandWord::queryDriverSn));
    QTRY_COMPARE_WITH_TIMEOUT(recorder.count(), 1, outcomeWaitMs);
    QCOMPARE(recorder.outcomes.at(0).kind, QStringLiteral("response"));
    // Both bursts are joined into the one 6-byte answer.
    QCOMPARE(recorder.outcomes.at(0).bytes.toHex(), modelAnswer.toHex());
    QTest::qWait(2 * timeLimitMs);
    // No second response may come from the later burst.
    QCOMPARE(recorder.count(), 1);
}

void MasterThreadTest::burstsFurtherApartGiveTheFirstBurstOnly_data()
{
    addQuietRuleColumn();
}

void MasterThreadTest::burstsFurtherApartGiveTheFirstBurstOnly()
{
    QFETCH(bool, waitForQuiet);
    VirtualDriverProcess driver;
    // With 500 ms between bursts, the second burst comes after the 400 ms limit has closed the
    // exchange.
    const QString path = startDriver(driver, {"--split", "500"});
    QVERIFY(!path.isEmpty());
    MasterThread thread;
    thread.setWaitForQuiet(waitForQuiet);
    OutcomeRecorder recorder;
    recorder.watch(&thread);

    thread.sendRequest(path, timeLimitMs, request(CommandWord::queryDriverSn));
    QTRY_COMPARE_WITH_TIMEOUT(recorder.count(), 1, outcomeWaitMs);
    QCOMPARE(recorder.outcomes.at(0).kind, QStringLiteral("response"));
    // Only the first burst is delivered: modelAnswer.size() / 2, which is 3 of the 6 bytes.
    QCOMPARE(recorder.outcomes.at(0).bytes.toHex(), modelAnswer.left(modelAnswer.size() / 2).toHex());

    // The late second burst arrives while the thread sleeps; it must not leak into the next answer.
    QTest::qWait(3 * timeLimitMs);
    QCOMPARE(recorder.count(), 1);
    // Later answers come in one burst, so the next response can only be longer than currentAnswer
    // if the stale burst leaked into it.
    QVERIFY(driver.send(QStringLiteral("split off")));
    thread.sendRequest(path, timeLimitMs, request(CommandWord::queryOutputCurrent));
    QTRY_COMPARE_WITH_TIMEOUT(recorder.count(), 2, outcomeWaitMs);
    QCOMPARE(recorder.outcomes.at(1).bytes.toHex(), currentAnswer.toHex());
}

void MasterThreadTest::answerEndsWhenWholeOrOnTheQuietLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("waitForQuiet");
    QTest::addColumn<QByteArray>("bytes");
    // Two extra bytes the driver appends after its answer in the tail rows.
    const QByteArray trailing = QByteArray::fromHex("aa55");
    QByteArray garbled = modelAnswer;
    // Only the first byte changes, 0x01 to 0x81. The CRC stays the one computed for the original
    // bytes, and the response is expected to carry these bytes as they are.
    garbled[0] = char(0x81);
    // The whole answer first, two more bytes 200 ms later, well inside the quiet period.
    const QStringList lateTail{"--tail", "aa55", "--split", "200", "6"};
    // Without the quiet rule, the exchange ends as soon as the whole answer is in, and the tail
    // 200 ms later is not part of it.
    QTest::newRow("whole answer, late bytes: ends at the whole answer") << lateTail << false << modelAnswer;
    // With the quiet rule, the exchange waits for the line to go quiet, so the tail that arrives
    // within the time limit is included.
    QTest::newRow("whole answer, late bytes: quiet line takes them") << lateTail << true << modelAnswer + trailing;
    // When the tail comes in the same burst as the answer, it is read with it even without the
    // quiet rule.
    QTest::newRow("bytes after the answer in one burst") << QStringList{"--tail", "aa55"} << false
                                                         << modelAnswer + trailing;
    QTest::newRow("unknown key") << QStringList{"--garble", "on"} << false << garbled;
    // Truncated, the answer is only its code and length bytes; it still arrives as a response, not
    // a timeout.
    QTest::newRow("short answer") << QStringList{"--truncate", "on"} << false << modelAnswer.left(2);
    // A paced line sends the bytes slowly; the result is still one whole answer.
    QTest::newRow("paced line, whole answer") << QStringList{"--pace", "on"} << false << modelAnswer;
}

void MasterThreadTest::answerEndsWhenWholeOrOnTheQuietLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, waitForQuiet);
    QFETCH(QByteArray, bytes);
    VirtualDriverProcess driver;
    const QString path = startDriver(driver, arguments);
    QVERIFY(!path.isEmpty());
    MasterThread thread;
    thread.setWaitForQuiet(waitForQuiet);
    OutcomeRecorder recorder;
    recorder.watch(&thread);

    // Each row runs a single query for the driver model and compares the raw bytes the thread
    // delivers.
    const OutcomeRecorder::Outcome outcome = exchange(thread, recorder, path, request(CommandWord::queryDriverSn));
    QCOMPARE(outcome.kind, QStringLiteral("response"));
    QCOMPARE(outcome.bytes.toHex(), bytes.toHex());
}

void MasterThreadTest::quietRuleComesFromTheSetting()
{
    // Written before the thread is constructed, and setWaitForQuiet is never called in this test.
    QSettings(ToolSettings::organisation(), ToolSettings::application()).setValue("link/waitForQuiet", true);
    VirtualDriverProcess driver;
    // The same late-tail arguments as the quiet-line rows above, so the tail shows whether the
    // quiet rule is on.
    const QString path = startDriver(driver, {"--tail", "aa55", "--split", "200", "6"});
    QVERIFY(!path.isEmpty());
    MasterThread thread;
    // Removed before the exchange. The expected tail therefore shows the thread took the setting
    // when it was constructed, not when the request ran.
    QSettings(ToolSettings::organisation(), ToolSettings::application()).remove("link/waitForQuiet");
    OutcomeRecorder recorder;
    recorder.watch(&thread);

    const OutcomeRecorder::Outcome outcome = exchange(thread, recorder, path, request(CommandWord::queryDriverSn));
    // Tail included, matching the "quiet line takes them" row.
    QCOMPARE(outcome.bytes.toHex(), (modelAnswer + QByteArray::fromHex("aa55")).toHex());
}

void MasterThreadTest::missingPortGivesErrorAndALaterRequestTriesAgain_data()
{
    QTest::addColumn<QString>("missingPort");
    QTest::newRow("plain name") << QStringLiteral("COM7");
    // A device path that does not exist on the system, beside a port name in the plain-name form.
    QTest::newRow("device path") << QStringLiteral("/dev/ledconfig-no-such-port");
}

void MasterThreadTest::missingPortGivesErrorAndALaterRequestTriesAgain()
{
    QFETCH(QString, missingPort);
    VirtualDriverProcess driver;
    const QString path = startDriver(driver);
    QVERIFY(!path.isEmpty());
    MasterThread thread;
    OutcomeRecorder recorder;
    recorder.watch(&thread);

    // The first request names a port that cannot be opened; the live driver's path is used only
    // afterwards.
    thread.sendRequest(missingPort, timeLimitMs, request(CommandWord::queryDriverSn));
    QTRY_COMPARE_WITH_TIMEOUT(recorder.count(), 1, outcomeWaitMs);
    QCOMPARE(recorder.outcomes.at(0).kind, QStringLiteral("error"));
    // The exact wording is checked, with the port name as it was passed in.
    QCOMPARE(recorder.outcomes.at(0).text, QStringLiteral("Can't open %1, error code 1").arg(missingPort));
    // An open failure ends the worker, unlike a successful exchange, which leaves it asleep.
    QTRY_VERIFY_WITH_TIMEOUT(thread.isFinished(), outcomeWaitMs);   // the thread ends after an open failure

    // A finished thread is started again by the next request, which then opens the good path.
    thread.sendRequest(path, timeLimitMs, request(CommandWord::queryDriverSn));
    QTRY_COMPARE_WITH_TIMEOUT(recorder.count(), 2, outcomeWaitMs);
    QCOMPARE(recorder.outcomes.at(1).kind, QStringLiteral("response"));
    QCOMPARE(recorder.outcomes.at(1).bytes.toHex(), modelAnswer.toHex());
}

void MasterThreadTest::removedDeviceGivesErrorAndANewDeviceIsOpened_data()
{
    QTest::addColumn<bool>("byQuitLine");
    // Two ways of removing the device: stopping the driver process, or sending it a quit line.
    QTest::newRow("end of its input") << false;
    QTest::newRow("quit line") << true;
}

void MasterThreadTest::removedDeviceGivesErrorAndANewDeviceIsOpened()
{
    QFETCH(bool, byQuitLine);
    VirtualDriverProcess first;
    const QString firstPath = startDriver(first);
    QVERIFY(!firstPath.isEmpty());
    MasterThread thread;
    OutcomeRecorder recorder;
    recorder.watch(&thread);

    thread.sendRequest(firstPath, timeLimitMs, request(CommandWord::queryDriverSn));
    QTRY_COMPARE_WITH_TIMEOUT(recorder.count(), 1, outcomeWaitMs);
    QCOMPARE(recorder.outcomes.at(0).kind, QStringLiteral("response"));

    // The tool is unplugged: its device is gone.
    if (byQuitLine)
        QVERIFY(first.send(QStringLiteral("quit")));
    else
        first.stop();
    // Waits until the device node is really gone, so the next open fails rather than racing the
    // teardown.
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(firstPath), outcomeWaitMs);
    // The old path is reused and now gives the open error.
    thread.sendRequest(firstPath, timeLimitMs, request(CommandWord::queryDriverSn));
    QTRY_COMPARE_WITH_TIMEOUT(recorder.count(), 2, outcomeWaitMs);
    QCOMPARE(recorder.outcomes.at(1).kind, QStringLiteral("error"));
    QCOMPARE(recorder.outcomes.at(1).text, QStringLiteral("Can't open %1, error code 1").arg(firstPath));

    VirtualDriverProcess second;
    // 4102 is 0x1006, so the answer's payload reads 10 06, as in the expected bytes below.
    const QString secondPath = startDriver(second, {"--model", "4102"});
    QVERIFY(!secondPath.isEmpty());
    // The same thread object opens the new device path; no new MasterThread is needed after the
    // failure.
    thread.sendRequest(secondPath, timeLimitMs, request(CommandWord::queryDriverSn));
    QTRY_COMPARE_WITH_TIMEOUT(recorder.count(), 3, outcomeWaitMs);
    QCOMPARE(recorder.outcomes.at(2).kind, QStringLiteral("response"));
    QCOMPARE(recorder.outcomes.at(2).bytes.toHex(), answer("01021006").toHex());
}

void MasterThreadTest::silentDriverTimesOut()
{
    VirtualDriverProcess driver;
    // The driver receives frames but never answers, so the exchange can only end by its time
    // limit.
    const QString path = startDriver(driver, {"--silent", "on"});
    QVERIFY(!path.isEmpty());
    MasterThread thread;
    OutcomeRecorder recorder;
    recorder.watch(&thread);

    thread.sendRequest(path, timeLimitMs, request(CommandWord::queryDriverSn));
    QTRY_COMPARE_WITH_TIMEOUT(recorder.count(), 1, outcomeWaitMs);
    const OutcomeRecorder::Outcome outcome = recorder.outcomes.at(0);
    QCOMPARE(outcome.kind, QStringLiteral("timeout"));
    // The text ends in a clock time of the form hh:mm:ss. The whole text is printed if the match
    // fails.
    QVERIFY2(QRegularExpression(QStringLiteral("^Wait read response timeout \\d\\d:\\d\\d:\\d\\d$"))
                 .match(outcome.text)
                 .hasMatch(),
             qPrintable(outcome.text));
    // Checks the second word on its own, in case the regex passes by chance on a near variant.
    QCOMPARE(outcome.text.split(QLatin1Char(' ')).value(1), QStringLiteral("read"));
    // Exactly one frame: a timeout does not resend the request.
    QCOMPARE(driver.receivedFrames(), QStringList{"01002000"});

    // The driver comes back: the same thread gets its answer.
    QVERIFY(driver.send(QStringLiteral("silent off")));
    thread.sendRequest(path, timeLimitMs, request(CommandWord::queryDriverSn));
    QTRY_COMPARE_WITH_TIMEOUT(recorder.count(), 2, outcomeWaitMs);
    QCOMPARE(recorder.outcomes.at(1).bytes.toHex(), modelAnswer.toHex());
}

void MasterThreadTest::requestHandedOverDuringAnExchangeIsCarriedOut()
{
    VirtualDriverProcess driver;
    // Two bursts 300 ms apart keep the first exchange going for well over half a second.
    const QString path = startDriver(driver, {"--split", "300"});
    QVERIFY(!path.isEmpty());
    MasterThread thread;
    OutcomeRecorder recorder;
    recorder.watch(&thread);

    thread.sendRequest(path, timeLimitMs, request(CommandWord::queryDriverSn));
    // The first frame has reached the driver, so the thread is now inside an exchange when the
    // second request is handed over.
    QVERIFY(driver.waitForFrames(1, outcomeWaitMs));
    // Nothing emitted yet confirms the first exchange is still waiting for its second burst.
    QCOMPARE(recorder.count(), 0);
    // Handed over mid-exchange; it must run after the first exchange, not replace it.
    thread.sendRequest(path, timeLimitMs, request(CommandWord::queryOutputCurrent));

    QTRY_COMPARE_WITH_TIMEOUT(recorder.count(), 2, outcomeWaitMs);
    QCOMPARE(recorder.outcomes.at(0).bytes.toHex(), modelAnswer.toHex());
    QCOMPARE(recorder.outcomes.at(1).bytes.toHex(), currentAnswer.toHex());
    // Both frames reached the driver, in the order they were requested.
    QCOMPARE(driver.receivedFrames(), (QStringList{"01002000", "1300800c"}));
    QTest::qWait(2 * timeLimitMs);
    QCOMPARE(recorder.count(), 2);
}

void MasterThreadTest::destructionWhileSleepingEndsTheThread()
{
    VirtualDriverProcess driver;
    const QString path = startDriver(driver);
    QVERIFY(!path.isEmpty());
    // Held in a unique_ptr so the test chooses the exact moment of destruction.
    auto thread = std::make_unique<MasterThread>();
    OutcomeRecorder recorder;
    recorder.watch(thread.get());

    thread->sendRequest(path, timeLimitMs, request(CommandWord::queryDriverSn));
    // One outcome means the exchange is over and the worker has gone back to sleep.
    QTRY_COMPARE_WITH_TIMEOUT(recorder.count(), 1, outcomeWaitMs);
    QVERIFY(thread->isRunning());
    thread.reset();   // returns once the sleeping worker has ended

    QTest::qWait(timeLimitMs);
    QCOMPARE(recorder.count(), 1);
    // Destruction sends nothing further to the driver.
    QCOMPARE(driver.receivedFrames().size(), 1);
}

void MasterThreadTest::destructionDuringAnExchangeLetsItFinish()
{
    VirtualDriverProcess driver;
    // A silent driver keeps the exchange open until its 400 ms limit.
    const QString path = startDriver(driver, {"--silent", "on"});
    QVERIFY(!path.isEmpty());
    auto thread = std::make_unique<MasterThread>();
    OutcomeRecorder recorder;
    recorder.watch(thread.get());

    thread->sendRequest(path, timeLimitMs, request(CommandWord::queryDriverSn));
    QVERIFY(driver.waitForFrames(1, outcomeWaitMs));   // now waiting for an answer that never comes
    // Destroyed while the worker still waits for an answer.
    thread.reset();

    // The exchange ran to its end: its one outcome was emitted before the thread finished.
    QTRY_COMPARE_WITH_TIMEOUT(recorder.count(), 1, outcomeWaitMs);
    // The exchange ended by its own time limit, not by being cut short.
    QCOMPARE(recorder.outcomes.at(0).kind, QStringLiteral("timeout"));
    QTest::qWait(timeLimitMs);
    QCOMPARE(recorder.count(), 1);
}

void MasterThreadTest::driverBehavioursReachTheToolUnchanged_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("commandWord");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("bytes");

    // Refused writes answer with payload 00 in place of the accepted 7e.
    QTest::newRow("refuse all") << QStringList{"--refuse", "all"} << int(CommandWord::setOutputCurrent)
                                << "response" << answer("030100");
    // Only code 0x02 is refused, so setOutputCurrent (code 03) is still accepted with 7e.
    QTest::newRow("refuse another code") << QStringList{"--refuse", "0x02"} << int(CommandWord::setOutputCurrent)
                                         << "response" << answer("03017e");
    QTest::newRow("refuse by name") << QStringList{"--refuse", "setDimMode"} << int(CommandWord::setDimMode)
                                    << "response" << answer("020100");
    // resetOperationTime is a write too and is refused like the others.
    QTest::newRow("refuse all, reset too") << QStringList{"--refuse", "all"} << int(CommandWord::resetOperationTime)
                                           << "response" << answer("0c0100");
    // Only writes are refused; the firmware version query is still answered.
    QTest::newRow("queries are answered when writes are refused")
        << QStringList{"--refuse", "all"} << int(CommandWord::queryFwVersion) << "response" << answer("1e0103");
    QByteArray garbled = modelAnswer;
    garbled[0] = char(0x81);
    QTest::newRow("garble") << QStringList{"--garble", "on"} << int(CommandWord::queryDriverSn) << "response"
                            << garbled;
    // A truncated answer is code and length only, here 1c 06, with no payload and no CRC.
    QTest::newRow("truncate") << QStringList{"--truncate", "on"} << int(CommandWord::queryOperationTime)
                              << "response" << QByteArray::fromHex("1c06");
    QTest::newRow("paced line, one response") << QStringList{"--pace", "on"} << int(CommandWord::queryOperationTime)
                                              << "response" << answer("1c06e80300b00400");
    // Pacing and a three-byte split together still give one response within the time limit.
    QTest::newRow("paced and split") << QStringList{"--pace", "on", "--split", "100", "3"}
                                     << int(CommandWord::queryDimFunction) << "response" << answer("14050a64550c00");
    QTest::newRow("model in hex") << QStringList{"--model", "0x1006"} << int(CommandWord::queryDriverSn)
                                  << "response" << answer("01021006");
    // Accepts the "--model=0" form as well, and reports model 0 as a zero payload.
    QTest::newRow("model 0, no driver model") << QStringList{"--model=0"} << int(CommandWord::queryDriverSn)
                                              << "response" << answer("01020000");
    QTest::newRow("set fwVersion") << QStringList{"--set", "fwVersion", "7"} << int(CommandWord::queryFwVersion)
                                   << "response" << answer("1e0107");
    // 1193046 is 0x123456 and goes out low byte first as 56 34 12, followed by 0x10 as 10 00 00:
    // two three-byte counts.
    QTest::newRow("set hours") << QStringList{"--set", "operationHours", "1193046", "--set", "driverHours", "0x10"}
                               << int(CommandWord::queryOperationTime) << "response" << answer("1c06563412100000");
    // 1050 is 0x041a, sent low byte first as 1a 04.
    QTest::newRow("set output current") << QStringList{"--set", "outputCurrent", "1050"}
                                        << int(CommandWord::queryOutputCurrent) << "response" << answer("13021a04");
    // A silent driver gives a timeout, whose bytes are empty.
    QTest::newRow("silent") << QStringList{"--silent", "on"} << int(CommandWord::setOutputCurrent) << "timeout"
                            << QByteArray();
}

void MasterThreadTest::driverBehavioursReachTheToolUnchanged()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, commandWord);
    QFETCH(QString, kind);
    QFETCH(QByteArray, bytes);
    VirtualDriverProcess driver;
    const QString path = startDriver(driver, arguments);
    QVERIFY(!path.isEmpty());
    MasterThread thread;
    OutcomeRecorder recorder;
    recorder.watch(&thread);

    // Inside this function, this local hides the SettingsSandbox member of the same name.
    DriverSettings settings;
    // A nonzero current so set frames carry a real value; query frames ignore it.
    settings.outputCurrent = 1400;
    // Each row sends one frame built from its command word, so write and query rows share one
    // path.
    const OutcomeRecorder::Outcome outcome = exchange(thread, recorder, path, DriverFrames::build(commandWord, settings));
    QCOMPARE(outcome.kind, kind);
    QCOMPARE(outcome.bytes.toHex(), bytes.toHex());
}

void MasterThreadTest::programmedValuesAreReadBack()
{
    VirtualDriverProcess driver;
    const QString path = startDriver(driver);
    QVERIFY(!path.isEmpty());
    MasterThread thread;
    OutcomeRecorder recorder;
    recorder.watch(&thread);

    DriverSettings settings;
    settings.outputCurrent = 1400;
    settings.dimMode = 2;
    settings.scheduleHours = {1.0, 2.5, 4.0, 1.5, 3.0};
    settings.scheduleLevels = {90, 80, 70, 60, 50};
    settings.mtpEnabled = true;
    settings.eolEnabled = true;
    settings.deratingStart = 10.0;
    settings.cloTimer = {0, 5, 10, 20, 30, 40, 50, 60};
    // Each write is checked for the accepted answer before the next is sent, so a refused write
    // stops the test at that step.
    const int writes[] = {CommandWord::setOutputCurrent, CommandWord::setDimMode, CommandWord::setScheduleDimTimmer,
                          CommandWord::setScheduleDimLevel, CommandWord::setFunctionEnable,
                          CommandWord::setModuleThermalDerating, CommandWord::setConstantLumenTimmer};
    for (const int word : writes) {
        const OutcomeRecorder::Outcome outcome = exchange(thread, recorder, path, DriverFrames::build(word, settings));
        QCOMPARE(outcome.bytes.toHex(), acceptedAnswer(word).toHex());
    }
    // 1400 is 0x0578 and comes back low byte first as 78 05.
    QCOMPARE(exchange(thread, recorder, path, request(CommandWord::queryOutputCurrent)).bytes.toHex(),
             answer("13027805").toHex());
    QCOMPARE(exchange(thread, recorder, path, request(CommandWord::queryDimmingMode)).bytes.toHex(),
             answer("120102").toHex());
    // The schedule hours come back as minutes in one byte each. For example 1.0 gives 60 (0x3c),
    // 2.5 gives 150 (0x96) and 4.0 gives 240 (0xf0).
    QCOMPARE(exchange(thread, recorder, path, request(CommandWord::queryScheduleDimTimmer)).bytes.toHex(),
             answer("1a053c96f05ab4").toHex());
    // The levels come back as one byte each: 90 is 0x5a, down to 50 as 0x32.
    QCOMPARE(exchange(thread, recorder, path, request(CommandWord::queryScheduleDimLevel)).bytes.toHex(),
             answer("1b055a50463c32").toHex());
    QCOMPARE(exchange(thread, recorder, path, request(CommandWord::queryFunctionEnable)).bytes.toHex(),
             answer("170401000100").toHex());

    const QMap<QString, QString> values = driver.dump();
    QCOMPARE(values.value("outputCurrent"), QStringLiteral("1400"));
    QCOMPARE(values.value("dimMode"), QStringLiteral("2"));
    // The driver's own record of the schedule, printed as plain numbers.
    QCOMPARE(values.value("scheduleHours"), QStringLiteral("1,2.5,4,1.5,3"));
    // Derating is stored as counts, so the 10.0 written comes back as 512 counts.
    QCOMPARE(values.value("deratingStartCounts"), QStringLiteral("512"));
    // 512 counts convert back to 9.9885, not exactly the 10.0 written.
    QCOMPARE(values.value("deratingStart"), QStringLiteral("9.9885"));
    QCOMPARE(values.value("cloTimer"), QStringLiteral("0,5,10,20,30,40,50,60"));
    // Expected at 100 for all eight steps; this test writes only cloTimer.
    QCOMPARE(values.value("cloLevel"), QStringLiteral("100,100,100,100,100,100,100,100"));
    // No write in the list changes the model code, which stays the one in modelAnswer.
    QCOMPARE(values.value("modelCode"), QStringLiteral("4101"));
}

void MasterThreadTest::resetClearsTheModuleHours()
{
    VirtualDriverProcess driver;
    // 1000 is 0x3e8 and 10000 is 0x2710; the query below shows them as e8 03 00 and 10 27 00.
    const QString path = startDriver(driver, {"--set", "operationHours", "1000", "--set", "driverHours", "10000"});
    QVERIFY(!path.isEmpty());
    MasterThread thread;
    OutcomeRecorder recorder;
    recorder.watch(&thread);

    QCOMPARE(exchange(thread, recorder, path, request(CommandWord::queryOperationTime)).bytes.toHex(),
             answer("1c06e80300102700").toHex());
    // The reset is a write and gets the accepted payload 7e.
    QCOMPARE(exchange(thread, recorder, path, request(CommandWord::resetOperationTime)).bytes.toHex(),
             answer("0c017e").toHex());
    // Only the first count is cleared to 00 00 00; the second stays 10 27 00.
    QCOMPARE(exchange(thread, recorder, path, request(CommandWord::queryOperationTime)).bytes.toHex(),
             answer("1c06000000102700").toHex());
    QCOMPARE(driver.dump().value("operationHours"), QStringLiteral("0"));
}

void MasterThreadTest::framesWithBadCrcOrUnknownCodeGetNoAnswer_data()
{
    QTest::addColumn<QByteArray>("frame");
    QByteArray badCrc = request(CommandWord::queryDriverSn);
    // A query frame is four bytes, so index 3 is the last CRC byte; flipping its lowest bit makes
    // the CRC wrong.
    badCrc[3] = char(badCrc.at(3) ^ 0x01);
    QTest::newRow("bad crc") << badCrc;
    QTest::newRow("unknown code") << DriverFrames::build(0x0005, DriverSettings());
    QTest::newRow("known code, wrong length") << DriverFrames::build(0x0003, DriverSettings());
}

void MasterThreadTest::framesWithBadCrcOrUnknownCodeGetNoAnswer()
{
    QFETCH(QByteArray, frame);
    VirtualDriverProcess driver;
    const QString path = startDriver(driver);
    QVERIFY(!path.isEmpty());
    MasterThread thread;
    OutcomeRecorder recorder;
    recorder.watch(&thread);

    // With no answer, the exchange can only end as a timeout.
    QCOMPARE(exchange(thread, recorder, path, frame).kind, QStringLiteral("timeout"));
    // The driver did receive the exact bytes sent, so the silence is its choice, not a lost frame.
    QCOMPARE(driver.receivedFrames(), QStringList{QString::fromLatin1(frame.toHex())});
    // Checked from the driver's side as well: it sent nothing at all.
    QVERIFY(driver.sentAnswers().isEmpty());
    // The next good request is answered as usual.
    QCOMPARE(exchange(thread, recorder, path, request(CommandWord::queryDriverSn)).bytes.toHex(), modelAnswer.toHex());
}

// A QCoreApplication main, with no GUI; its event loop delivers the thread's queued signals during
// the waits.
QTEST_GUILESS_MAIN(MasterThreadTest)
#include "tst_MasterThread.moc"

// Claims on unit serials: the verdicts and texts of claim and settlement sequences on a real
// file, the claims made from the runs a file held before claims existed, two stations claiming
// the same serials at the same moment (on one file, and on the line's server when the test
// command started one), failing closed while the server is away and the units passed twice
// that come to light when it is back, and the claims of a station that ended.
#include "records/ProductionRecord.h"
#include "records/RecordSchema.h"
#include "records/RunRecord.h"
#include "records/UnitClaims.h"
#include "support/RecordDatabase.h"
#include "support/SampleRuns.h"
#include "support/TestServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <future>
#include <memory>
#include <thread>

using Verdict = ClaimAnswer::Verdict;

namespace {
// Long enough for a loaded machine: no test waits this long unless something is wrong.
const int waitMs = 120000;

// A station on a local file only; lockWaitMs is set to waitMs so that two objects on one file wait
// for each other's locks instead of failing.
RecordSettings fileSettings(const QString &file, const QString &station)
{
    RecordSettings settings;
    settings.file = file;
    settings.station = station;
    settings.operatorName = QStringLiteral("Ann");
    settings.lockWaitMs = waitMs;
    return settings;
}

// Settings of the line's server from TestServer, plus the local file and station; empty file and
// station are used where the test only reads or clears the server's tables.
RecordSettings serverSettings(const QString &file, const QString &station)
{
    RecordSettings settings = TestServer::settings(file);
    settings.station = station;
    settings.lockWaitMs = waitMs;
    return settings;
}

// Head defaults to HEAD-1, the head of station 0 in the sequences.
UnitClaim unitClaim(const QString &serial, const QString &workOrder, int quantity, bool rework,
                    const QString &head = QStringLiteral("HEAD-1"))
{
    UnitClaim claim;
    claim.serial = serial;
    claim.workOrder = workOrder;
    claim.quantity = quantity;
    claim.rework = rework;
    claim.head = head;
    return claim;
}

// A time the record stored, as the texts show it.
QString shown(const QString &stored)
{
    // Parses the stored text and renders it as local time, as the answer texts show it.
    return RunRecord::localTimeText(RunRecord::timeFromText(stored));
}

QString timeOf(RecordDatabase &database, const QString &serial)
{
    // Reads the time of the serial's row in unit_claims; an empty string comes back when there is
    // no row.
    const QString statement = QStringLiteral("SELECT time FROM unit_claims WHERE unit_serial = '%1'").arg(serial);
    return database.value(statement).toString();
}

// One step of a sequence at one of two stations on one file: a claim with its expected answer
// ("%T" in the text stands for the time of the unit's row), a settlement, or the end of a series.
struct Step
{
    // Claim and Rework ask for a unit and check the answer; Pass and Fail settle a claim;
    // ReleaseAll ends the station's series.
    enum class Action { Claim, Rework, Pass, Fail, ReleaseAll };
    // Index, 0 or 1, into stationNames and headNames.
    int station = 0;
    Action action = Action::Claim;
    QString serial;
    QString workOrder;
    int quantity = 0;
    Verdict verdict = Verdict::Claimed;
    QString text;
    int made = -1;   // -1: not checked
};
using Steps = QVector<Step>;

// Defaults to order WO-1 of 5 units; an empty text means the answer's text must be empty.
Step claimAt(int station, const QString &serial, Verdict verdict, const QString &text = QString(), int made = -1,
             const QString &workOrder = QStringLiteral("WO-1"), int quantity = 5)
{
    return Step{station, Step::Action::Claim, serial, workOrder, quantity, verdict, text, made};
}

// Same as claimAt, but a rework, under order RW-1 by default.
Step reworkAt(int station, const QString &serial, Verdict verdict, const QString &text = QString(), int made = -1,
              const QString &workOrder = QStringLiteral("RW-1"), int quantity = 5)
{
    return Step{station, Step::Action::Rework, serial, workOrder, quantity, verdict, text, made};
}

// A settlement checks no answer; only station, action and serial are set.
Step settleAt(int station, const QString &serial, bool passed)
{
    Step step;
    step.station = station;
    step.action = passed ? Step::Action::Pass : Step::Action::Fail;
    step.serial = serial;
    return step;
}

Step endOfSeries(int station)
{
    Step step;
    step.station = station;
    step.action = Step::Action::ReleaseAll;
    return step;
}

// The two stations of a sequence: Bench 1 with HEAD-1, Bench 2 with HEAD-2.
const QStringList stationNames{QStringLiteral("Bench 1"), QStringLiteral("Bench 2")};
// Index 0 gives Bench 1 with HEAD-1, index 1 gives Bench 2 with HEAD-2, as the texts of the
// sequences expect.
const QStringList headNames{QStringLiteral("HEAD-1"), QStringLiteral("HEAD-2")};

// Waits until the claims have done everything asked of them so far (they work in order).
void settled(UnitClaims &claims)
{
    // Its result and error are ignored: since requests are handled in order, the return of this
    // count means every earlier settle or release is done.
    QString error;
    claims.unitsMade(QStringLiteral("none"), false, waitMs, &error);
}

// A port on this host where nothing listens.
quint16 closedPort()
{
    // Listening on localhost lets the system choose a free port; after close nothing listens
    // there, so a connection is refused. The caller checks for 0, which means listen failed.
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost))
        return 0;
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

// The pid a process had that has ended.
qint64 endedPid()
{
    // Runs "true" to its end, so the pid it had belongs to no running process; -1 when it cannot
    // start.
    QProcess process;
    process.start(QStringLiteral("true"), QStringList());
    if (!process.waitForStarted(waitMs))
        return -1;
    const qint64 pid = process.processId();
    process.waitForFinished(waitMs);
    return pid;
}

// The claims of one station in a race: what it asks for its unit-th claim.
using ClaimOf = std::function<UnitClaim(int unit)>;

// Both stations make their claims, each from a thread of its own, starting together; gives
// the answers of each.
QVector<QVector<ClaimAnswer>> claimTogether(UnitClaims &first, UnitClaims &second, const ClaimOf &firstClaim,
                                            const ClaimOf &secondClaim, int claims)
{
    // A start gate: both threads block in wait until set_value, so their claims overlap instead of
    // one station finishing first.
    std::promise<void> go;
    const std::shared_future<void> started = go.get_future().share();
    // Each thread gets its own copy of the shared future and makes claims 0 to claims-1 in order
    // on its station.
    auto claimAll = [started, claims](UnitClaims *station, const ClaimOf &claimOf) {
        started.wait();
        QVector<ClaimAnswer> answers;
        for (int unit = 0; unit < claims; ++unit)
            answers << station->claim(claimOf(unit), waitMs);
        return answers;
    };
    // std::launch::async puts each station on a thread of its own; get blocks until that thread
    // has made all its claims.
    auto firstAnswers = std::async(std::launch::async, claimAll, &first, firstClaim);
    auto secondAnswers = std::async(std::launch::async, claimAll, &second, secondClaim);
    go.set_value();
    // Index 0 holds the answers of first, index 1 those of second, each in claim order.
    return {firstAnswers.get(), secondAnswers.get()};
}

QString raceSerial(int round, int unit)
{
    // Round 3, unit 12 gives "R3-12", so every round claims serials not claimed before.
    return QStringLiteral("R%1-%2").arg(round).arg(unit);
}
}

// Lets Steps be a column of the QTest data tables.
Q_DECLARE_METATYPE(Steps)

class UnitClaimsTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir folder;
    int fileNumber = 0;

    // Every call gives a fresh file: station-1.sqlite, station-2.sqlite and so on, so no test sees
    // another's claims.
    QString newFile() { return folder.filePath(QStringLiteral("station-%1.sqlite").arg(++fileNumber)); }

    // Clears the server's record tables so each server test starts empty; false when the server
    // cannot be opened or the tables cannot be dropped.
    static bool serverReady()
    {
        RecordDatabase server(serverSettings(QString(), QString()));
        return server.isOpen() && server.dropRecordTables();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(folder.isValid());
    }

    void claimAndSettleSequences_data()
    {
        QTest::addColumn<Steps>("steps");
        // "%T" is replaced by the time of U1's row when the step is checked.
        const QString passedBefore = QStringLiteral(
            "unit U1 passed before, on %T at Bench 1 (work order WO-1); choose rework to program it again");
        // A first claim of the order reports 0 units made.
        QTest::newRow("new unit") << Steps{claimAt(0, "U1", Verdict::Claimed, QString(), 0)};
        // Once Bench 1 passed U1, Bench 2's claim is refused, and the order then counts 1 made.
        QTest::newRow("passed before") << Steps{claimAt(0, "U1", Verdict::Claimed), settleAt(0, "U1", true),
                                                claimAt(1, "U1", Verdict::PassedBefore, passedBefore, 1)};
        QTest::newRow("in hand at another station")
            << Steps{claimAt(0, "U1", Verdict::Claimed),
                     claimAt(1, "U1", Verdict::InHand, "unit U1 is being programmed at Bench 1 (HEAD-1) since %T")};
        // A station's own claim gets no exemption: claiming U1 twice at Bench 2 is refused as in
        // hand.
        QTest::newRow("in hand at this station")
            << Steps{claimAt(1, "U1", Verdict::Claimed),
                     claimAt(1, "U1", Verdict::InHand, "unit U1 is being programmed at Bench 2 (HEAD-2) since %T")};
        QTest::newRow("rework of a unit never programmed")
            << Steps{reworkAt(0, "U9", Verdict::NeverProgrammed,
                              "unit U9 was never programmed: there is nothing to rework")};
        QTest::newRow("rework of a unit in hand")
            << Steps{claimAt(0, "U1", Verdict::Claimed),
                     reworkAt(1, "U1", Verdict::InHand, "unit U1 is being programmed at Bench 1 (HEAD-1) since %T")};
        // U1 passed at Bench 1; Bench 2's rework takes it (0 made under RW-1) and Bench 1 sees it
        // in hand; the failed rework puts U1 back as passed with Bench 1's time and order, so a
        // plain claim is refused with WO-1 at 1 made, and a rework is taken again.
        QTest::newRow("rework that fails: passed as before")
            << Steps{claimAt(0, "U1", Verdict::Claimed), settleAt(0, "U1", true),
                     reworkAt(1, "U1", Verdict::Claimed, QString(), 0),
                     claimAt(0, "U1", Verdict::InHand, "unit U1 is being programmed at Bench 2 (HEAD-2) since %T"),
                     settleAt(1, "U1", false), claimAt(0, "U1", Verdict::PassedBefore, passedBefore, 1),
                     reworkAt(0, "U1", Verdict::Claimed)};
        // After the passed rework, the next rework under RW-1 reports 1 made, and a new claim
        // under WO-1 still reports the 1 made there.
        QTest::newRow("rework that passes is a unit of the rework order")
            << Steps{claimAt(0, "U1", Verdict::Claimed), settleAt(0, "U1", true), reworkAt(1, "U1", Verdict::Claimed),
                     settleAt(1, "U1", true), reworkAt(0, "U1", Verdict::Claimed, QString(), 1),
                     claimAt(0, "U2", Verdict::Claimed, QString(), 1)};
        // Order of 3: with U1 passed and U2, U3 in hand, U4 is refused since 1 + 2 = 3; after U3
        // fails, 1 made and 1 in hand leave room, so U4 is taken.
        QTest::newRow("order complete counting units in hand")
            << Steps{claimAt(0, "U1", Verdict::Claimed, QString(), 0, "WO-1", 3), settleAt(0, "U1", true),
                     claimAt(1, "U2", Verdict::Claimed, QString(), 1, "WO-1", 3),
                     claimAt(0, "U3", Verdict::Claimed, QString(), 1, "WO-1", 3),
                     claimAt(1, "U4", Verdict::OrderComplete, "work order WO-1 has all its units: 1 made and 2 being programmed, of 3", 1,
                             "WO-1", 3),
                     settleAt(0, "U3", false), claimAt(1, "U4", Verdict::Claimed, QString(), 1, "WO-1", 3)};
        // RW-1 has 1 unit; U1's rework in hand fills it, so U2's rework is refused with 0 made and
        // 1 being programmed.
        QTest::newRow("rework order complete")
            << Steps{claimAt(0, "U1", Verdict::Claimed), settleAt(0, "U1", true), claimAt(0, "U2", Verdict::Claimed),
                     settleAt(0, "U2", true), reworkAt(1, "U1", Verdict::Claimed, QString(), 0, "RW-1", 1),
                     reworkAt(1, "U2", Verdict::OrderComplete, "work order RW-1 has all its units: 0 made and 1 being programmed, of 1", 0,
                              "RW-1", 1)};
        QTest::newRow("failed run releases the unit")
            << Steps{claimAt(0, "U1", Verdict::Claimed), settleAt(0, "U1", false), claimAt(1, "U1", Verdict::Claimed)};
        // Bench 2's failure of U1 changes nothing, as Bench 1 holds it.
        QTest::newRow("a station settles only its own claims")
            << Steps{claimAt(0, "U1", Verdict::Claimed), settleAt(1, "U1", false),
                     claimAt(1, "U1", Verdict::InHand, "unit U1 is being programmed at Bench 1 (HEAD-1) since %T")};
        // Releasing Bench 1's series frees U1 and U3, which it held, while U2, already passed,
        // stays passed.
        QTest::newRow("end of the series releases what is held")
            << Steps{claimAt(0, "U1", Verdict::Claimed), claimAt(0, "U2", Verdict::Claimed), settleAt(0, "U2", true),
                     claimAt(0, "U3", Verdict::Claimed), endOfSeries(0), claimAt(1, "U1", Verdict::Claimed),
                     claimAt(1, "U3", Verdict::Claimed), claimAt(1, "U2", Verdict::PassedBefore,
                                                                  QString(passedBefore).replace("U1", "U2"))};
    }

    void claimAndSettleSequences()
    {
        QFETCH(Steps, steps);
        const QString path = newFile();
        // Two objects on one path, differing in station name, as two stations sharing a file.
        UnitClaims first(fileSettings(path, stationNames.at(0)));
        UnitClaims second(fileSettings(path, stationNames.at(1)));
        UnitClaims *stations[] = {&first, &second};
        for (int index = 0; index < steps.size(); ++index) {
            const Step &step = steps.at(index);
            UnitClaims &claims = *stations[step.station];
            switch (step.action) {
            case Step::Action::Pass:
            case Step::Action::Fail:
                // Settlements are only queued; settled waits until they are applied before the
                // next step.
                claims.settle(step.serial, step.action == Step::Action::Pass);
                settled(claims);
                continue;
            case Step::Action::ReleaseAll:
                claims.releaseAll();
                settled(claims);
                continue;
            case Step::Action::Claim:
            case Step::Action::Rework:
                break;
            }
            // The head follows the step's station, as the in-hand texts name it.
            const ClaimAnswer answer = claims.claim(unitClaim(step.serial, step.workOrder, step.quantity,
                                                              step.action == Step::Action::Rework,
                                                              headNames.at(step.station)),
                                                    waitMs);
            const QString where = QStringLiteral("step %1: %2").arg(index + 1).arg(answer.text);
            QVERIFY2(answer.verdict == step.verdict, qPrintable(where));
            // Opened on the file itself to read the unit row's time for "%T".
            RecordDatabase file(path);
            // With an empty expected text, replace leaves it empty, so the answer's text must be
            // empty too.
            QCOMPARE(answer.text, QString(step.text).replace("%T", shown(timeOf(file, step.serial))));
            // A local file is always reached, so no answer may be marked offline.
            QVERIFY(!answer.offline);
            if (step.made >= 0)
                QCOMPARE(answer.unitsMade, step.made);
        }
    }

    // The answer comes as a signal with the number the request returned.
    void requestsAnswerWithTheirTickets()
    {
        // The asynchronous interface: each request returns a number, and its answer comes later as
        // a signal carrying that number.
        UnitClaims claims(fileSettings(newFile(), QStringLiteral("Bench 1")));
        QSignalSpy answered(&claims, &UnitClaims::claimAnswered);
        QSignalSpy counted(&claims, &UnitClaims::unitsMadeRead);
        // The queue works in order: the second claim comes after the settle of U1, so it is
        // answered PassedBefore.
        const quint64 first = claims.requestClaim(unitClaim("U1", "WO-1", 5, false));
        claims.settle(QStringLiteral("U1"), true);
        const quint64 second = claims.requestClaim(unitClaim("U1", "WO-1", 5, false));
        const quint64 count = claims.requestUnitsMade(QStringLiteral("WO-1"), false);
        // The count is the last request, so once its signal came, both claim answers must have
        // come too.
        QTRY_COMPARE_WITH_TIMEOUT(counted.count(), 1, waitMs);
        QCOMPARE(answered.count(), 2);
        QCOMPARE(answered.at(0).at(0).toULongLong(), first);
        QCOMPARE(answered.at(0).at(1).value<ClaimAnswer>().verdict, Verdict::Claimed);
        QCOMPARE(answered.at(1).at(0).toULongLong(), second);
        QCOMPARE(answered.at(1).at(1).value<ClaimAnswer>().verdict, Verdict::PassedBefore);
        QCOMPARE(counted.at(0).at(0).toULongLong(), count);
        QCOMPARE(counted.at(0).at(1).toInt(), 1);
        QCOMPARE(counted.at(0).at(2).toString(), QString());
    }

    // A file of runs stored before claims existed: the units that passed are claimed as passed
    // (where and when they last passed), and each order's units are counted.
    void claimsAreMadeFromTheRunsOfAnOlderFile()
    {
        const QString path = newFile();
        RunRecord first = SampleRuns::make("a", SampleRuns::at(1, 8), 4101, "ok");
        first.unitSerial = QStringLiteral("U1");
        first.workOrder = QStringLiteral("WO-7");
        RunRecord second = SampleRuns::make("b", SampleRuns::at(1, 9), 4101, "ok", QStringLiteral("Bench 2"));
        second.unitSerial = QStringLiteral("U2");
        second.workOrder = QStringLiteral("WO-7");
        RunRecord failed = SampleRuns::make("c", SampleRuns::at(1, 10), 4101, "verify-failed");
        failed.unitSerial = QStringLiteral("U3");
        failed.workOrder = QStringLiteral("WO-7");
        // A "read" action, not a programming, so U4 is not taken as passed.
        RunRecord read = SampleRuns::make("d", SampleRuns::at(1, 11), 4101, "ok", QStringLiteral("Bench 1"),
                                          QStringLiteral("read"));
        read.unitSerial = QStringLiteral("U4");
        // U1 passed again later, in a rework at Bench 3 under RW-8; the refusal of U1 names this
        // latest pass.
        RunRecord reworked = SampleRuns::make("e", SampleRuns::at(2, 8), 4101, "ok", QStringLiteral("Bench 3"));
        reworked.unitSerial = QStringLiteral("U1");
        reworked.workOrder = QStringLiteral("RW-8");
        reworked.rework = true;
        // A passed run with no serial, under WO-7.
        RunRecord noSerial = SampleRuns::make("f", SampleRuns::at(2, 9), 4101, "ok");
        noSerial.workOrder = QStringLiteral("WO-7");
        {
            // A file as a tool before claims made it: its tables at version 7, its runs in them.
            RecordDatabase file(path);
            int found = 0;
            QSqlError error;
            QVERIFY(file.isOpen());
            // Builds the tables as they were at version 7; found and error are filled by prepare.
            QVERIFY(RecordSchema::prepare(file.db(), &found, &error, 7) == RecordSchema::Outcome::Ready);
            for (const RunRecord &run : {first, second, failed, read, reworked, noSerial})
                QVERIFY2(file.insertAsItsVersion(run), qPrintable(file.errorText()));
            // Still version 7 after the inserts; the file is brought up to date only when
            // UnitClaims opens it.
            QCOMPARE(file.version(), 7);
        }
        UnitClaims claims(fileSettings(path, QStringLiteral("Bench 1")));
        // Refused with the time, station and order of the rework run, the latest pass of U1.
        const ClaimAnswer again = claims.claim(unitClaim("U1", "WO-9", 5, false), waitMs);
        QCOMPARE(again.verdict, Verdict::PassedBefore);
        QCOMPARE(again.text, QStringLiteral("unit U1 passed before, on %1 at Bench 3 (work order RW-8); choose rework "
                                            "to program it again")
                                 .arg(RunRecord::localTimeText(reworked.time)));
        const ClaimAnswer other = claims.claim(unitClaim("U2", "WO-9", 5, false), waitMs);
        QCOMPARE(other.verdict, Verdict::PassedBefore);
        QCOMPARE(other.text, QStringLiteral("unit U2 passed before, on %1 at Bench 2 (work order WO-7); choose rework "
                                            "to program it again")
                                 .arg(RunRecord::localTimeText(second.time)));
        // U3 only failed and U4 was only read, so both are taken.
        QCOMPARE(claims.claim(unitClaim("U3", "WO-9", 5, false), waitMs).verdict, Verdict::Claimed);
        QCOMPARE(claims.claim(unitClaim("U4", "WO-9", 5, false), waitMs).verdict, Verdict::Claimed);
        QString error;
        // WO-7 counts 2 made; as a rework order RW-8 counts 1, and WO-7 counts 0 as a rework
        // order.
        QCOMPARE(claims.unitsMade(QStringLiteral("WO-7"), false, waitMs, &error), 2);
        QCOMPARE(error, QString());
        QCOMPARE(claims.unitsMade(QStringLiteral("RW-8"), true, waitMs, &error), 1);
        QCOMPARE(claims.unitsMade(QStringLiteral("WO-7"), true, waitMs, &error), 0);
        // An order of two units made is complete for a third.
        const ClaimAnswer complete = claims.claim(unitClaim("U5", "WO-7", 2, false), waitMs);
        QCOMPARE(complete.verdict, Verdict::OrderComplete);
        QCOMPARE(complete.text, QStringLiteral("work order WO-7 is complete: 2 of 2 units made"));
        RecordDatabase file(path);
        // Opening UnitClaims upgraded the file to the current version.
        QCOMPARE(file.version(), RecordSchema::currentVersion);
        QCOMPARE(file.count("unit_claims"), 4);   // U1, U2 passed; U3, U4 claimed now
    }

    void twoStationsRaceOnOneFile()
    {
        const QString path = newFile();
        UnitClaims first(fileSettings(path, QStringLiteral("Bench 1")));
        UnitClaims second(fileSettings(path, QStringLiteral("Bench 2")));
        checkRace(first, second);
        checkOrderRace(first, second);
    }

    void twoStationsRaceOnTheServer()
    {
        // Skipped when the environment names no test server.
        if (!TestServer::isSet())
            QSKIP("needs the PostgreSQL server that scripts/test.sh starts (LEDCONFIG_TEST_PG_* unset)");
        QVERIFY(serverReady());
        UnitClaims first(serverSettings(newFile(), QStringLiteral("Bench 1")));
        UnitClaims second(serverSettings(newFile(), QStringLiteral("Bench 2")));
        checkRace(first, second);
        checkOrderRace(first, second);
        RecordDatabase server(serverSettings(QString(), QString()));
        // Each race serial is claimed once: 10 rounds of 30 shared serials give 300 rows, and the
        // order race gives 30 claimed per round, 300 more, so 2 × 10 × 30 = 600.
        QCOMPARE(server.count("unit_claims"), 2 * rounds * serials);
    }

    void aServerAwayFailsClosedUnlessOfflineIsAllowed_data()
    {
        QTest::addColumn<bool>("offlineAllowed");
        QTest::newRow("closed") << false;
        QTest::newRow("offline allowed") << true;
    }

    void aServerAwayFailsClosedUnlessOfflineIsAllowed()
    {
        QFETCH(bool, offlineAllowed);
        // A port where nothing listens, so connecting is refused at once instead of waiting for a
        // timeout.
        const quint16 port = closedPort();
        QVERIFY(port != 0);
        RecordSettings settings = fileSettings(newFile(), QStringLiteral("Bench 1"));
        settings.serverHost = QStringLiteral("127.0.0.1");
        settings.serverPort = port;
        UnitClaims claims(settings);
        // With offline allowed the claim is taken on the local file and marked offline; without it
        // the unit is refused.
        claims.setOfflineAllowed(offlineAllowed);
        const ClaimAnswer answer = claims.claim(unitClaim("U1", "WO-1", 5, false), waitMs);
        QString error;
        const int made = claims.unitsMade(QStringLiteral("WO-1"), false, waitMs, &error);
        if (offlineAllowed) {
            QCOMPARE(answer.verdict, Verdict::Claimed);
            QVERIFY(answer.offline);
            QCOMPARE(error, QString());
            RecordDatabase file(settings.file);
            QCOMPARE(file.value("SELECT offline FROM unit_claims WHERE unit_serial = 'U1'").toInt(), 1);
            return;
        }
        QCOMPARE(answer.verdict, Verdict::Unreachable);
        // The text between start and end is the connection error, which varies, so it is only
        // required to be non-empty.
        const QString start = QStringLiteral("the line's server 127.0.0.1:%1/ledconfig cannot be reached (").arg(port);
        const QString end = QStringLiteral("): units are not checked against the line, so none is let through");
        QVERIFY2(answer.text.startsWith(start) && answer.text.endsWith(end)
                     && answer.text.size() > start.size() + end.size(),
                 qPrintable(answer.text));
        QVERIFY2(error.startsWith(start), qPrintable(error));
        // An unreachable server counts 0 made, and no claim is written to the local file.
        QCOMPARE(made, 0);
        RecordDatabase file(settings.file);
        QCOMPARE(file.count("unit_claims"), 0);
    }

    // A unit passed here while the server was away and also at another station: told once the
    // server is back, and only once.
    void aUnitPassedTwiceIsToldWhenTheServerIsBack()
    {
        if (!TestServer::isSet())
            QSKIP("needs the PostgreSQL server that scripts/test.sh starts (LEDCONFIG_TEST_PG_* unset)");
        QVERIFY(serverReady());
        {
            // Bench 2 claims and passes U1 on the server while it is up; the object ends with its
            // scope.
            UnitClaims elsewhere(serverSettings(newFile(), QStringLiteral("Bench 2")));
            QCOMPARE(elsewhere.claim(unitClaim("U1", "WO-1", 5, false), waitMs).verdict, Verdict::Claimed);
            elsewhere.settle(QStringLiteral("U1"), true);
        }
        RecordDatabase before(serverSettings(QString(), QString()));
        // The time of U1's pass on the server, which the later text must show.
        const QString passedThere = timeOf(before, QStringLiteral("U1"));
        QVERIFY(!passedThere.isEmpty());

        const QString path = newFile();
        RecordSettings settings = serverSettings(path, QStringLiteral("Bench 1"));
        // A retry every second, so the station reconnects soon after the server resumes.
        settings.retrySeconds = 1;
        UnitClaims claims(settings);
        claims.setOfflineAllowed(true);
        QSignalSpy twice(&claims, &UnitClaims::passedTwice);
        QString output;
        // Halts the server; the guard resumes it if a check fails and returns early.
        QVERIFY2(TestServer::halt(&output), qPrintable(output));
        auto resume = qScopeGuard([] {
            QString output;
            TestServer::resume(&output);
        });
        // U1 and U2 are claimed offline and passed here; only U1 also passed elsewhere.
        for (const QString &serial : {QStringLiteral("U1"), QStringLiteral("U2")}) {
            const ClaimAnswer answer = claims.claim(unitClaim(serial, "WO-1", 5, false), waitMs);
            QVERIFY2(answer.verdict == Verdict::Claimed, qPrintable(answer.text));
            QVERIFY(answer.offline);
            claims.settle(serial, true);
        }
        settled(claims);
        QVERIFY2(TestServer::resume(&output), qPrintable(output));
        // Already resumed, so the guard must not resume it again.
        resume.dismiss();

        // Only U1 is told, with its serial and a text naming the pass at Bench 2.
        QTRY_COMPARE_WITH_TIMEOUT(twice.count(), 1, waitMs);
        QCOMPARE(twice.at(0).at(0).toString(), QStringLiteral("U1"));
        QCOMPARE(twice.at(0).at(1).toString(),
                 QStringLiteral("unit U1 passed here while the line's server was away, and also on %1 at Bench 2 "
                                "(work order WO-1)")
                     .arg(shown(passedThere)));
        // U2 went onto the server as passed here, and both count for the order there.
        RecordDatabase server(serverSettings(QString(), QString()));
        // Waits until the offline pass of U2 has been written to the server as Bench 1's.
        QTRY_COMPARE_WITH_TIMEOUT(
            server.value("SELECT station || ' ' || state FROM unit_claims WHERE unit_serial = 'U2'").toString(),
            QStringLiteral("Bench 1 passed"), waitMs);
        QString error;
        // The server now counts both U1 and U2 for WO-1.
        QCOMPARE(claims.unitsMade(QStringLiteral("WO-1"), false, waitMs, &error), 2);
        QCOMPARE(claims.claim(unitClaim("U2", "WO-1", 5, false), waitMs).verdict, Verdict::PassedBefore);

        // Not told again, by this object nor by the next one on the same file.
        UnitClaims next(settings);
        // A second object on the same file must not tell U1 again; settling both and processing
        // events delivers any queued signal before the counts are checked.
        QSignalSpy toldAgain(&next, &UnitClaims::passedTwice);
        settled(next);
        settled(claims);
        QCoreApplication::processEvents();
        QCOMPARE(toldAgain.count(), 0);
        QCOMPARE(twice.count(), 1);
    }

    // A station that was killed leaves no unit claimed for ever: its claims are released by the
    // next one on the same host; those of a running process or another host are kept.
    void theClaimsOfAnEndedProcessAreReleased()
    {
        const QString path = newFile();
        {
            // Creates the tables on the new file; its scope ends it before the rows are added.
            UnitClaims makesTheTables(fileSettings(path, QStringLiteral("Bench 1")));
            settled(makesTheTables);
        }
        const qint64 ended = endedPid();
        QVERIFY(ended > 0);
        const QString host = RecordSettings::hostName();
        // Holders have the form host:pid. The dead one has the ended pid, the live one this test's
        // pid, and the other host reuses the ended pid under another host name.
        const QString deadHolder = QStringLiteral("%1:%2").arg(host).arg(ended);
        const QString liveHolder = QStringLiteral("%1:%2").arg(host).arg(QCoreApplication::applicationPid());
        const QString otherHost = QStringLiteral("%1-elsewhere:%2").arg(host).arg(ended);
        {
            RecordDatabase file(path);
            const QString insert = QStringLiteral(
                "INSERT INTO unit_claims (unit_serial, state, station, head, holder, work_order, rework, time) "
                "VALUES ('%1', 'claimed', 'Bench 1', 'HEAD-1', '%2', 'WO-1', %3, '2024-05-01T08:00:00.000Z')");
            // DEAD is a plain claim of the ended process; DEAD-REWORK, with rework 1, is its
            // rework.
            QVERIFY(file.exec(insert.arg("DEAD", deadHolder).arg(0)));
            QVERIFY(file.exec(insert.arg("DEAD-REWORK", deadHolder).arg(1)));
            QVERIFY(file.exec(insert.arg("LIVE", liveHolder).arg(0)));
            QVERIFY(file.exec(insert.arg("OTHER", otherHost).arg(0)));
        }
        UnitClaims claims(fileSettings(path, QStringLiteral("Bench 1")));
        settled(claims);
        RecordDatabase file(path);
        // Opening the file released the dead holder's claims: DEAD is gone, and DEAD-REWORK went
        // back to passed; LIVE and OTHER are kept.
        QCOMPARE(file.column("SELECT unit_serial || ' ' || state FROM unit_claims ORDER BY unit_serial"),
                 (QStringList{"DEAD-REWORK passed", "LIVE claimed", "OTHER claimed"}));
        // DEAD can be claimed again, while LIVE is still held by this running process.
        QCOMPARE(claims.claim(unitClaim("DEAD", "WO-1", 5, false), waitMs).verdict, Verdict::Claimed);
        QCOMPARE(claims.claim(unitClaim("LIVE", "WO-1", 5, false), waitMs).verdict, Verdict::InHand);
    }

    // Not a check of speed (that would fail on a busy machine): the time one claim takes on a
    // file of 100,000 runs, for people to read.
    void oneClaimOnALargeFile()
    {
        const QString path = newFile();
        {
            RecordDatabase file(path);
            int found = 0;
            QSqlError error;
            QVERIFY(RecordSchema::prepare(file.db(), &found, &error, 7) == RecordSchema::Outcome::Ready);
            // Run i is at Bench i % 4, fails when i % 10 is 0, has serial S<i> and order WO-<i /
            // 1000>: run 100 fails, so S100 is free; run 99999 passed; orders go up to WO-100.
            QVERIFY2(file.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000) "
                               "INSERT INTO runs (uid, time, station, operator, interface, tool_serial, model_code, "
                               "model_name, action, result, attempts, settings_written, values_read_back, app_version, "
                               "unit_serial, work_order) SELECT 'run-' || i, "
                               "strftime('%Y-%m-%dT%H:%M:%f', '2024-05-01', '+' || i || ' minutes') || 'Z', "
                               "'Bench ' || (i % 4), 'Ann', 'serial', 'VIRTUAL', 4101, 'NV-100W', 'program', "
                               "CASE WHEN i % 10 = 0 THEN 'verify-failed' ELSE 'ok' END, 1, '', '', '1.1.0', "
                               "'S' || i, 'WO-' || (i / 1000) FROM n"),
                     qPrintable(file.errorText()));
        }
        QElapsedTimer timer;
        timer.start();
        UnitClaims claims(fileSettings(path, QStringLiteral("Bench 1")));
        settled(claims);
        // The time to open includes making the claims from the 100,000 runs.
        const qint64 opened = timer.elapsed();
        timer.restart();
        // WO-200 has no runs, so 0 made; S100 only failed, so it is taken.
        const ClaimAnswer answer = claims.claim(unitClaim("S100", "WO-200", 1000, false), waitMs);
        const qint64 claimed = timer.elapsed();
        QCOMPARE(answer.verdict, Verdict::Claimed);
        QCOMPARE(answer.unitsMade, 0);
        timer.restart();
        // S99999 passed in run 99999, so this claim is refused.
        const ClaimAnswer passed = claims.claim(unitClaim("S99999", "WO-99", 1000, false), waitMs);
        const qint64 refused = timer.elapsed();
        QCOMPARE(passed.verdict, Verdict::PassedBefore);
        // Only logged: no time is asserted.
        qInfo("100,000 runs: claims made from them in %lld ms; one claim %lld ms, one refused %lld ms", opened,
              claimed, refused);
    }

private:
    static constexpr int rounds = 10;
    static constexpr int serials = 30;

    // Round after round, both claim the same serials in the same order: each is claimed once,
    // and the other station is told it is in hand.
    static void checkRace(UnitClaims &first, UnitClaims &second)
    {
        for (int round = 0; round < rounds; ++round) {
            // Both stations claim the same serials, each with its own head; 1000000 units keeps
            // the order from ever being complete.
            const auto claimOf = [round](const QString &head) {
                return [round, head](int unit) {
                    return unitClaim(raceSerial(round, unit), QStringLiteral("RACE"), 1000000, false, head);
                };
            };
            const auto answers = claimTogether(first, second, claimOf(QStringLiteral("HEAD-1")),
                                               claimOf(QStringLiteral("HEAD-2")), serials);
            for (int unit = 0; unit < serials; ++unit) {
                const Verdict firstVerdict = answers.at(0).at(unit).verdict;
                const Verdict secondVerdict = answers.at(1).at(unit).verdict;
                const QString where = QStringLiteral("%1: %2 / %3")
                                          .arg(raceSerial(round, unit), answers.at(0).at(unit).text,
                                               answers.at(1).at(unit).text);
                // Exactly one station of each pair took the unit and the other was told it is in
                // hand.
                QVERIFY2((firstVerdict == Verdict::Claimed && secondVerdict == Verdict::InHand)
                             || (firstVerdict == Verdict::InHand && secondVerdict == Verdict::Claimed),
                         qPrintable(where));
            }
        }
    }

    // Round after round, each claims units of its own for an order of as many units as one
    // station claims: the order's units are given out exactly, the rest refused as complete.
    static void checkOrderRace(UnitClaims &first, UnitClaims &second)
    {
        for (int round = 0; round < rounds; ++round) {
            const QString order = QStringLiteral("ORDER-%1").arg(round);
            // Serials differ by station (prefix A or B), and the order has as many units as one
            // station claims: 60 attempts for 30 units.
            const auto claimOf = [&order](const QString &prefix) {
                return [order, prefix](int unit) {
                    const QString serial = QStringLiteral("%1-%2-%3").arg(prefix, order, QString::number(unit));
                    return unitClaim(serial, order, serials, false);
                };
            };
            const auto answers =
                claimTogether(first, second, claimOf(QStringLiteral("A")), claimOf(QStringLiteral("B")), serials);
            int claimed = 0;
            for (const QVector<ClaimAnswer> &station : answers)
                for (const ClaimAnswer &answer : station) {
                    QVERIFY2(answer.verdict == Verdict::Claimed || answer.verdict == Verdict::OrderComplete,
                             qPrintable(answer.text));
                    claimed += answer.verdict == Verdict::Claimed ? 1 : 0;
                }
            // Exactly 30 taken, whichever station took them; every other answer was OrderComplete.
            QCOMPARE(claimed, serials);
        }
    }
};

QTEST_GUILESS_MAIN(UnitClaimsTest)
#include "tst_UnitClaims.moc"

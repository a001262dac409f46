// The production record on a real PostgreSQL server, which the test command starts
// (scripts/test-postgres.sh): the tables made on the server, the password taken from the
// password file only, runs that wait in the station's file through an outage or a dropped
// connection and arrive exactly once, a newer server never written, and look-ups that read
// the whole line. Runs only when the test command has started the server.
#include "records/ProductionRecord.h"
#include "records/StationEvent.h"
#include "records/RecordQuery.h"
#include "records/RecordSchema.h"
#include "records/UnitClaims.h"
#include "station/WorkOrder.h"
#include "support/CsvText.h"
#include "support/RecordDatabase.h"
#include "support/SampleProfiles.h"
#include "support/SampleRuns.h"
#include "support/TestServer.h"

#include <QElapsedTimer>
#include <QFile>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

namespace {
const int waitMs = 60000;

QDateTime at(int day, int hour)
{
    return SampleRuns::at(day, hour);
}

RunRecord makeRun(const QString &uid, int hour = 8)
{
    return SampleRuns::make(uid, at(1, hour), 4101, QStringLiteral("ok"));
}

QStringList uidsOf(const QVector<RunRecord> &runs)
{
    return SampleRuns::uidsOf(runs);
}

QStringList numbered(const QString &prefix, int count)
{
    QStringList uids;
    for (int i = 1; i <= count; ++i)
        uids << QStringLiteral("%1 %2").arg(prefix).arg(i);
    return uids;
}

// Polls until the condition holds, keeping queued signals flowing.
bool waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.hasExpired(timeoutMs))
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(20);
    }
    return true;
}
}

class RecordServerTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir folder;
    int fileNumber = 0;

    // A station's own file, new for each record that asks.
    QString newFile() { return folder.filePath(QStringLiteral("station-%1.sqlite").arg(++fileNumber)); }

    static RecordSettings serverSettings() { return TestServer::settings(QString()); }

    static QStringList serverUids()
    {
        RecordDatabase server(serverSettings());
        return server.column("SELECT uid FROM runs ORDER BY uid");
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (!TestServer::isSet())
            QSKIP("needs the PostgreSQL server that scripts/test.sh starts (LEDCONFIG_TEST_PG_* unset)");
        QVERIFY(folder.isValid());
    }

    // Every test starts on a server without the record's tables.
    void init()
    {
        RecordDatabase server(serverSettings());
        QVERIFY2(server.isOpen(), qPrintable(server.errorText()));
        QVERIFY2(server.dropRecordTables(), qPrintable(server.errorText()));
    }

    void runsGoToTheServerWithEveryValue()
    {
        const QString file = newFile();
        ProductionRecord record(TestServer::settings(file));
        RunRecord unknown = SampleRuns::make("unknown", at(1, 9), -1, "timeout", "Bench 1", "read");
        unknown.fwVersion = -1;
        unknown.ledModuleHours = -1;
        unknown.driverHours = -1;
        unknown.settingsWritten.clear();
        RunRecord tricky = makeRun("tricky", 10);
        tricky.station = tricky.modelName = QStringLiteral("x'); DROP TABLE runs; -- \"A\", ? $1 Müller");
        record.add(makeRun("known"));
        record.add(unknown);
        record.add(tricky);
        QVERIFY(record.flush(waitMs));
        QVERIFY2(record.lastError().isEmpty(), qPrintable(record.lastError()));
        QCOMPARE(record.unsentCount(), 0);

        RecordDatabase server(serverSettings());
        QCOMPARE(server.version(), RecordSchema::currentVersion);
        QCOMPARE(server.column("SELECT uid FROM runs ORDER BY id"), (QStringList{"known", "unknown", "tricky"}));
        QCOMPARE(server.column("SELECT uid FROM runs WHERE model_code IS NULL AND fw_version IS NULL "
                               "AND led_module_hours IS NULL AND driver_hours IS NULL"),
                 QStringList{"unknown"});
        QCOMPARE(server.value("SELECT time FROM runs WHERE uid = 'known'").toString(), QString("2024-05-01T08:00:00.000Z"));

        const RecordLookup lookup = record.lookUp(RecordFilter(), 0, waitMs);
        QVERIFY2(lookup.error.isEmpty(), qPrintable(lookup.error));
        QVERIFY2(lookup.source.contains("record server"), qPrintable(lookup.source));
        QCOMPARE(lookup.runs.size(), 3);
        RunRecord back = lookup.runs.first();
        back.id = 0;
        QCOMPARE(back, tricky);
        RunRecord expectedUnknown = unknown;
        expectedUnknown.id = lookup.runs.at(1).id;
        QCOMPARE(lookup.runs.at(1), expectedUnknown);

        // The station keeps its own copy, with nothing left to send.
        RecordDatabase station(file);
        QCOMPARE(station.count("runs"), 3);
        QCOMPARE(station.count("outbox"), 0);
    }

    // Without the password file the server refuses the station; the runs wait in its file.
    void thePasswordComesFromThePasswordFile()
    {
        const QByteArray passwordFile = qgetenv("PGPASSFILE");
        QVERIFY(!passwordFile.isEmpty());
        QVERIFY(!qEnvironmentVariableIsSet("PGPASSWORD"));
        ProductionRecord record(TestServer::settings(newFile()));
        qunsetenv("PGPASSFILE");
        record.add(makeRun("a"));
        const bool stored = record.flush(waitMs);
        qputenv("PGPASSFILE", passwordFile);
        QVERIFY(stored);
        QCOMPARE(record.unsentCount(), 1);
        QVERIFY2(record.lastError().contains("The record server") && record.lastError().contains("password"),
                 qPrintable(record.lastError()));

        QVERIFY(record.flush(waitMs));
        QCOMPARE(record.unsentCount(), 0);
        QVERIFY2(record.lastError().isEmpty(), qPrintable(record.lastError()));
        QCOMPARE(serverUids(), QStringList{"a"});
    }

    // The server stops while runs are being sent: they wait in the station's file and arrive
    // once it is back, each exactly once.
    void runsOutliveAnOutageAndArriveOnce()
    {
        ProductionRecord record(TestServer::settings(newFile()));
        QSignalSpy errors(&record, &ProductionRecord::errorOccurred);
        QSignalSpy cleared(&record, &ProductionRecord::errorCleared);
        const QStringList before = numbered("before", 5);
        const QStringList during = numbered("during", 5);
        for (const QString &uid : before)
            record.add(makeRun(uid));
        const QString serial = QStringLiteral("OUTAGE-%1").arg(QDateTime::currentMSecsSinceEpoch());
        const auto addEvent = [&](const QString &detail) {
            StationEvent event;
            event.event = StationEvent::scanRefused;
            event.unitSerial = serial;
            event.detail = detail;
            record.addEvent(event);
        };
        addEvent(QStringLiteral("before"));
        QString output;
        QVERIFY2(TestServer::halt(&output), qPrintable(output));
        const auto resume = qScopeGuard([] {
            QString ignored;
            TestServer::resume(&ignored);
        });
        for (const QString &uid : during)
            record.add(makeRun(uid, 9));
        addEvent(QStringLiteral("during"));
        QVERIFY(record.flush(waitMs));
        QVERIFY(record.unsentCount() >= during.size());
        QVERIFY2(record.lastError().contains("The record server"), qPrintable(record.lastError()));
        QVERIFY(errors.count() > 0 || errors.wait(waitMs));

        QVERIFY2(TestServer::resume(&output), qPrintable(output));
        QVERIFY(record.flush(waitMs));
        QCOMPARE(record.unsentCount(), 0);
        QVERIFY2(record.lastError().isEmpty(), qPrintable(record.lastError()));
        QVERIFY(cleared.count() > 0 || cleared.wait(waitMs));
        QStringList all = before + during;
        all.sort();
        QCOMPARE(serverUids(), all);
        // The station's events waited in the file's outbox and arrived once each.
        RecordDatabase server(serverSettings());
        QCOMPARE(server.column(QStringLiteral("SELECT detail FROM station_events WHERE unit_serial = '%1' "
                                              "ORDER BY time, id").arg(serial)),
                 (QStringList{"before", "during"}));
    }

    // The connection drops while the record is inside its write (held there by a lock the test
    // takes): the run stays in the outbox and arrives exactly once over a new connection, which
    // the record opens at once since the old one had worked.
    void aConnectionDroppedMidWriteLosesNothing()
    {
        ProductionRecord record(TestServer::settings(newFile()));
        record.add(makeRun("first"));
        QVERIFY(record.flush(waitMs));
        QCOMPARE(serverUids(), QStringList{"first"});

        RecordDatabase holder(serverSettings());
        QVERIFY(holder.exec("BEGIN"));
        QVERIFY(holder.exec("LOCK TABLE runs IN EXCLUSIVE MODE"));
        record.add(makeRun("second"));
        RecordDatabase watcher(serverSettings());
        const QString waiting = QStringLiteral("SELECT pid FROM pg_stat_activity WHERE application_name = 'ledconfig' "
                                               "AND wait_event_type = 'Lock'");
        QVERIFY2(waitUntil([&] { return !watcher.column(waiting).isEmpty(); }, waitMs), "the write never waited");
        QCOMPARE(watcher.value("SELECT COUNT(pg_terminate_backend(pid)) FROM pg_stat_activity "
                               "WHERE application_name = 'ledconfig'").toInt(),
                 1);
        QVERIFY(holder.exec("ROLLBACK"));

        QVERIFY(record.flush(waitMs));
        QCOMPARE(record.unsentCount(), 0);
        QCOMPARE(serverUids(), (QStringList{"first", "second"}));
    }

    // The outbox still lists a run the server already has (its answer was lost): it is sent
    // again and the server keeps one.
    void aRunSentAgainIsKeptOnce()
    {
        const QString file = newFile();
        {
            ProductionRecord record(TestServer::settings(file));
            record.add(makeRun("once"));
            QVERIFY(record.flush(waitMs));
        }
        {
            RecordDatabase station(file);
            QVERIFY(station.exec("INSERT INTO outbox (run_id) SELECT id FROM runs WHERE uid = 'once'"));
        }
        ProductionRecord record(TestServer::settings(file));
        QVERIFY(record.flush(waitMs));
        QCOMPARE(record.unsentCount(), 0);
        QCOMPARE(serverUids(), QStringList{"once"});
        RecordDatabase station(file);
        QCOMPARE(station.count("outbox"), 0);
    }

    // What waited when the tool closed goes out when it opens again.
    void theNextSessionSendsWhatWaited()
    {
        const QString file = newFile();
        QString output;
        QVERIFY2(TestServer::halt(&output), qPrintable(output));
        {
            const auto resume = qScopeGuard([] {
                QString ignored;
                TestServer::resume(&ignored);
            });
            ProductionRecord record(TestServer::settings(file));
            record.add(makeRun("a"));
            record.add(makeRun("b"));
            QVERIFY(record.flush(waitMs));
            QCOMPARE(record.unsentCount(), 2);
        }
        ProductionRecord record(TestServer::settings(file));
        QVERIFY(record.flush(waitMs));
        QCOMPARE(record.unsentCount(), 0);
        QCOMPARE(serverUids(), (QStringList{"a", "b"}));
    }

    void aNewerServerIsNeverWritten()
    {
        const int newer = RecordSchema::currentVersion + 1;
        {
            RecordDatabase server(serverSettings());
            int found = 0;
            QSqlError error;
            QCOMPARE(RecordSchema::prepare(server.db(), &found, &error), RecordSchema::Outcome::Ready);
            QVERIFY(server.exec(QStringLiteral("UPDATE schema_version SET version = %1").arg(newer)));
        }
        const QString file = newFile();
        ProductionRecord record(TestServer::settings(file));
        record.add(makeRun("a"));
        QVERIFY(record.flush(waitMs));
        QVERIFY(record.isReadOnly());
        QVERIFY2(record.readOnlyReason().contains("newer version")
                     && record.readOnlyReason().contains(QStringLiteral("record version %1").arg(newer)),
                 qPrintable(record.readOnlyReason()));
        QCOMPARE(record.unsentCount(), 1);
        RecordDatabase server(serverSettings());
        QCOMPARE(server.count("runs"), 0);
        QCOMPARE(server.version(), newer);
        RecordDatabase station(file);
        QCOMPARE(station.count("runs"), 1);
        QCOMPARE(station.count("outbox"), 1);
    }

    // The station's file is damaged: runs go straight to the server, and wait in memory while
    // it is away too.
    void aDamagedStationFileSendsStraightToTheServer()
    {
        const QString file = newFile();
        QFile damaged(file);
        QVERIFY(damaged.open(QIODevice::WriteOnly));
        damaged.write(QByteArray("not a database\n").repeated(300));
        damaged.close();
        ProductionRecord record(TestServer::settings(file));
        record.add(makeRun("direct"));
        QVERIFY(record.flush(waitMs));
        QCOMPARE(serverUids(), QStringList{"direct"});
        QVERIFY(!record.isReadOnly());   // the server takes the runs
        QVERIFY2(record.lastError().contains("is damaged"), qPrintable(record.lastError()));

        QString output;
        QVERIFY2(TestServer::halt(&output), qPrintable(output));
        {
            const auto resume = qScopeGuard([] {
                QString ignored;
                TestServer::resume(&ignored);
            });
            record.add(makeRun("held"));
            QVERIFY(!record.flush(waitMs));
            QCOMPARE(record.unsavedCount(), 1);
        }
        QVERIFY(record.flush(waitMs));
        QCOMPARE(record.unsavedCount(), 0);
        QCOMPARE(serverUids(), (QStringList{"direct", "held"}));
    }

    // Two stations on one line: a unit that passed at one is refused at the other, unless
    // rework is chosen; the work order's units are counted over the whole line.
    void aUnitThatPassedAtOneStationIsRefusedAtAnother()
    {
        QTemporaryDir profiles;
        const QString recipe = profiles.filePath("line.txt");
        {
            QFile file(recipe);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(SampleProfiles::model4102().toText().toUtf8());
        }
        WorkOrder order;
        QString problem;
        QVERIFY2(WorkOrder::open("WO-5", recipe, 2, &order, &problem), qPrintable(problem));

        RecordSettings first = TestServer::settings(newFile());
        first.station = QStringLiteral("Station A");
        RecordSettings second = TestServer::settings(newFile());
        second.station = QStringLiteral("Station B");
        UnitClaims stationA(first);
        UnitClaims stationB(second);
        const auto claim = [&](UnitClaims &station, const QString &serial, bool rework) {
            return station.claim(UnitClaim{serial, order.number, order.quantity, rework, QStringLiteral("HEAD-1")}, waitMs);
        };
        QString error;
        QCOMPARE(claim(stationA, "SN-42", false).verdict, ClaimAnswer::Verdict::Claimed);
        stationA.settle(QStringLiteral("SN-42"), true);
        QCOMPARE(stationA.unitsMade(order.number, false, waitMs, &error), 1);   // after the settle, in order

        const ClaimAnswer again = claim(stationB, "SN-42", false);
        QVERIFY2(again.verdict == ClaimAnswer::Verdict::PassedBefore, qPrintable(again.text));
        QVERIFY2(again.text.contains("Station A"), qPrintable(again.text));
        QCOMPARE(claim(stationB, "SN-42", true).verdict, ClaimAnswer::Verdict::Claimed);
        stationB.settle(QStringLiteral("SN-42"), false);
        QCOMPARE(claim(stationB, "SN-43", false).verdict, ClaimAnswer::Verdict::Claimed);
        stationB.settle(QStringLiteral("SN-43"), true);
        QCOMPARE(stationB.unitsMade(order.number, false, waitMs, &error), 2);   // after the settle, in order
        const ClaimAnswer complete = claim(stationA, "SN-44", false);
        QVERIFY2(complete.verdict == ClaimAnswer::Verdict::OrderComplete, qPrintable(complete.text));
        QCOMPARE(complete.unitsMade, 2);
    }

    // A listing longer than the pages the server is read in comes whole, once each, newest
    // first, also where a page ends between runs of the same time.
    void aLongListingFromTheServerComesWholeAndInOrder()
    {
        const QString file = newFile();
        ProductionRecord record(TestServer::settings(file));
        QVERIFY(record.flush(waitMs));   // the tables are made
        const int count = 2 * RecordQuery::serverPageRows + 7;
        {
            RecordDatabase server(serverSettings());
            QVERIFY2(server.exec(QStringLiteral(
                         "INSERT INTO runs (uid, time, station, operator, interface, tool_serial, model_code, "
                         "model_name, action, result, attempts, settings_written, values_read_back, app_version) "
                         "SELECT 'p' || n, to_char(TIMESTAMP '2024-05-02 08:00:00' + (n / 3) * INTERVAL '1 second', "
                         "'YYYY-MM-DD\"T\"HH24:MI:SS.MS\"Z\"'), 'Bench 1', 'Ann', 'serial', 'T', 4101, 'NV-100W', "
                         "'program', 'ok', 1, '', '', '1.1.0' FROM generate_series(0, %1) AS n")
                                        .arg(count - 1)),
                     qPrintable(server.errorText()));
        }
        QStringList expected;
        for (int n = count - 1; n >= 0; --n)
            expected << QStringLiteral("p%1").arg(n);
        QStringList listed;
        const RecordExport outcome = record.eachRun(RecordFilter(), [&](const RunRecord &run) {
            listed << run.uid;
            return true;
        });
        QVERIFY2(outcome.error.isEmpty(), qPrintable(outcome.error));
        QCOMPARE(outcome.runs, count);
        QCOMPARE(listed, expected);
    }

    // A look-up reads the whole line from the server; while it is away, the station's own runs;
    // after a restart of the server, the line again.
    void lookUpsReadTheLineAndFallBackToTheStation()
    {
        RecordSettings first = TestServer::settings(newFile());
        RecordSettings second = TestServer::settings(newFile());
        second.station = QStringLiteral("Bench 2");
        ProductionRecord one(first);
        ProductionRecord two(second);
        one.add(SampleRuns::make("one ok", at(1, 8), 4101, "ok", "Bench 1"));
        one.add(SampleRuns::make("one failed", at(1, 9), 4101, "verify-failed", "Bench 1"));
        two.add(SampleRuns::make("two ok", at(1, 10), 4102, "ok", "Bench 2"));
        QVERIFY(one.flush(waitMs));
        QVERIFY(two.flush(waitMs));

        const RecordLookup line = one.lookUp(RecordFilter(), 0, waitMs);
        QVERIFY2(line.error.isEmpty(), qPrintable(line.error));
        QCOMPARE(uidsOf(line.runs), (QStringList{"two ok", "one failed", "one ok"}));
        QCOMPARE(line.stations, (QStringList{"Bench 1", "Bench 2"}));
        QCOMPARE(line.summary.programs.units, 3);
        QCOMPARE(line.summary.programs.ok, 2);
        QVERIFY(line.notice.isEmpty());

        RecordFilter okOfFirstModel;
        okOfFirstModel.modelCode = 4101;
        okOfFirstModel.results = QStringList{"ok"};
        QCOMPARE(uidsOf(one.lookUp(okOfFirstModel, 0, waitMs).runs), QStringList{"one ok"});

        const QString csv = folder.filePath("line.csv");
        const RecordExport exported = two.exportCsv(RecordFilter(), csv, waitMs);
        QVERIFY2(exported.error.isEmpty(), qPrintable(exported.error));
        QCOMPARE(exported.runs, 3);
        QFile written(csv);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QList<QStringList> lines;
        QVERIFY(CsvText::parse(written.readAll(), &lines));
        QCOMPARE(lines.size(), 4);

        QString output;
        QVERIFY2(TestServer::halt(&output), qPrintable(output));
        const auto resume = qScopeGuard([] {
            QString ignored;
            TestServer::resume(&ignored);
        });
        const RecordLookup station = one.lookUp(RecordFilter(), 0, waitMs);
        QVERIFY2(station.error.isEmpty(), qPrintable(station.error));
        QVERIFY(!station.notice.isEmpty());
        QVERIFY2(station.source.contains(first.file), qPrintable(station.source));
        QCOMPARE(uidsOf(station.runs), (QStringList{"one failed", "one ok"}));

        // The second station's connection is from before the restart: it is made anew.
        QVERIFY2(TestServer::resume(&output), qPrintable(output));
        const RecordLookup again = two.lookUp(RecordFilter(), 0, waitMs);
        QVERIFY(again.notice.isEmpty());
        QCOMPARE(again.runs.size(), 3);
    }
};

QTEST_GUILESS_MAIN(RecordServerTest)
#include "tst_RecordServer.moc"

// The production record in the station's SQLite file, through Qt's SQLite driver on temporary
// files: the tables made on first use and migrated from older versions, every value stored and
// read back, the look-up's filters and summary, and files it must not or cannot write (a newer
// version, damaged, locked, read-only, a full disk), each with its message and nothing lost.
//
// The read-only file and the full disk run in a copy of this program: as an unprivileged user
// (root writes read-only files), or with a limit on file size standing in for a full disk.
#include "records/CsvExport.h"
#include "records/ProductionRecord.h"
#include "records/RecordWorker.h"
#include "records/RecordSchema.h"
#include "records/RecordQuery.h"
#include "records/RunsTable.h"
#include "support/CopiedTestProgram.h"
#include "support/CsvText.h"
#include "support/RecordDatabase.h"
#include "support/SampleRuns.h"
#include "support/UnitRuns.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#ifdef Q_OS_UNIX
#include <algorithm>
#include <csignal>
#include <sys/resource.h>
#endif

namespace {
// Upper bound in milliseconds for each flush, look-up or signal wait. Passing tests return well
// before it.
const int waitMs = 30000;
// Its presence in the environment marks the copied child run of a test (see isChild), and its
// value is the record file the child opens.
const char childFileVariable[] = "LEDCONFIG_TEST_RECORD_FILE";
// Bytes for the child's file-size limit (RLIMIT_FSIZE), used as both its soft and hard limit.
const char childSizeLimitVariable[] = "LEDCONFIG_TEST_RECORD_SIZE_LIMIT";

// Settings for a record that is only a file with no server. The lock wait is set to 200 ms, so a
// locked file is reported quickly.
RecordSettings fileSettings(const QString &file)
{
    RecordSettings settings;
    settings.file = file;
    settings.station = QStringLiteral("Bench 1");
    settings.operatorName = QStringLiteral("Ann");
    settings.lockWaitMs = 200;
    return settings;
}

// Short names for the sample runs.
QDateTime at(int day, int hour)
{
    return SampleRuns::at(day, hour);
}

RunRecord makeRun(const QString &uid, const QDateTime &time, int modelCode, const QString &result)
{
    return SampleRuns::make(uid, time, modelCode, result);
}

QStringList uidsOf(const QVector<RunRecord> &runs)
{
    return SampleRuns::uidsOf(runs);
}

// Gives a fixed marker when the file cannot be opened. A before-and-after byte comparison then
// reads that marker rather than two empty arrays.
QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// A record file holding these runs at the given version, made without the record.
// A run as a tool of an earlier record version stored it: every column but the reason (runs
// given here carry none), and no station or model in the tables of choices.
bool insertAsBefore(const QSqlDatabase &db, const RunRecord &run)
{
    QSqlQuery query(db);
    // Seventeen columns and seventeen placeholders. The bound values below must follow this column
    // order.
    if (!query.prepare(QStringLiteral("INSERT INTO runs (uid, time, station, operator, interface, tool_serial, "
                                      "model_code, model_name, action, result, attempts, settings_written, "
                                      "values_read_back, fw_version, led_module_hours, driver_hours, app_version) "
                                      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")))
        return false;
    // A model code below zero is bound as a null QVariant, so an unknown model is stored as NULL,
    // as the current record stores it.
    for (const QVariant &value :
         {QVariant(run.uid), QVariant(RunRecord::timeText(run.time)), QVariant(run.station), QVariant(run.operatorName),
          QVariant(run.interface), QVariant(run.toolSerial), run.modelCode < 0 ? QVariant() : QVariant(run.modelCode),
          QVariant(run.modelName),
          QVariant(run.action), QVariant(run.result), QVariant(run.attempts), QVariant(run.settingsWritten),
          QVariant(run.valuesReadBack), QVariant(run.fwVersion), QVariant(run.ledModuleHours),
          QVariant(run.driverHours), QVariant(run.appVersion)})
        query.addBindValue(value);
    return query.exec();
}

// What a tool of record version 4 kept besides each run: its station and model as choices
// and its count in its hour.
bool countAsVersion4(const QSqlDatabase &db)
{
    QSqlQuery query(db);
    // Each step runs only if the one before succeeded. run_hours takes the first 13 characters of
    // the time text (the date and the hour) as its hour. It stores a NULL model as −1, counts
    // attempts = 1 as a first attempt and attempts > 0 as written, and counts the runs in each
    // group of the first eight columns.
    return query.exec(QStringLiteral("INSERT INTO stations (station) SELECT DISTINCT station FROM runs"))
           && query.exec(QStringLiteral("INSERT INTO models (model_code, model_name) "
                                        "SELECT DISTINCT COALESCE(model_code, -1), model_name FROM runs"))
           && query.exec(QStringLiteral("INSERT INTO run_hours (hour, station, model_code, model_name, action, result, "
                                        "first_attempt, wrote, runs) SELECT substr(time, 1, 13), station, "
                                        "COALESCE(model_code, -1), model_name, action, result, attempts = 1, "
                                        "attempts > 0, COUNT(*) FROM runs GROUP BY 1, 2, 3, 4, 5, 6, 7, 8"));
}

// A record file of this version, holding these runs as the tool of that version stored them.
bool makeFile(const QString &path, int version, const QVector<RunRecord> &runs)
{
    RecordDatabase file(path);
    int found = 0;
    QSqlError error;
    // RecordSchema::prepare is given the version to build. Anything other than Ready, or a file
    // that does not open, makes the whole helper fail.
    if (!file.isOpen() || RecordSchema::prepare(file.db(), &found, &error, version) != RecordSchema::Outcome::Ready)
        return false;
    RunsTable table(file.db());
    const bool current = version == RecordSchema::currentVersion;
    // Three ways of storing, chosen by version: the current record's own insert, the file helper's
    // insert for versions 5 and up, and insertAsBefore for older ones. The first insert that fails
    // stops the loop.
    for (const RunRecord &run : runs)
        if (!(current ? table.insert(run) : version >= 5 ? file.insertAsItsVersion(run) : insertAsBefore(file.db(), run)))
            return false;
    // From version 4 on, a tool kept the stations, models and hourly counts as it added runs
    // (the record's own insert does).
    return current || version < 4 || countAsVersion4(file.db());
}

// The run as the record gives it back: with the row number the store gave it.
RunRecord stored(RunRecord run, qint64 id)
{
    run.id = id;
    return run;
}

// Runs a test function again in an unprivileged copy of this program, on the record file.
bool runInChild(CopiedTestProgram &child, const QString &file, const QMap<QString, QString> &more = {})
{
    // Fails before running anything if the copy is invalid, cannot be made or cannot run
    // unprivileged.
    if (!child.isValid() || !child.copy() || !child.runUnprivileged())
        return false;
    QMap<QString, QString> variables = more;
    // Inserted after the extra variables, so the record path overrides any same-named entry in
    // them.
    variables.insert(QString::fromLatin1(childFileVariable), file);
    // Runs only the test function now running, with the copied program's folder as its working
    // folder.
    return child.run(QString::fromLatin1(QTest::currentTestFunction()), variables, child.folder());
}

bool isChild()
{
    return qEnvironmentVariableIsSet(childFileVariable);
}

// A stand-in server that closes every connection it gets and counts them, on a thread of its own
// so that it answers while the test waits for the record.
class ClosingServer
{
public:
    // The context object is moved to the thread before it starts. The blocking call then returns
    // only after listen has run there, so port() is set before the constructor finishes.
    ClosingServer()
    {
        context.moveToThread(&thread);
        thread.start();
        QMetaObject::invokeMethod(&context, [this] { listen(); }, Qt::BlockingQueuedConnection);
    }

    // The server was made on the server thread and is deleted there as well. The thread is then
    // stopped and joined.
    ~ClosingServer()
    {
        QMetaObject::invokeMethod(&context, [this] { delete server; }, Qt::BlockingQueuedConnection);
        thread.quit();
        thread.wait();
    }

    quint16 port() const { return listenPort; }
    // Written from the server thread and read from the test thread. It is an atomic with an
    // acquire load.
    int connections() const { return counted.loadAcquire(); }

private:
    // Listens on the loopback address on a port the system picks. If listening fails, serverPort
    // gives 0, which the test checks.
    void listen()
    {
        server = new QTcpServer;
        server->listen(QHostAddress::LocalHost);
        listenPort = server->serverPort();
        // The server is the context, so this handler runs on the server thread. It takes every
        // pending connection, counts it and aborts it at once.
        QObject::connect(server, &QTcpServer::newConnection, server, [this] {
            while (QTcpSocket *socket = server->nextPendingConnection()) {
                counted.ref();
                socket->abort();
                socket->deleteLater();
            }
        });
    }

    // Owns the event loop the server lives in, so connections are answered while the test thread
    // blocks in flush or in a wait.
    QThread thread;
    // A plain object living on the server thread. The constructor and destructor queue their calls
    // to it so the work runs on that thread.
    QObject context;
    QTcpServer *server = nullptr;
    quint16 listenPort = 0;
    QAtomicInt counted;
};
}

class ProductionRecordTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The folders on the path do not exist yet. The record must create them as well as the file.
    void createsTheFileAndItsTablesOnFirstUse()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath("not/yet/there/production-record.sqlite");
        {
            ProductionRecord record(fileSettings(path));
            record.add(makeRun("a", at(1, 8), 4101, "ok"));
            QVERIFY(record.flush(waitMs));
            QVERIFY2(record.lastError().isEmpty(), qPrintable(record.lastError()));
            QVERIFY(!record.isReadOnly());
        }
        QVERIFY(QFile::exists(path));
        RecordDatabase file(path);
        QCOMPARE(file.version(), RecordSchema::currentVersion);
        // Internal sqlite_ tables are left out and names are sorted, so the list is compared in a
        // fixed order.
        QCOMPARE(file.column("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%' "
                             "ORDER BY name"),
                 (QStringList{"cfx_outbox", "event_outbox", "models", "order_units", "outbox", "run_hours", "runs",
                              "scheduled_orders", "schema_version", "station_events", "stations", "unit_claims"}));
        QCOMPARE(file.count("runs"), 1);
        QCOMPARE(file.count("outbox"), 0);   // no server: nothing waits to be sent
    }

    void storesEveryValueAndReadsItBack()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath("record.sqlite");
        ProductionRecord record(fileSettings(path));
        const RunRecord known = makeRun("known", at(1, 8), 4101, "verify-failed");
        // A run whose numeric values are unknown (−1), whose written settings are empty and which
        // used another interface.
        RunRecord unknown = SampleRuns::make("unknown", at(1, 9), -1, "timeout", "Bench 1", "read");
        unknown.fwVersion = -1;
        unknown.ledModuleHours = -1;
        unknown.driverHours = -1;
        unknown.settingsWritten.clear();
        unknown.interface = QStringLiteral("nfc");
        RunRecord large = makeRun("large", at(1, 10), 65535, "ok");
        // 4294967295 is 2^32 − 1. Together with model 65535, it checks that the largest values
        // come back whole. The zeros check that 0 is stored as 0 and not as unknown.
        large.ledModuleHours = 4294967295LL;
        large.driverHours = 0;
        large.fwVersion = 0;
        record.add(known);
        record.add(unknown);
        record.add(large);
        QVERIFY2(record.flush(waitMs), qPrintable(record.lastError()));

        const RecordLookup lookup = record.lookUp(RecordFilter(), 0, waitMs);
        QVERIFY2(lookup.error.isEmpty(), qPrintable(lookup.error));
        QCOMPARE(lookup.runs.size(), 3);
        // Look-ups list newest first, so the runs come back in reverse order of adding, with ids
        // 3, 2 and 1.
        QCOMPARE(lookup.runs.at(0), stored(large, 3));
        QCOMPARE(lookup.runs.at(1), stored(unknown, 2));
        QCOMPARE(lookup.runs.at(2), stored(known, 1));

        RecordDatabase file(path);
        // Time is stored as UTC text with milliseconds and a trailing Z.
        QCOMPARE(file.value("SELECT time FROM runs WHERE uid = 'known'").toString(), QString("2024-05-01T08:00:00.000Z"));
        // Unknown numbers are NULL, not -1.
        QCOMPARE(file.column("SELECT uid FROM runs WHERE model_code IS NULL AND fw_version IS NULL "
                             "AND led_module_hours IS NULL AND driver_hours IS NULL"),
                 QStringList{"unknown"});
    }

    void fillsInWhatTheRunLeavesBlank()
    {
        QTemporaryDir folder;
        RecordSettings settings = fileSettings(folder.filePath("record.sqlite"));
        settings.station = QStringLiteral("Line 3 / station 2");
        settings.operatorName = QStringLiteral("Bea");
        ProductionRecord record(settings);
        const QDateTime before = QDateTime::currentDateTimeUtc();
        // A run carrying only an action and a result. The record must give it a uid, a time, the
        // station and operator from the settings, and the program's version.
        RunRecord blank;
        blank.action = QStringLiteral("reset");
        blank.result = QStringLiteral("ok");
        record.add(blank);
        record.add(blank);
        QVERIFY(record.flush(waitMs));
        const QDateTime after = QDateTime::currentDateTimeUtc();

        const RecordLookup lookup = record.lookUp(RecordFilter(), 0, waitMs);
        QCOMPARE(lookup.runs.size(), 2);
        for (const RunRecord &run : lookup.runs) {
            // A 36-character uid is made for each run, and the check at the end shows two blank
            // runs get different ones.
            QCOMPARE(run.uid.size(), 36);
            // The stored time must fall between the clock readings taken before the adds and after
            // the flush, with one millisecond of slack before.
            QVERIFY(run.time >= before.addMSecs(-1) && run.time <= after);
            QCOMPARE(run.station, settings.station);
            QCOMPARE(run.operatorName, settings.operatorName);
            QCOMPARE(run.appVersion, RecordSettings::appVersion());
        }
        QVERIFY(lookup.runs.at(0).uid != lookup.runs.at(1).uid);
        QVERIFY(!RecordSettings::appVersion().isEmpty());
    }

    void lookUpTakesTheFilter_data()
    {
        QTest::addColumn<RecordFilter>("filter");
        QTest::addColumn<QStringList>("uids");   // newest first
        QTest::addColumn<int>("ok");   // program runs that passed

        QTest::newRow("everything") << RecordFilter() << QStringList{"f", "e", "d", "c", "b", "a"} << 2;
        // from includes a run exactly at its time, and to excludes it: the run at day 2, 8 o'clock
        // appears in "from" and not in "to".
        RecordFilter from;
        from.from = at(2, 8);
        QTest::newRow("from, inclusive") << from << QStringList{"f", "e", "d", "c"} << 1;
        RecordFilter to;
        to.to = at(2, 8);
        QTest::newRow("to, exclusive") << to << QStringList{"b", "a"} << 1;
        RecordFilter day;
        day.from = at(2, 0);
        day.to = at(3, 0);
        QTest::newRow("one day") << day << QStringList{"d", "c"} << 1;
        RecordFilter model;
        model.modelCode = 4102;
        QTest::newRow("model") << model << QStringList{"d", "c"} << 1;
        RecordFilter unknownModel;
        // −1 asks for the runs whose model is unknown (stored as NULL), not for every model.
        unknownModel.modelCode = -1;
        QTest::newRow("unknown model") << unknownModel << QStringList{"e"} << 0;
        RecordFilter failures;
        // A list of results matches a run holding any one of them.
        failures.results = QStringList{"failed", "timeout", "port-error"};
        QTest::newRow("failures") << failures << QStringList{"e", "d", "b"} << 0;
        RecordFilter station;
        station.station = QStringLiteral("Bench 2");
        QTest::newRow("station") << station << QStringList{"d", "c"} << 1;
        RecordFilter reads;
        reads.action = QStringLiteral("read");
        QTest::newRow("action") << reads << QStringList{"f"} << 0;
        RecordFilter combined;
        combined.from = at(1, 9);
        combined.modelCode = 4101;
        combined.results = QStringList{"ok"};
        QTest::newRow("combined") << combined << QStringList{"f"} << 0;
        RecordFilter none;
        none.station = QStringLiteral("Bench 9");
        QTest::newRow("nothing matches") << none << QStringList() << 0;
    }

    void lookUpTakesTheFilter()
    {
        QFETCH(RecordFilter, filter);
        QFETCH(QStringList, uids);
        QFETCH(int, ok);
        QTemporaryDir folder;
        QVERIFY(makeFile(folder.filePath("record.sqlite"), RecordSchema::currentVersion, SampleRuns::mixed()));
        ProductionRecord record(fileSettings(folder.filePath("record.sqlite")));

        const RecordLookup lookup = record.lookUp(filter, 0, waitMs);
        QVERIFY2(lookup.error.isEmpty(), qPrintable(lookup.error));
        QCOMPARE(uidsOf(lookup.runs), uids);
        // Every run is counted; only program runs are units of the yield (the read "f" is none).
        const int units = uids.size() - int(uids.contains("f"));
        // runs counts every run that matches. units and passed count only program runs.
        QCOMPARE(lookup.summary.runs, uids.size());
        QCOMPARE(lookup.summary.yield.units, units);
        QCOMPARE(lookup.summary.yield.passed, ok);
        QCOMPARE(lookup.summary.yield.notPassed(), units - ok);
        // Every row expects the same stations and models, even "nothing matches". These choices
        // are therefore read from the whole file, not from the filtered runs.
        QCOMPARE(lookup.stations, (QStringList{"Bench 1", "Bench 2"}));
        // The unknown model is listed as −1 and sorts first.
        const QList<QPair<int, QString>> models{{-1, "NV-100W"}, {4101, "NV-100W"}, {4102, "NV-150W"}};
        QCOMPARE(lookup.models, models);

        // A limit keeps the newest runs; the summary still counts them all.
        const RecordLookup newest = record.lookUp(filter, 2, waitMs);
        QCOMPARE(uidsOf(newest.runs), uids.mid(0, 2));
        QCOMPARE(newest.summary.lines(), lookup.summary.lines());
    }

    // A unit's runs by its serial and an order's by its number, exactly or by a prefix, every
    // character of the user's text taken as itself.
    void lookUpByUnitAndOrder_data() { UnitRuns::addLookUpRows(); }

    void lookUpByUnitAndOrder()
    {
        QFETCH(QString, serial);
        QFETCH(QString, workOrder);
        QFETCH(QStringList, uids);
        QTemporaryDir folder;
        QVERIFY(makeFile(folder.filePath("units.sqlite"), RecordSchema::currentVersion, UnitRuns::runs()));
        ProductionRecord record(fileSettings(folder.filePath("units.sqlite")));
        RecordFilter filter;
        filter.unitSerial = serial;
        filter.workOrder = workOrder;
        const RecordLookup lookup = record.lookUp(filter, 0, waitMs);
        // The summary's run count must follow the same filter as the runs listed.
        QVERIFY2(lookup.error.isEmpty(), qPrintable(lookup.error));
        QCOMPARE(uidsOf(lookup.runs), uids);
        QCOMPARE(lookup.summary.runs, uids.size());
    }

    // A prefix reads a range of the serial's or the order's index, not the whole table.
    void aPrefixReadsItsIndex_data()
    {
        QTest::addColumn<QString>("serial");
        QTest::addColumn<QString>("workOrder");
        QTest::addColumn<QString>("index");
        QTest::newRow("serial") << "SN-2024*" << "" << "runs_unit_serial";
        QTest::newRow("work order") << "" << "WO-1*" << "runs_work_order";
    }

    void aPrefixReadsItsIndex()
    {
        QFETCH(QString, serial);
        QFETCH(QString, workOrder);
        QFETCH(QString, index);
        QTemporaryDir folder;
        QVERIFY(makeFile(folder.filePath("plan.sqlite"), RecordSchema::currentVersion, UnitRuns::runs()));
        RecordDatabase file(folder.filePath("plan.sqlite"));
        RecordFilter filter;
        filter.unitSerial = serial;
        filter.workOrder = workOrder;
        // Builds the same WHERE clause and bound values a look-up would use against SQLite.
        const RecordQuery::Where where = RecordQuery::whereOf(filter, RecordQuery::Engine::SQLite);
        QSqlQuery plan(file.db());
        // Uses the same ORDER BY as a look-up, so the plan is the one a real look-up gets.
        QVERIFY(plan.prepare("EXPLAIN QUERY PLAN SELECT * FROM runs" + where.clause + " ORDER BY time DESC, id DESC"));
        for (const QVariant &value : where.values)
            plan.addBindValue(value);
        QVERIFY2(plan.exec(), qPrintable(plan.lastError().text()));
        QStringList steps;
        while (plan.next())
            steps << plan.value(3).toString();
        // The prefix must show up as a range on the named index, bounded below and above, not as a
        // scan of the whole table.
        QVERIFY2(steps.join('\n').contains(QStringLiteral("INDEX %1 (%2>? AND %2<?)")
                                                .arg(index, index == "runs_work_order" ? "work_order" : "unit_serial")),
                 qPrintable(steps.join('\n')));
    }

    // The end of a prefix's range: the last character one higher, in the order of code points.
    void prefixEnd_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("end");
        // The last character is raised by one: "SN-2024" ends at "SN-2025".
        QTest::newRow("ascii") << "SN-2024" << "SN-2025";
        QTest::newRow("beyond ascii") << QString::fromUtf8("\xC3\x9C") << QString::fromUtf8("\xC3\x9D");
        // The code point after 0xD7FF is the first surrogate, which is no character, so the end
        // jumps to 0xE000.
        QTest::newRow("below the surrogates") << QString(QChar(0xD7FF)) << QString(QChar(0xE000));
        // A character stored as two UTF-16 units is raised as one code point, not unit by unit.
        QTest::newRow("beyond 16 bits") << QString::fromUtf8("a\xF0\x9F\x98\x80") << QString::fromUtf8("a\xF0\x9F\x98\x81");
        // The highest code point has nothing above it, so it is dropped and the character before
        // it is raised: "ab" plus the highest character ends at "ac".
        QTest::newRow("the highest character last")
            << "ab" + QString::fromUcs4(U"\U0010FFFF") << "ac";
        // With only highest characters there is nothing left to raise, so the end is empty.
        QTest::newRow("only the highest characters") << QString::fromUcs4(U"\U0010FFFF") << "";
    }

    void prefixEnd()
    {
        QFETCH(QString, prefix);
        QFETCH(QString, end);
        QCOMPARE(RecordQuery::prefixEnd(prefix), end);
    }

    void yieldPercentages_data()
    {
        QTest::addColumn<int>("units");
        QTest::addColumn<int>("ok");
        QTest::addColumn<int>("firstPass");
        QTest::addColumn<double>("finalYield");
        QTest::addColumn<double>("firstPassYield");
        // With no units, both percentages are −1 rather than a division by zero.
        QTest::newRow("none") << 0 << 0 << 0 << -1.0 << -1.0;
        QTest::newRow("all ok at once") << 4 << 4 << 4 << 100.0 << 100.0;
        // 2 of 3 units passed gives 200/3 ≈ 66.7 %, and 1 of 3 at the first attempt gives 100/3 ≈
        // 33.3 %.
        QTest::newRow("two of three, one at once") << 3 << 2 << 1 << 200.0 / 3 << 100.0 / 3;
        QTest::newRow("none ok") << 5 << 0 << 0 << 0.0 << 0.0;
    }

    void yieldPercentages()
    {
        QFETCH(int, units);
        QFETCH(int, ok);
        QFETCH(int, firstPass);
        QFETCH(double, finalYield);
        QFETCH(double, firstPassYield);
        Yield count;
        count.units = units;
        count.passed = ok;
        count.firstPass = firstPass;
        // QCOMPARE on doubles allows for rounding, so 200.0 / 3 matches however the percentage is
        // computed.
        QCOMPARE(count.finalYieldPercent(), finalYield);
        QCOMPARE(count.firstPassYieldPercent(), firstPassYield);
    }

    // Yield counts units, as a whole and per station and model: reads are no units, and a run
    // without a serial is a unit of its own, passed at its first run when it passed (however
    // many attempts the run took).
    void yieldCountsUnitsPerStationAndModel()
    {
        QTemporaryDir folder;
        QVERIFY(makeFile(folder.filePath("record.sqlite"), RecordSchema::currentVersion, SampleRuns::mixed()));
        ProductionRecord record(fileSettings(folder.filePath("record.sqlite")));
        const RecordLookup lookup = record.lookUp(RecordFilter(), 0, waitMs);
        QVERIFY2(lookup.error.isEmpty(), qPrintable(lookup.error));
        // 6 runs, of which 5 are program runs and so units, with 2 passed: 2 / 5 gives 40.0 %. The
        // lines per station and model follow, sorted by station and then model, with the unknown
        // model shown as "-".
        QCOMPARE(lookup.summary.lines(),
                 (QStringList{"runs 6; units 5, passed 2, first-pass yield 40.0 %, final yield 40.0 %, program runs 5, "
                              "runs passed 2",
                              "  Bench 1  -: units 1, passed 0, first-pass yield 0.0 %, final yield 0.0 %, program runs 1, "
                              "runs passed 0",
                              "  Bench 1  4101: units 2, passed 1, first-pass yield 50.0 %, final yield 50.0 %, program "
                              "runs 2, runs passed 1",
                              "  Bench 2  4102: units 2, passed 1, first-pass yield 50.0 %, final yield 50.0 %, program "
                              "runs 2, runs passed 1"}));
    }

    void migratesFromEveryOlderVersion_data()
    {
        QTest::addColumn<int>("version");
        // One row for each version from 0 up to, but not including, the current one.
        for (int version = 0; version < RecordSchema::currentVersion; ++version)
            QTest::newRow(qPrintable(QStringLiteral("version %1").arg(version))) << version;
    }

    void migratesFromEveryOlderVersion()
    {
        QFETCH(int, version);
        QTemporaryDir folder;
        const QString path = folder.filePath("record.sqlite");
        // Version 0 files hold no runs. From version 1 on, the first two sample runs are stored as
        // that version's tool stored them.
        const QVector<RunRecord> earlier = version >= 1 ? SampleRuns::mixed().mid(0, 2) : QVector<RunRecord>();
        QVERIFY(makeFile(path, version, earlier));
        {
            RecordDatabase file(path);
            // A version-0 file reads back as version −1.
            QCOMPARE(file.version(), version == 0 ? -1 : version);
        }
        RunRecord mismatch = makeRun("new", at(4, 8), 4103, "model-mismatch");
        mismatch.reason = QStringLiteral("model 4103 on the tool, 4101 expected");
        {
            // The record is closed at the end of this block before the file is opened again to
            // check it.
            ProductionRecord record(fileSettings(path));
            record.add(mismatch);
            QVERIFY(record.flush(waitMs));
            QVERIFY2(record.lastError().isEmpty(), qPrintable(record.lastError()));
        }
        RecordDatabase file(path);
        QCOMPARE(file.version(), RecordSchema::currentVersion);
        // The migrated runs keep their order before the new one, so migration neither drops nor
        // reorders them.
        QCOMPARE(file.column("SELECT uid FROM runs ORDER BY id"), uidsOf(earlier) << "new");
        QCOMPARE(file.count("outbox"), 0);
        // The runs stored before the reason was kept have none; the new one has its own.
        QStringList reasons;
        for (int run = 0; run < earlier.size(); ++run)
            reasons << QString();
        reasons << QStringLiteral("model 4103 on the tool, 4101 expected");
        QCOMPARE(file.column("SELECT reason FROM runs ORDER BY id"), reasons);
        // The stations and models to choose from hold those of the runs from before too.
        QStringList stations{mismatch.station};
        // Built as "code name" and as sorted, de-duplicated lists, to match the ORDER BY of the
        // queries below.
        QStringList models{QStringLiteral("4103 %1").arg(mismatch.modelName)};
        for (const RunRecord &run : earlier) {
            stations << run.station;
            models << QStringLiteral("%1 %2").arg(run.modelCode).arg(run.modelName);
        }
        stations.removeDuplicates();
        stations.sort();
        models.removeDuplicates();
        models.sort();
        QCOMPARE(file.column("SELECT station FROM stations ORDER BY station"), stations);
        QCOMPARE(file.column("SELECT model_code || ' ' || model_name FROM models ORDER BY 1"), models);
        // SQLite's own check must find the migrated file sound.
        QCOMPARE(file.value("PRAGMA integrity_check").toString(), QString("ok"));
    }

    // A look-up on a file already at the current version must leave its bytes unchanged: no
    // migration and no write.
    void aCurrentFileIsOnlyReadByALookUp()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath("record.sqlite");
        QVERIFY(makeFile(path, RecordSchema::currentVersion, SampleRuns::mixed()));
        const QByteArray before = contentOf(path);
        {
            ProductionRecord record(fileSettings(path));
            QCOMPARE(record.lookUp(RecordFilter(), 0, waitMs).runs.size(), 6);
        }
        QCOMPARE(contentOf(path), before);
    }

    void tablesMissingForTheirVersionAreSaidAsDamaged_data()
    {
        QTest::addColumn<QString>("dropped");
        QTest::newRow("runs") << "runs";
        QTest::newRow("outbox") << "outbox";
    }

    // A record whose version names tables it lacks is not patched up behind the user's back:
    // it is said to be damaged, which table is missing, and it is left as it is.
    void tablesMissingForTheirVersionAreSaidAsDamaged()
    {
        QFETCH(QString, dropped);
        QTemporaryDir folder;
        const QString path = folder.filePath("record.sqlite");
        QVERIFY(makeFile(path, RecordSchema::currentVersion, SampleRuns::mixed().mid(0, 2)));
        {
            RecordDatabase file(path);
            // The table is dropped and the file closed before its bytes are taken as the state to
            // keep.
            QVERIFY(file.exec("DROP TABLE " + dropped));
        }
        const QByteArray before = contentOf(path);
        {
            ProductionRecord record(fileSettings(path));
            const QString problem = record.storeProblem(waitMs);
            QVERIFY2(problem.contains(QStringLiteral("is damaged: its table %1 is missing").arg(dropped))
                         && problem.contains(path),
                     qPrintable(problem));
            // The run cannot be stored in a damaged file, so flushing it fails and the record
            // turns read-only.
            record.add(makeRun("new", at(4, 8), 4101, "ok"));
            QVERIFY(!record.flush(waitMs));
            QVERIFY(record.isReadOnly());
        }
        QCOMPARE(contentOf(path), before);
    }

    void aNewerVersionIsOpenedReadOnlyAndNeverChanged()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath("record.sqlite");
        QVERIFY(makeFile(path, RecordSchema::currentVersion, SampleRuns::mixed().mid(0, 2)));
        const int newer = RecordSchema::currentVersion + 1;
        {
            RecordDatabase file(path);
            // Imitates a newer tool: an added column and a version one above the current.
            QVERIFY(file.exec("ALTER TABLE runs ADD COLUMN lamp_serial TEXT"));
            QVERIFY(file.exec(QStringLiteral("UPDATE schema_version SET version = %1").arg(newer)));
        }
        const QByteArray before = contentOf(path);
        {
            ProductionRecord record(fileSettings(path));
            QSignalSpy readOnly(&record, &ProductionRecord::readOnlyChanged);
            QSignalSpy errors(&record, &ProductionRecord::errorOccurred);
            record.add(makeRun("new", at(4, 8), 4101, "ok"));
            QVERIFY(!record.flush(waitMs));
            QVERIFY(record.isReadOnly());
            // The reason must say it is a newer version, name the file and give the version found.
            QVERIFY2(record.readOnlyReason().contains("newer version") && record.readOnlyReason().contains(path)
                         && record.readOnlyReason().contains(QStringLiteral("record version %1").arg(newer)),
                     qPrintable(record.readOnlyReason()));
            QVERIFY(record.lastError().contains(record.readOnlyReason()));
            // The refused run stays queued rather than being dropped.
            QCOMPARE(record.unsavedCount(), 1);
            // The signal may have been sent before the spy waits, so either the wait catches it or
            // it has already been counted once. Its argument must be true.
            QVERIFY(readOnly.wait(waitMs) || readOnly.count() == 1);
            QCOMPARE(readOnly.first().at(0).toBool(), true);
            QVERIFY(errors.count() == 1 || errors.wait(waitMs));

            // Reading it still works.
            const RecordLookup lookup = record.lookUp(RecordFilter(), 0, waitMs);
            QVERIFY2(lookup.error.isEmpty(), qPrintable(lookup.error));
            QCOMPARE(uidsOf(lookup.runs), (QStringList{"b", "a"}));
        }
        QCOMPARE(contentOf(path), before);
    }

    void aDamagedFileIsLeftAsItIs_data()
    {
        QTest::addColumn<bool>("recordFirst");   // a record file whose later pages are overwritten
        QTest::newRow("not a database") << false;
        QTest::newRow("damaged pages") << true;
    }

    void aDamagedFileIsLeftAsItIs()
    {
        QFETCH(bool, recordFirst);
        QTemporaryDir folder;
        const QString path = folder.filePath("record.sqlite");
        if (recordFirst) {
            QVERIFY(makeFile(path, RecordSchema::currentVersion, SampleRuns::mixed()));
            QByteArray content = contentOf(path);
            const int pageSize = 4096;
            QVERIFY(content.size() > pageSize);
            // Keeps the first 4096 bytes and overwrites all the rest with 'Z'. The file still
            // starts like a database, but its later pages are unreadable.
            content.replace(pageSize, content.size() - pageSize, QByteArray(content.size() - pageSize, 'Z'));
            QVERIFY(writeFile(path, content));
        } else {
            // Text repeated 200 times, with nothing of a database's header.
            QVERIFY(writeFile(path, QByteArray("production runs, but not a database\n").repeated(200)));
        }
        const QByteArray before = contentOf(path);
        {
            ProductionRecord record(fileSettings(path));
            record.add(makeRun("new", at(4, 8), 4101, "ok"));
            QVERIFY(!record.flush(waitMs));
            QVERIFY(record.isReadOnly());
            QVERIFY2(record.lastError().contains("is damaged or is not a production record")
                         && record.lastError().contains(path),
                     qPrintable(record.lastError()));
            // The run is kept and not lost. The look-up must report an error rather than give a
            // partial list.
            QCOMPARE(record.unsavedCount(), 1);
            // A damaged file must give a look-up error, not an empty or partial list.
            QVERIFY(!record.lookUp(RecordFilter(), 0, waitMs).error.isEmpty());
        }
        QCOMPARE(contentOf(path), before);
    }

    void aLockedFileKeepsTheRunsUntilItIsFree_data()
    {
        QTest::addColumn<QString>("lock");
        QTest::newRow("write lock") << "BEGIN IMMEDIATE";
        QTest::newRow("exclusive lock") << "BEGIN EXCLUSIVE";
    }

    void aLockedFileKeepsTheRunsUntilItIsFree()
    {
        QFETCH(QString, lock);
        QTemporaryDir folder;
        const QString path = folder.filePath("record.sqlite");
        ProductionRecord record(fileSettings(path));
        QSignalSpy errors(&record, &ProductionRecord::errorOccurred);
        QSignalSpy cleared(&record, &ProductionRecord::errorCleared);
        record.add(makeRun("before", at(1, 8), 4101, "ok"));
        QVERIFY(record.flush(waitMs));

        // A second connection with a busy timeout of 0, so its own BEGIN fails at once instead of
        // waiting. Its open transaction holds the lock until ROLLBACK.
        RecordDatabase other(path, QStringLiteral("QSQLITE_BUSY_TIMEOUT=0"));
        QVERIFY2(other.exec(lock), qPrintable(other.errorText()));
        record.add(makeRun("while 1", at(1, 9), 4101, "ok"));
        record.add(makeRun("while 2", at(1, 10), 4101, "failed"));
        // Both runs stay queued. The message says the file is locked. The record stays writable
        // because a lock is passing.
        QVERIFY(!record.flush(waitMs));
        QCOMPARE(record.unsavedCount(), 2);
        QVERIFY2(record.lastError().contains("is locked by another program"), qPrintable(record.lastError()));
        QVERIFY(!record.isReadOnly());
        QVERIFY(errors.count() == 1 || errors.wait(waitMs));

        // Releasing the lock lets the next flush store the queued runs after the earlier one, in
        // the order added, and clears the error.
        QVERIFY(other.exec("ROLLBACK"));
        QVERIFY(record.flush(waitMs));
        QCOMPARE(record.unsavedCount(), 0);
        QVERIFY(record.lastError().isEmpty());
        QVERIFY(cleared.count() == 1 || cleared.wait(waitMs));
        QCOMPARE(other.column("SELECT uid FROM runs ORDER BY id"), (QStringList{"before", "while 1", "while 2"}));
    }

    // As root the file is opened by an unprivileged copy of this program.
    void aReadOnlyFileIsNeverWritten()
    {
#ifdef Q_OS_UNIX
        // In the copied child: writing fails, the record turns read-only, the run stays queued and
        // the two stored runs can still be read. The message is printed so the parent can find it
        // in the child's output.
        if (isChild()) {
            ProductionRecord record(fileSettings(qEnvironmentVariable(childFileVariable)));
            record.add(makeRun("new", at(4, 8), 4101, "ok"));
            QVERIFY(!record.flush(waitMs));
            QVERIFY(record.isReadOnly());
            QCOMPARE(record.unsavedCount(), 1);
            QCOMPARE(record.lookUp(RecordFilter(), 0, waitMs).runs.size(), 2);
            qInfo("message: %s", qPrintable(record.lastError()));
            return;
        }
        QTemporaryDir folder;
        // The unprivileged child must be able to reach the temporary folder.
        QVERIFY(CopiedTestProgram::openToEveryone(folder.path()));
        const QString path = folder.filePath("record.sqlite");
        QVERIFY(makeFile(path, RecordSchema::currentVersion, SampleRuns::mixed().mid(0, 2)));
        // Read permission only, for owner, group and others.
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        const QByteArray before = contentOf(path);

        CopiedTestProgram child;
        QVERIFY2(runInChild(child, path), qPrintable(child.errorText()));
        QVERIFY2(child.passed(), qPrintable(child.output()));
        QVERIFY2(child.output().contains(QStringLiteral("message: The production record file %1 is read-only").arg(path)),
                 qPrintable(child.output()));
        QCOMPARE(contentOf(path), before);
#else
        QSKIP("needs Unix permission bits");
#endif
    }

    // The disk takes no more (a limit on file size stands in for a full disk): the run stays
    // queued, and the runs stored before are all there and the file is sound.
    void aFullDiskKeepsWhatWasStored()
    {
#ifdef Q_OS_UNIX
        if (isChild()) {
            // Past the limit a write fails with EFBIG instead of the signal ending the process.
            std::signal(SIGXFSZ, SIG_IGN);
            // The parent passes the file's current size, so any growth of the file goes past the
            // limit.
            const rlim_t bytes = qEnvironmentVariable(childSizeLimitVariable).toULongLong();
            const struct rlimit limit = {bytes, bytes};
            QCOMPARE(::setrlimit(RLIMIT_FSIZE, &limit), 0);
            ProductionRecord record(fileSettings(qEnvironmentVariable(childFileVariable)));
            RunRecord large = makeRun("large", at(4, 8), 4101, "ok");
            // 40000 characters of settings make the insert need more room than the file has now.
            large.settingsWritten = QString(40000, QLatin1Char('7'));
            record.add(large);
            QVERIFY(!record.flush(waitMs));
            QCOMPARE(record.unsavedCount(), 1);
            QVERIFY(!record.isReadOnly());
            qInfo("message: %s", qPrintable(record.lastError()));
            return;
        }
        QTemporaryDir folder;
        QVERIFY(CopiedTestProgram::openToEveryone(folder.path()));
        const QString path = folder.filePath("record.sqlite");
        QVERIFY(makeFile(path, RecordSchema::currentVersion, SampleRuns::mixed()));
        // The file and its folder are made writable for everyone, so the unprivileged child
        // reaches the write itself and fails only on the size limit. The folder also lets it make
        // the files SQLite keeps beside the database.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup
                                        | QFile::ReadOther | QFile::WriteOther);
        QVERIFY(CopiedTestProgram::openToEveryone(folder.path()));
        QFile::setPermissions(folder.path(), QFile::permissions(folder.path()) | QFile::WriteOther | QFile::WriteGroup);

        CopiedTestProgram child;
        const QMap<QString, QString> limit{{childSizeLimitVariable, QString::number(QFileInfo(path).size())}};
        QVERIFY2(runInChild(child, path, limit), qPrintable(child.errorText()));
        QVERIFY2(child.passed(), qPrintable(child.output()));
        // Either message is accepted, depending on how the failed write shows up.
        QVERIFY2(child.output().contains(QStringLiteral("message: The production record file %1 could not be written")
                                             .arg(path))
                     || child.output().contains(QStringLiteral("message: The disk of the production record file %1 is full")
                                                    .arg(path)),
                 qPrintable(child.output()));

        // After the child ends, the file must pass SQLite's integrity check and still hold every
        // run stored before.
        RecordDatabase file(path);
        QCOMPARE(file.value("PRAGMA integrity_check").toString(), QString("ok"));
        QCOMPARE(file.column("SELECT uid FROM runs ORDER BY id"), uidsOf(SampleRuns::mixed()));
#else
        QSKIP("needs a file size limit (setrlimit)");
#endif
    }

    // Once a server has failed, new runs go into the file at once without trying it again (a
    // server that hangs would hold them up); the retry and a flush try it.
    void aServerThatFailedIsNotTriedForEachRun()
    {
        ClosingServer closing;
        QVERIFY(closing.port() != 0);
        QTemporaryDir folder;
        RecordSettings settings = fileSettings(folder.filePath("record.sqlite"));
        settings.serverHost = QStringLiteral("127.0.0.1");
        settings.serverPort = closing.port();
        settings.serverUser = QStringLiteral("nobody");
        ProductionRecord record(settings);
        QSignalSpy errors(&record, &ProductionRecord::errorOccurred);
        QSignalSpy stored(&record, &ProductionRecord::runsStored);
        // Opening the record tries the server once, and the error arrives when that fails.
        QVERIFY(errors.wait(waitMs));   // opening tried the server
        // The server sees the connection in this thread's event loop, maybe after the error.
        // The client may try once more (without SSL) right after: let it.
        QTRY_VERIFY_WITH_TIMEOUT(closing.connections() > 0, waitMs);
        // Gives a retry by the client time to land, so later connections are not mistaken for
        // per-run attempts.
        QTest::qWait(300);
        const int triedAtStart = closing.connections();
        // The message names the host, the port and the path after them.
        QVERIFY2(record.lastError().contains(QStringLiteral("The record server 127.0.0.1:%1/ledconfig cannot take runs")
                                                 .arg(closing.port())),
                 qPrintable(record.lastError()));

        for (int run = 1; run <= 5; ++run)
            record.add(makeRun(QString::number(run), at(1, 8 + run), 4101, "ok"));
        // All five runs reach the file without a new connection to the server. They wait to be
        // sent, and none waits to be saved.
        QTRY_COMPARE_WITH_TIMEOUT(stored.count(), 5, waitMs);
        QCOMPARE(closing.connections(), triedAtStart);
        QCOMPARE(record.unsentCount(), 5);
        QCOMPARE(record.unsavedCount(), 0);

        // A flush tries the server again, which adds connections. The five runs stay unsent and
        // are held in the outbox table.
        QVERIFY(record.flush(waitMs));
        QVERIFY(closing.connections() > triedAtStart);
        QCOMPARE(record.unsentCount(), 5);
        RecordDatabase file(settings.file);
        QCOMPARE(file.count("outbox"), 5);
    }

    // Text of every kind goes in as bound values: it is stored, found by a filter and exported as given.
    void textOfAnyKindIsStoredFoundAndExportedAsGiven_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("exported");   // the field as it reads back from the CSV
        QTest::newRow("quotes") << "Bench \"A\" 'east'" << "Bench \"A\" 'east'";
        QTest::newRow("commas") << "Line 2, bench 3," << "Line 2, bench 3,";
        QTest::newRow("line breaks") << "two\r\nlines\nhere" << "two\r\nlines\nhere";
        // A field starting with =, +, − or @ is exported with a leading apostrophe, so a
        // spreadsheet reads it as text and not as a formula.
        QTest::newRow("formula") << "=cmd|' /C calc'!A0" << "'=cmd|' /C calc'!A0";
        QTest::newRow("plus") << "+1" << "'+1";
        QTest::newRow("minus") << "-2+3" << "'-2+3";
        QTest::newRow("at") << "@SUM(1)" << "'@SUM(1)";
        // Stored as a bound value, the text is kept as written, and the runs table is still there
        // afterwards.
        QTest::newRow("SQL") << "x'); DROP TABLE runs; --" << "x'); DROP TABLE runs; --";
        // Placeholder-like characters in the text are not taken as parameters, because the text is
        // a value and not part of the statement.
        QTest::newRow("question marks") << "? ?1 :name $1" << "? ?1 :name $1";
        QTest::newRow("not ASCII") << QString::fromUtf8("Müller – Nürnberg 東") << QString::fromUtf8("Müller – Nürnberg 東");
    }

    void textOfAnyKindIsStoredFoundAndExportedAsGiven()
    {
        QFETCH(QString, text);
        QFETCH(QString, exported);
        QTemporaryDir folder;
        ProductionRecord record(fileSettings(folder.filePath("record.sqlite")));
        RunRecord run = makeRun("tricky", at(1, 8), 4101, "ok");
        // The same text goes into six text fields at once, so each is checked through storage, the
        // filter and the export.
        run.station = run.operatorName = run.toolSerial = run.modelName = run.settingsWritten = run.valuesReadBack = text;
        // The plain run is added first, so the tricky one gets id 2 and the station filter has
        // another run to leave out.
        record.add(makeRun("plain", at(1, 7), 4101, "ok"));
        record.add(run);
        QVERIFY(record.flush(waitMs));

        RecordFilter byStation;
        byStation.station = text;
        const RecordLookup lookup = record.lookUp(byStation, 0, waitMs);
        QVERIFY2(lookup.error.isEmpty(), qPrintable(lookup.error));
        QCOMPARE(lookup.runs.size(), 1);
        QCOMPARE(lookup.runs.first(), stored(run, 2));

        const QString csv = folder.filePath("runs.csv");
        const RecordExport outcome = record.exportCsv(byStation, csv, waitMs);
        QVERIFY2(outcome.error.isEmpty(), qPrintable(outcome.error));
        QCOMPARE(outcome.runs, 1);
        QList<QStringList> lines;
        // The export must parse back as CSV: a header and one line for the single matching run.
        QVERIFY(CsvText::parse(contentOf(csv), &lines));
        QCOMPARE(lines.size(), 2);
        const QStringList header = CsvExport::header();
        // Columns are found by name in the export's own header, not by position.
        for (const char *column : {"station", "operator", "tool_serial", "model_name", "settings_written",
                                   "values_read_back"})
            QCOMPARE(lines.at(1).at(header.indexOf(column)), exported);
        QCOMPARE(lines.at(1).at(header.indexOf("model_code")), QString("4101"));
        QCOMPARE(lines.at(1).at(header.indexOf("uid")), QString("tricky"));
        // Both runs are still there after the station text went in and was exported.
        QCOMPARE(record.lookUp(RecordFilter(), 0, waitMs).runs.size(), 2);
    }

    // Pages read on from the last run shown: no run twice, none left out, in the order of one
    // look-up, also where a page ends between runs of the same time.
    void pagesGoOnWhereTheLastOneEnded()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath("record.sqlite");
        QVector<RunRecord> runs;
        for (int i = 0; i < 50; ++i)
            runs << makeRun(QStringLiteral("r%1").arg(i), at(2, 8).addSecs(i / 3), 4101 + i % 2, "ok");
        QVERIFY(makeFile(path, RecordSchema::currentVersion, runs));
        ProductionRecord record(fileSettings(path));
        RecordFilter filter;
        filter.modelCode = 4101;
        const QStringList whole = uidsOf(record.lookUp(filter, 0, waitMs).runs);
        QCOMPARE(whole.size(), 25);

        // Sizes that divide 25 and sizes that do not, plus 25 itself, whose second page is empty.
        for (const int pageSize : {1, 2, 3, 7, 25}) {
            QStringList paged;
            RecordFilter next = filter;
            for (;;) {
                const RecordLookup page = record.lookUp(next, pageSize, waitMs);
                QVERIFY2(page.error.isEmpty(), qPrintable(page.error));
                paged << uidsOf(page.runs);
                // A page shorter than asked for is the last one. A full page is followed by one
                // more look-up.
                if (page.runs.size() < pageSize)
                    break;
                // The next page starts after the last run shown, so runs with the same time are
                // neither repeated nor skipped.
                next.continueAfter(page.runs.last());
            }
            QCOMPARE(paged, whole);
        }
    }

    // The summary counts whole hours from the hourly counts and the rest from the runs: for
    // every kind of filter it must count what the runs themselves say, wherever its ends lie.
    void summaryCountsWhatTheRunsSayWhereverItsEndsLie_data()
    {
        QTest::addColumn<QDateTime>("from");
        QTest::addColumn<QDateTime>("to");
        QTest::addColumn<int>("modelCode");
        QTest::addColumn<QStringList>("results");
        QTest::addColumn<QString>("station");
        QTest::addColumn<QString>("action");
        const QDateTime none;
        const int any = RecordFilter::anyModel;
        const QDateTime start = at(2, 0);
        QTest::newRow("everything") << none << none << any << QStringList() << QString() << QString();
        // Both ends fall on hour boundaries, 3 h and 30 h after the start of day 2.
        QTest::newRow("whole hours") << start.addSecs(3 * 3600) << start.addSecs(30 * 3600) << any << QStringList()
                                     << QString() << QString();
        // Ends a few seconds or minutes off the hour, so partial hours at both ends must be
        // counted from the runs.
        QTest::newRow("odd ends") << start.addSecs(3 * 3600 + 1234) << start.addSecs(30 * 3600 + 77) << any
                                  << QStringList() << QString() << QString();
        // Both ends lie inside the same hour, so no whole hour can be taken from the hourly
        // counts.
        QTest::newRow("within one hour") << start.addSecs(5 * 3600 + 60) << start.addSecs(5 * 3600 + 3000) << any
                                         << QStringList() << QString() << QString();
        QTest::newRow("across one hour's end") << start.addSecs(5 * 3600 + 3000) << start.addSecs(6 * 3600 + 600)
                                               << any << QStringList() << QString() << QString();
        QTest::newRow("from only, odd") << start.addSecs(20 * 3600 + 999) << none << any << QStringList() << QString()
                                        << QString();
        QTest::newRow("to only, odd") << none << start.addSecs(9 * 3600 + 5) << any << QStringList() << QString()
                                      << QString();
        QTest::newRow("a model") << start.addSecs(2 * 3600 + 17) << none << 4102 << QStringList() << QString()
                                 << QString();
        QTest::newRow("unknown model") << none << none << -1 << QStringList() << QString() << QString();
        QTest::newRow("failures") << start.addSecs(1800) << start.addSecs(40 * 3600 + 1800) << any
                                  << QStringList{"failed", "verify-failed"} << QString() << QString();
        QTest::newRow("a station and action") << start.addSecs(100) << none << any << QStringList() << "Bench 2"
                                              << "program";
        QTest::newRow("reads") << none << none << any << QStringList() << QString() << "read";
    }

    void summaryCountsWhatTheRunsSayWhereverItsEndsLie()
    {
        QFETCH(QDateTime, from);
        QFETCH(QDateTime, to);
        QFETCH(int, modelCode);
        QFETCH(QStringList, results);
        QFETCH(QString, station);
        QFETCH(QString, action);
        // Runs every 7 min 13 s over two days: two stations, two models and an unknown one, reads
        // and program runs, passes at the first or second attempt, failures, and nothing written.
        QVector<RunRecord> runs;
        const QStringList resultNames{"ok", "ok", "failed", "ok", "verify-failed", "ok", "timeout"};
        // 433 s apart is 7 min 13 s, so 400 runs cover about 48 hours. Every fifth run (i % 5 ==
        // 4) has an unknown model and the rest alternate 4101 and 4102. Runs with i % 3 == 0 are
        // on Bench 2. Runs with i % 11 == 3 are reads.
        for (int i = 0; i < 400; ++i) {
            RunRecord run = SampleRuns::make(QStringLiteral("s%1").arg(i), at(2, 0).addSecs(i * 433),
                                             i % 5 == 4 ? -1 : 4101 + i % 2, resultNames.at(i % resultNames.size()),
                                             i % 3 == 0 ? QStringLiteral("Bench 2") : QStringLiteral("Bench 1"),
                                             i % 11 == 3 ? QStringLiteral("read") : QStringLiteral("program"));
            // Runs with i % 13 == 0 write nothing (0 attempts). The others take 1 + i % 4 % 2
            // attempts, so i = 1 takes 2 and i = 2 takes 1.
            run.attempts = i % 13 == 0 ? 0 : 1 + i % 4 % 2;
            runs << run;
        }
        QTemporaryDir folder;
        const QString path = folder.filePath("record.sqlite");
        QVERIFY(makeFile(path, RecordSchema::currentVersion, runs));
        {
            RecordDatabase file(path);   // a run sent again counts once
            QVERIFY(RunsTable(file.db()).insert(runs.at(7)));
        }
        RecordFilter filter;
        filter.from = from;
        filter.to = to;
        filter.modelCode = modelCode;
        filter.results = results;
        filter.station = station;
        filter.action = action;

        RecordSummary expected;
        // Works out the expected summary from the runs themselves with the same filter. Each run
        // is counted once, so the run stored twice must not be counted twice.
        for (const RunRecord &run : runs) {
            if ((from.isValid() && run.time < from) || (to.isValid() && run.time >= to)
                || (modelCode != RecordFilter::anyModel && run.modelCode != modelCode)
                || (!results.isEmpty() && !results.contains(run.result))
                || (!station.isEmpty() && run.station != station) || (!action.isEmpty() && run.action != action))
                continue;
            ++expected.runs;
            // Reads, and program runs that wrote nothing, count as runs but not as units.
            if (run.action != "program" || run.attempts == 0)
                continue;
            // No serials: each run is a unit, at its first (and only) run.
            const int passed = run.result == "ok" ? 1 : 0;
            const Yield count{1, passed, passed, 1, passed};
            expected.yield += count;
            // One group per station and model. The first run of a pair starts the group.
            auto group = std::find_if(expected.groups.begin(), expected.groups.end(), [&](const YieldGroup &g) {
                return g.station == run.station && g.modelCode == run.modelCode;
            });
            if (group == expected.groups.end()) {
                expected.groups.append(YieldGroup{run.station, run.modelCode, run.modelName, count, 0});
                continue;
            }
            group->yield += count;
        }
        // Sorted by station and then model, the order in which the summary lists its groups.
        std::sort(expected.groups.begin(), expected.groups.end(), [](const YieldGroup &a, const YieldGroup &b) {
            return a.station != b.station ? a.station < b.station : a.modelCode < b.modelCode;
        });
        // Guards against a row whose filter matches nothing.
        QVERIFY(expected.runs > 0);

        ProductionRecord record(fileSettings(path));
        // Asks for a single run, so the check also covers a summary that counts beyond the limit.
        const RecordLookup lookup = record.lookUp(filter, 1, waitMs);
        QVERIFY2(lookup.error.isEmpty(), qPrintable(lookup.error));
        QCOMPARE(lookup.summary.lines(), expected.lines());
        QCOMPARE(lookup.summary.runs, expected.runs);
    }

    // Look-ups asked for while one runs: only the newest is read, the ones between are dropped.
    void aNewerLookUpDropsTheWaitingOnes()
    {
        QTemporaryDir folder;
        ProductionRecord record(fileSettings(folder.filePath("record.sqlite")));
        record.add(makeRun("a", at(1, 8), 4101, "ok"));
        QVERIFY(record.flush(waitMs));
        QSignalSpy answered(&record, &ProductionRecord::lookedUp);
        // Three requests in a row. The middle one must never be answered. The first may be
        // answered if it had already started, and the newest must be answered last.
        const quint64 first = record.requestLookUp(RecordFilter(), 0);
        const quint64 between = record.requestLookUp(RecordFilter(), 0);
        const quint64 newest = record.requestLookUp(RecordFilter(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!answered.isEmpty() && answered.last().at(0).toULongLong() == newest, waitMs);
        QVERIFY(record.flush(waitMs));   // everything queued before has run
        QList<quint64> tickets;
        for (const QList<QVariant> &answer : answered)
            tickets << answer.at(0).toULongLong();
        QVERIFY2(!tickets.contains(between), qPrintable(QString::number(tickets.size())));
        // At most two answers: the newest alone, or the first followed by the newest.
        QVERIFY(tickets.size() <= 2 && (tickets.size() == 1 || tickets.first() == first));
        QCOMPARE(answered.last().at(1).value<RecordLookup>().runs.size(), 1);
    }

    // An export reports its progress against the number of runs, and a cancelled one leaves the
    // file that was there as it was.
    void anExportShowsProgressAndACancelledOneWritesNothing()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath("record.sqlite");
        QVector<RunRecord> runs;
        for (int i = 0; i < 2500; ++i)
            runs << makeRun(QStringLiteral("r%1").arg(i), at(2, 8).addSecs(i), 4101, "ok");
        QVERIFY(makeFile(path, RecordSchema::currentVersion, runs));
        RecordStatus status;
        // Driven through the worker directly, which takes a progress callback and a cancel flag.
        RecordWorker worker(fileSettings(path), &status);
        worker.start();

        QList<QPair<int, int>> steps;
        const QString csv = folder.filePath("runs.csv");
        const RecordExport outcome =
            worker.exportCsv(RecordFilter(), csv, [&](int written, int total) { steps.append({written, total}); });
        QCOMPARE(outcome.runs, 2500);
        // Progress is reported at 0 and after every 1000 runs written, always against the total of
        // 2500.
        QCOMPARE(steps, (QList<QPair<int, int>>{{0, 2500}, {1000, 2500}, {2000, 2500}}));
        // A header line plus one line per run.
        QCOMPARE(contentOf(csv).count('\n'), 2501);

        const QByteArray before = contentOf(csv);
        // Set from the progress callback once 1000 runs are written. The export checks it while
        // writing.
        std::atomic_bool cancelled{false};
        int seen = 0;
        const RecordExport stopped = worker.exportCsv(
            RecordFilter(), csv,
            [&](int written, int) {
                if (written >= 1000)
                    cancelled = true;
                ++seen;
            },
            &cancelled);
        // A cancelled export is no error. The file from the previous export is left byte for byte
        // as it was.
        QVERIFY(stopped.cancelled);
        QVERIFY(stopped.error.isEmpty());
        QCOMPARE(contentOf(csv), before);
        // At least the 0 and 1000 progress calls came before the export stopped.
        QVERIFY(seen >= 2);
        worker.shutDown();
    }

    void anExportThatCannotBeWrittenSaysWhy()
    {
        QTemporaryDir folder;
        ProductionRecord record(fileSettings(folder.filePath("record.sqlite")));
        record.add(makeRun("a", at(1, 8), 4101, "ok"));
        QVERIFY(record.flush(waitMs));
        // The folder "missing" does not exist, so the CSV cannot be written there.
        const QString csv = folder.filePath("missing/runs.csv");
        const RecordExport outcome = record.exportCsv(RecordFilter(), csv, waitMs);
        QVERIFY2(outcome.error.startsWith(QStringLiteral("The file %1 cannot be written").arg(csv)),
                 qPrintable(outcome.error));
        // A failed export reports no runs written.
        QCOMPARE(outcome.runs, 0);
    }
};

// Runs the tests with a QCoreApplication and no GUI. Its event loop delivers the record's signals
// to the spies.
QTEST_GUILESS_MAIN(ProductionRecordTest)
#include "tst_ProductionRecord.moc"

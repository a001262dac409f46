// The line figures (records/LineFigures) of a morning of two stations, read from an SQLite file
// and, when the test command started one, from the PostgreSQL server: periods that take whole
// hours (the hourly counts), parts of hours (the runs) and both, by station and by model.
#include "records/ProductionRecord.h"
#include "support/LineRuns.h"
#include "support/RecordDatabase.h"
#include "support/TestServer.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Milliseconds each record call may wait, for sending as well as for lookups.
const int waitMs = 30000;

// All runs, then the yield (see Yield) and the program runs retried.
struct Expected
{
    // The order matches the brace lists below: runs, then the five Yield values in Yield's own
    // order, then retried.
    int runs, units, passed, firstPass, programRuns, runsPassed, retried;
};
}
// Lets QTest::addColumn and QFETCH carry Expected in the data rows.
Q_DECLARE_METATYPE(Expected)

class LineFiguresTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir folder;
    // The SQLite record written once in initTestCase and read by every sqlite row.
    QString sqliteFile;

    // The record of the engine the row names, holding the runs.
    std::unique_ptr<ProductionRecord> recordOn(const QString &engine)
    {
        // The sqlite engine reads the prepared file; any other name means the server, reached with
        // TestServer's settings and a station file of its own in the temporary folder.
        if (engine == QLatin1String("sqlite"))
            return std::make_unique<ProductionRecord>([this] {
                RecordSettings settings;
                settings.file = sqliteFile;
                return settings;
            }());
        const QString file = folder.filePath(QStringLiteral("server-station.sqlite"));
        return std::make_unique<ProductionRecord>(TestServer::settings(file));
    }

    static void fillServer()
    {
        {
            // The inner scope closes this connection before the record below fills the server;
            // dropping the tables keeps earlier rows out of the counts.
            RecordDatabase server(TestServer::settings(QString()));
            QVERIFY2(server.isOpen(), qPrintable(server.errorText()));
            QVERIFY2(server.dropRecordTables(), qPrintable(server.errorText()));
        }
        RecordSettings settings = TestServer::settings(QString());
        QTemporaryDir station;
        // The station's file lives in a temporary folder that is removed when fillServer returns.
        settings.file = station.filePath(QStringLiteral("fill.sqlite"));
        ProductionRecord record(settings);
        for (const RunRecord &run : LineRuns::runs())
            record.add(run);
        // flush waits until the runs are sent; an unsent count of 0 confirms that all of them went
        // through.
        QVERIFY(record.flush(waitMs));
        QCOMPARE(record.unsentCount(), 0);
        // Sent from another station file, so the server receives the first three runs a second
        // time.
        sendSomeAgain(TestServer::settings(QString()), station.filePath(QStringLiteral("again.sqlite")));
    }

    // Runs a station sends a second time (its note that the first went through was lost) are
    // in the record once and counted once.
    static void sendSomeAgain(RecordSettings settings, const QString &file)
    {
        settings.file = file;
        ProductionRecord again(settings);
        for (const RunRecord &run : LineRuns::runs().mid(0, 3))
            again.add(run);
        QVERIFY(again.flush(waitMs));
        QCOMPARE(again.unsentCount(), 0);
    }

    static QStringList engines()
    {
        // Every data row is made once per engine; the server is included only when it is set.
        return TestServer::isSet() ? QStringList{"sqlite", "postgres"} : QStringList{"sqlite"};
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(folder.isValid());
        sqliteFile = folder.filePath(QStringLiteral("line.sqlite"));
        QVERIFY(LineRuns::writeTo(sqliteFile));
        // Same file, default settings otherwise: the first three runs are added to the SQLite
        // record a second time as well.
        sendSomeAgain(RecordSettings(), sqliteFile);
        if (TestServer::isSet())
            fillServer();
        else
            qInfo("PostgreSQL: not set (LEDCONFIG_TEST_PG_*), the figures are read from SQLite only");
    }

    void countsOfAPeriodStationAndModel_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<RecordFilter>("filter");
        QTest::addColumn<Expected>("expected");
        // Defaults leave station and model open, and an invalid QDateTime leaves that end of the
        // period open.
        const auto filter = [](const QDateTime &from, const QDateTime &to, const QString &station = QString(),
                               int model = RecordFilter::anyModel) {
            RecordFilter made;
            made.from = from;
            made.to = to;
            made.station = station;
            made.modelCode = model;
            return made;
        };
        for (const QString &engine : engines()) {
            const QByteArray on = " on " + engine.toUtf8();
            QTest::newRow("the whole record" + on) << engine << RecordFilter() << Expected{11, 7, 4, 3, 9, 4, 3};
            QTest::newRow("from part of an hour on" + on)
                << engine << filter(LineRuns::at(8, 25), QDateTime()) << Expected{9, 6, 3, 3, 7, 3, 2};
            // From 9:00 to 10:00 the period is exactly one whole hour.
            QTest::newRow("one whole hour" + on)
                << engine << filter(LineRuns::at(9, 0), LineRuns::at(10, 0)) << Expected{3, 2, 1, 1, 2, 1, 0};
            // Hour 8 whole and the first ten minutes of hour 9, so both kinds of count are joined.
            QTest::newRow("whole hours, then part of one" + on)
                << engine << filter(LineRuns::at(8, 0), LineRuns::at(9, 10)) << Expected{5, 4, 3, 2, 5, 3, 2};
            // From 8:15 to 8:35, a part of a single hour.
            QTest::newRow("within one hour" + on)
                << engine << filter(LineRuns::at(8, 15), LineRuns::at(8, 35)) << Expected{2, 2, 1, 1, 2, 1, 1};
            QTest::newRow("one station" + on)
                << engine << filter(QDateTime(), QDateTime(), LineRuns::stationB) << Expected{5, 3, 1, 1, 4, 1, 1};
            QTest::newRow("one model" + on)
                << engine << filter(QDateTime(), QDateTime(), QString(), 4101) << Expected{6, 4, 3, 2, 5, 3, 2};
            QTest::newRow("until an hour, one station" + on)
                << engine << filter(QDateTime(), LineRuns::at(9, 0), LineRuns::stationA) << Expected{3, 2, 2, 1, 3, 2, 2};
            // A model with no runs gives all zeros, not an error.
            QTest::newRow("a model nobody made" + on)
                << engine << filter(QDateTime(), QDateTime(), QString(), 4999) << Expected{0, 0, 0, 0, 0, 0, 0};
            RecordFilter failures;
            // Every result but the first; with it, no unit and no run counts as passed in the
            // expected figures.
            failures.results = RunRecord::results().mid(1);
            QTest::newRow("every failure" + on) << engine << failures << Expected{6, 4, 0, 0, 5, 0, 2};
            RecordFilter unit;
            // SN-5 ran twice and passed neither time.
            unit.unitSerial = QStringLiteral("SN-5");
            QTest::newRow("one unit" + on) << engine << unit << Expected{2, 1, 0, 0, 2, 0, 0};
        }
    }

    void countsOfAPeriodStationAndModel()
    {
        QFETCH(QString, engine);
        QFETCH(RecordFilter, filter);
        QFETCH(Expected, expected);
        // A fresh record per row, on the engine the row names.
        const auto record = recordOn(engine);
        const FiguresLookup lookup = record->figuresOf(filter, waitMs);
        QVERIFY2(lookup.error.isEmpty(), qPrintable(lookup.error));
        const Yield &total = lookup.figures.total;
        QCOMPARE(lookup.figures.runs, expected.runs);
        QCOMPARE(total, (Yield{expected.units, expected.passed, expected.firstPass, expected.programRuns,
                               expected.runsPassed}));
        QCOMPARE(lookup.figures.retried, expected.retried);
        // The groups add up to the whole, but for units that went to both stations (none here).
        Yield sum;
        int retried = 0;
        for (const YieldGroup &group : lookup.figures.groups) {
            sum += group.yield;
            retried += group.retried;
        }
        QCOMPARE(sum, total);
        QCOMPARE(retried, lookup.figures.retried);

        // The log's summary of the same filter says the same.
        const RecordLookup summary = record->summaryOf(filter, waitMs);
        QVERIFY2(summary.error.isEmpty(), qPrintable(summary.error));
        QCOMPARE(summary.summary.runs, expected.runs);
        QCOMPARE(summary.summary.yield, total);
    }

    void groupsHoursAndFailuresOfTheWholeRecord_data()
    {
        QTest::addColumn<QString>("engine");
        for (const QString &engine : engines())
            QTest::newRow(engine.toUtf8()) << engine;
    }

    void groupsHoursAndFailuresOfTheWholeRecord()
    {
        QFETCH(QString, engine);
        const auto record = recordOn(engine);
        const FiguresLookup lookup = record->figuresOf(RecordFilter(), waitMs);
        QVERIFY2(lookup.error.isEmpty(), qPrintable(lookup.error));
        const LineFigures &figures = lookup.figures;

        // The groups come out as station A with model 4101 first, then station B with 4102.
        QCOMPARE(figures.groups.size(), 2);
        QCOMPARE(figures.groups[0].station, LineRuns::stationA);
        QCOMPARE(figures.groups[0].modelCode, 4101);
        QCOMPARE(figures.groups[0].yield.units, 4);
        QCOMPARE(figures.groups[0].yield.passed, 3);
        QCOMPARE(figures.groups[1].station, LineRuns::stationB);
        QCOMPARE(figures.groups[1].modelCode, 4102);
        QCOMPARE(figures.groups[1].yield.runs, 4);
        QCOMPARE(figures.groups[1].retried, 1);

        QStringList hours;
        for (const HourFigures &hour : figures.hours)
            hours << QStringLiteral("%1 %2/%3").arg(RunRecord::hourText(hour.hour)).arg(hour.runs).arg(hour.runsPassed);
        // Each hour as its text with runs/runs passed; the three hours hold 4 + 2 + 3 = 9 runs.
        QCOMPARE(hours, (QStringList{"2024-05-01T08 4/3", "2024-05-01T09 2/1", "2024-05-01T10 3/0"}));
        // 9 runs over 3 hours gives 3.0.
        QCOMPARE(figures.runsPerHour(), 3.0);

        QStringList failures;
        for (const FailureReason &failure : figures.failures)
            failures << QStringLiteral("%1 %2").arg(failure.reason).arg(failure.runs);
        // Each reason with its number of runs, in the order the figures list them.
        QCOMPARE(failures, (QStringList{"failed 2", LineRuns::readBack + " 2", "timeout 1"}));

        QCOMPARE(lookup.stations, (QStringList{LineRuns::stationA, LineRuns::stationB}));
        QCOMPARE(lookup.models.size(), 2);
        // The models come in order, with 4101 first.
        QCOMPARE(lookup.models[0].first, 4101);
    }

    // A damaged file's times: an hour a thousand years off is listed with the others and the
    // quiet hours between are not filled in; an hour that is no time is left out of the hours.
    void damagedTimesNeitherHangNorFillCenturies()
    {
        const QString file = folder.filePath(QStringLiteral("damaged.sqlite"));
        QVERIFY(QFile::copy(sqliteFile, file));
        {
            RecordDatabase db(file);
            // The runs' time and the hourly counts' hour get the same change, so both sources
            // agree.
            for (const char *table : {"runs", "run_hours"}) {
                const QString column = QLatin1String(table) == QLatin1String("runs") ? "time" : "hour";
                // Replaces the first four characters of hour 8's times, turning 2024 into 1024.
                QVERIFY(db.exec(QStringLiteral("UPDATE %1 SET %2 = '1024' || substr(%2, 5) WHERE %2 LIKE '2024-05-01T08%'")
                                    .arg(QLatin1String(table), column)));
                // Replaces the first character of hour 9's times with x, so they no longer read as
                // times.
                QVERIFY(db.exec(QStringLiteral("UPDATE %1 SET %2 = 'x' || substr(%2, 2) WHERE %2 LIKE '2024-05-01T09%'")
                                    .arg(QLatin1String(table), column)));
            }
        }
        RecordSettings settings;
        settings.file = file;
        ProductionRecord record(settings);
        const FiguresLookup lookup = record.figuresOf(RecordFilter(), waitMs);
        QVERIFY2(lookup.error.isEmpty(), qPrintable(lookup.error));
        // All 11 runs are still counted; only the hours change.
        QCOMPARE(lookup.figures.runs, 11);
        QStringList hours;
        for (const HourFigures &hour : lookup.figures.hours)
            hours << RunRecord::hourText(hour.hour);
        // Hour 9 is gone, and nothing fills the thousand years between 1024 and 2024.
        QCOMPARE(hours, (QStringList{"1024-05-01T08", "2024-05-01T10"}));
    }

    // A quiet hour between two with runs is listed with zeros, so a chart's hours are evenly spaced.
    void quietHoursAreListedWithZeros()
    {
        const auto record = recordOn(QStringLiteral("sqlite"));
        RecordFilter stationA;
        stationA.station = LineRuns::stationA;
        stationA.from = LineRuns::at(8, 0);
        const FiguresLookup lookup = record->figuresOf(stationA, waitMs);
        QVERIFY2(lookup.error.isEmpty(), qPrintable(lookup.error));
        // Station A's runs from 8:00 fill two hours in a row, so no quiet hour is added.
        QCOMPARE(lookup.figures.hours.size(), 2);
        RecordFilter stationB = stationA;
        stationB.station = LineRuns::stationB;
        const FiguresLookup quiet = record->figuresOf(stationB, waitMs);
        // Station B has runs in hours 8 and 10, so hour 9 is added between them with zeros.
        QCOMPARE(quiet.figures.hours.size(), 3);
        QCOMPARE(quiet.figures.hours[1].hour, LineRuns::at(9, 0));
        QCOMPARE(quiet.figures.hours[1].runs, 0);
        QCOMPARE(quiet.figures.hours[2].runs, 3);
    }

    // Station names are bound values: a name made to break the statement finds nothing.
    void aStationNameIsNeverPartOfTheStatement()
    {
        const auto record = recordOn(QStringLiteral("sqlite"));
        RecordFilter filter;
        // The quotes would change the statement if the value were pasted into it; bound as a
        // value, it is just a name that no run has.
        filter.station = QStringLiteral("x' OR '1'='1");
        const FiguresLookup lookup = record->figuresOf(filter, waitMs);
        QVERIFY2(lookup.error.isEmpty(), qPrintable(lookup.error));
        // Nothing matches, and no error is reported.
        QCOMPARE(lookup.figures.runs, 0);
        QCOMPARE(lookup.figures.total.runs, 0);
    }

    void anUnreadableRecordSaysWhy()
    {
        const QString file = folder.filePath(QStringLiteral("garbage.sqlite"));
        QFile garbage(file);
        QVERIFY(garbage.open(QIODevice::WriteOnly));
        // 4096 bytes of x, which is not an SQLite file.
        garbage.write(QByteArray(4096, 'x'));
        garbage.close();
        RecordSettings settings;
        settings.file = file;
        ProductionRecord record(settings);
        const FiguresLookup lookup = record.figuresOf(RecordFilter(), waitMs);
        QVERIFY(!lookup.error.isEmpty());
        // The error names the file it could not read.
        QVERIFY2(lookup.error.contains(file), qPrintable(lookup.error));
        // With the record unreadable, the figures stay at zero.
        QCOMPARE(lookup.figures.runs, 0);
    }
};

QTEST_GUILESS_MAIN(LineFiguresTest)
#include "tst_LineFigures.moc"

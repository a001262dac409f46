// The station's pipeline with several heads, each a simulated programming tool with its driver,
// on one virtual clock, with the real record and unit claims on a file: units scanned, paired
// with heads, programmed at once, recorded with their serials, and a fault on one head ending
// that head's unit only.
#include "base/Trace.h"
#include "link/DriverSession.h"
#include "link/ProductRecord.h"
#include "records/ProductionRecord.h"
#include "records/UnitClaims.h"
#include "station/StationHead.h"
#include "station/StationPipeline.h"
#include "support/RecordDatabase.h"
#include "support/SampleProducts.h"
#include "support/TestServer.h"
#include "SimulatedLink.h"
#include "VirtualClock.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

namespace {
const qint64 virtualLimitMs = 600000;

QList<ProductRecord> products()
{
    return SampleProducts::fourEntries();
}

SeriesPlan planFor(const QString &order, int quantity)
{
    SeriesPlan plan;
    plan.order.number = order;
    plan.order.quantity = quantity;
    plan.order.recipeHash = QStringLiteral("0123abcd");
    plan.order.profile.modelCode = 4102;
    plan.productIndex = 2;
    plan.settings.outputCurrent = 900;
    return plan;
}

// A programming tool with a driver of model 4102 on it, and its session.
struct SimulatedHead
{
    SimulatedHead(VirtualClock &clock, int number)
        : link(clock), session(environment(clock))
    {
        link.send(QStringLiteral("model 4102"));
        link.plug(QStringLiteral("/dev/ttySIM%1").arg(number));
        session.setProducts(products());
        session.detectProgrammerInterface();
    }

    DriverSession::Environment environment(VirtualClock &clock)
    {
        DriverSession::Environment environment;
        environment.transport = &link;
        environment.tools = &link;
        environment.clock = &clock;
        return environment;
    }

    SimulatedLink link;
    DriverSession session;
};

// A station of several heads on one record file, with what its pipeline told written down.
class Station
{
public:
    explicit Station(int headCount, const QString &stationName = QStringLiteral("Line 1 / station 1"),
                     bool onServer = false)
        : use(clock), settings(settingsFor(stationName, onServer)), record(settings), claims(settings),
          pipeline(record, &claims)
    {
        for (int i = 1; i <= headCount; ++i) {
            heads.push_back(std::make_unique<SimulatedHead>(clock, i));
            pipeline.addHead(heads.back()->session, heads.back()->link.portName());
        }
        QObject::connect(&pipeline, &StationPipeline::unitEnded, [this](const UnitEnd &end) { ends << end; });
        QObject::connect(&pipeline, &StationPipeline::scanRefused,
                         [this](const QString &scan, const QString &reason) { refusals << scan + ": " + reason; });
        QObject::connect(&pipeline, &StationPipeline::unitAdmitted, [this](StationHead *head, const QString &serial) {
            admitted << head->name() + " " + serial;
        });
        QObject::connect(&pipeline, &StationPipeline::driverTurnedAway,
                         [this](StationHead *head, const QString &) { turnedAway << head->name(); });
    }

    // One record file for every station of a test; on the line's server, a file each.
    static RecordSettings settingsFor(const QString &stationName, bool onServer)
    {
        RecordSettings settings;
        if (onServer)
            settings = TestServer::settings(folder().filePath(stationName.right(5).trimmed() + QStringLiteral(".sqlite")));
        else
            settings.file = folder().filePath(QStringLiteral("record.sqlite"));
        settings.station = stationName;
        settings.operatorName = QStringLiteral("Ann");
        return settings;
    }

    // One record file for every station of a test.
    static QTemporaryDir &folder()
    {
        static QTemporaryDir shared;
        return shared;
    }

    bool start(int quantity = 100)
    {
        QString error;
        if (!clock.runUntil([this] { return allLinked(); }, virtualLimitMs))
            return false;
        static int orders = 0;
        return pipeline.start(planFor(QStringLiteral("WO-%1").arg(++orders), quantity), &error);
    }

    bool allLinked() const
    {
        for (const auto &head : heads)
            if (head->session.state() != DriverSession::State::DriverShown
                && head->session.state() != DriverSession::State::Linked)
                return false;
        return true;
    }

    bool runUntil(const std::function<bool()> &done) { return clock.runUntil(done, virtualLimitMs); }

    StationHead *head(int number) const { return pipeline.heads().at(number - 1); }
    SimulatedLink &link(int number) { return heads.at(size_t(number - 1))->link; }
    bool endedCount(int count) { return runUntil([&] { return ends.size() >= count; }); }
    bool flushed() { return record.flush(10000); }

    QStringList endsOf(bool passedOnes) const
    {
        QStringList list;
        for (const UnitEnd &end : ends)
            if (end.passed == passedOnes)
                list << end.head + " " + end.serial;
        list.sort();
        return list;
    }

    VirtualClock clock;
    VirtualClock::Use use;
    RecordSettings settings;
    ProductionRecord record;
    UnitClaims claims;
    StationPipeline pipeline;
    std::vector<std::unique_ptr<SimulatedHead>> heads;
    QList<UnitEnd> ends;
    QStringList refusals;
    QStringList admitted;
    QStringList turnedAway;
};

// Serials no earlier run of the test used: the line's server keeps its claims between runs.
QString nextSerial()
{
    static const QString run = QString::number(QDateTime::currentMSecsSinceEpoch(), 36).toUpper();
    static int next = 0;
    return QStringLiteral("SN-%1-%2").arg(run).arg(++next, 3, 10, QLatin1Char('0'));
}
}

class StationPipelineTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        Trace::setSink([](const QString &) {});
    }

    void cleanup()
    {
        Trace::setSink({});
    }

    // Four heads with a driver each: four scans go one to each head, the longest waiting first,
    // all four are programmed at once and each run is recorded with its unit.
    void fourHeadsProgramFourUnitsAtOnce()
    {
        Station station(4);
        QVERIFY(station.start());
        QStringList serials;
        for (int i = 0; i < 4; ++i) {
            serials << nextSerial();
            station.pipeline.scan(serials.last());
        }
        QVERIFY(station.endedCount(4));
        QCOMPARE(station.endsOf(true), (QStringList{"HEAD-1 " + serials.at(0), "HEAD-2 " + serials.at(1),
                                                    "HEAD-3 " + serials.at(2), "HEAD-4 " + serials.at(3)}));
        QVERIFY(station.refusals.isEmpty());
        // The four ran side by side: every head's first write went out before any run ended.
        for (int i = 1; i <= 4; ++i) {
            QCOMPARE(station.head(i)->passedCount(), 1);
            QCOMPARE(station.head(i)->state(), StationHead::State::Passed);
            QCOMPARE(station.link(i).dump().value("outputCurrent"), QString("900"));
        }
        QVERIFY(station.flushed());
        RecordDatabase record(station.settings.file);
        for (const QString &serial : serials)
            QCOMPARE(record.value(QStringLiteral("SELECT COUNT(*) FROM runs WHERE action = 'program' AND result = 'ok' "
                                                 "AND unit_serial = '%1'")
                                      .arg(serial))
                         .toInt(),
                     1);
    }

    // A fault on one head ends that head's unit only, with its reason; the other heads pass
    // theirs, and the failed unit's serial may be scanned again.
    void aFaultOnOneHeadEndsThatHeadsUnitOnly_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("reason");
        QTest::newRow("tool pulled out") << "unplug" << "the programming tool is gone";
        QTest::newRow("driver taken off") << "off" << "no driver answers";
        QTest::newRow("writes refused") << "refuse" << "the driver refused a write";
    }

    void aFaultOnOneHeadEndsThatHeadsUnitOnly()
    {
        QFETCH(QString, fault);
        QFETCH(QString, reason);
        Station station(3);
        QVERIFY(station.start());
        if (fault == QLatin1String("refuse"))
            QVERIFY(station.link(2).send(QStringLiteral("refuse all")));
        const QStringList serials{nextSerial(), nextSerial(), nextSerial()};
        for (const QString &serial : serials)
            station.pipeline.scan(serial);
        QVERIFY(station.runUntil([&] { return station.head(2)->state() == StationHead::State::Programming; }));
        if (fault == QLatin1String("unplug"))
            station.link(2).unplug();
        else if (fault == QLatin1String("off"))
            station.link(2).takeDriverOff(virtualLimitMs * 10);
        QVERIFY(station.endedCount(3));
        QCOMPARE(station.endsOf(true), (QStringList{"HEAD-1 " + serials.at(0), "HEAD-3 " + serials.at(2)}));
        QCOMPARE(station.endsOf(false), QStringList{"HEAD-2 " + serials.at(1)});
        UnitEnd failed;
        for (const UnitEnd &end : station.ends)
            if (!end.passed)
                failed = end;
        QVERIFY2(failed.reason.startsWith(reason), qPrintable(failed.reason));
        QVERIFY2(station.head(2)->lastText().startsWith(reason), qPrintable(station.head(2)->lastText()));
        QCOMPARE(station.head(2)->failedCount(), 1);
        QCOMPARE(station.pipeline.failedCount(), 1);
        QCOMPARE(station.pipeline.passedCount(), 2);

        // The failed unit goes to a head that works: its claim was let go.
        station.link(1).takeDriverOff(500);
        station.pipeline.scan(QStringLiteral("HEAD-1"));
        station.pipeline.scan(serials.at(1));
        QVERIFY(station.endedCount(4));
        QVERIFY2(station.ends.last().passed, qPrintable(station.ends.last().reason));
        QCOMPARE(station.ends.last().serial, serials.at(1));
        QCOMPARE(station.ends.last().head, QString("HEAD-1"));
    }

    // A driver of another model is turned away before any write: the head keeps its unit,
    // nothing is counted, and the right driver put on is programmed as that unit.
    void aDriverOfAnotherModelKeepsTheUnitInHand()
    {
        Station station(2);
        QVERIFY(station.start());
        QVERIFY(station.link(2).send(QStringLiteral("model 4103")));
        station.link(2).takeDriverOff(100);
        QVERIFY(station.runUntil([&] { return station.head(2)->session().series() == DriverSession::Series::Waiting; }));
        const QString serial = nextSerial();
        station.pipeline.scan(QStringLiteral("HEAD-2"));
        station.pipeline.scan(serial);
        QVERIFY(station.runUntil([&] { return !station.turnedAway.isEmpty(); }));
        QCOMPARE(station.head(2)->unitSerial(), serial);
        QCOMPARE(station.head(2)->state(), StationHead::State::Admitted);
        QVERIFY(station.ends.isEmpty());
        QCOMPARE(station.pipeline.failedCount(), 0);

        QVERIFY(station.link(2).send(QStringLiteral("model 4102")));
        station.link(2).takeDriverOff(500);
        QVERIFY(station.endedCount(1));
        QVERIFY(station.ends.first().passed);
        QCOMPARE(station.ends.first().head + " " + station.ends.first().serial, "HEAD-2 " + serial);
    }

    // How scans find their head: a head's own label sends the next unit there, a serial in hand
    // on one head is refused on another, and a label of a head that is not there is refused.
    void scansArePairedWithHeadsByARuleTheOperatorSees()
    {
        Station station(3);
        QVERIFY(station.start());
        const QString first = nextSerial();
        const QString second = nextSerial();
        // No driver waits on HEAD-1 and HEAD-2: both are taken off for a while.
        station.link(1).takeDriverOff(virtualLimitMs * 10);
        station.link(2).takeDriverOff(virtualLimitMs * 10);
        station.pipeline.scan(QStringLiteral("head-3"));
        station.pipeline.scan(first);
        station.pipeline.scan(first);
        station.pipeline.scan(QStringLiteral("HEAD-7"));
        station.pipeline.scan(second);
        QVERIFY(station.runUntil([&] { return station.admitted.size() == 2 && station.refusals.size() == 2; }));
        QCOMPARE(station.admitted, (QStringList{"HEAD-3 " + first, "HEAD-1 " + second}));
        QVERIFY2(station.refusals.at(0).contains(QStringLiteral("unit %1 is already on HEAD-3").arg(first)),
                 qPrintable(station.refusals.join('\n')));
        QVERIFY2(station.refusals.at(1).contains("There is no head HEAD-7 at this station: it has 3."),
                 qPrintable(station.refusals.join('\n')));
        QVERIFY(station.endedCount(1));
        QCOMPARE(station.ends.first().head, QString("HEAD-3"));
    }

    // The order's quantity holds across heads: units in hand count, so three heads cannot
    // make a third unit of an order of two.
    void anOrderIsNotOverMadeByItsHeads()
    {
        Station station(3);
        QVERIFY(station.start(2));
        QSignalSpy complete(&station.pipeline, &StationPipeline::orderComplete);
        const QStringList serials{nextSerial(), nextSerial(), nextSerial()};
        for (const QString &serial : serials)
            station.pipeline.scan(serial);
        QVERIFY(station.endedCount(2));
        QVERIFY(station.runUntil([&] { return !complete.isEmpty() && !station.pipeline.awaitsRecord(); }));
        QCOMPARE(station.endsOf(true).size(), 2);
        QCOMPARE(station.refusals.size(), 1);
        QVERIFY2(station.refusals.first().endsWith("has all its units: 0 made and 2 being programmed, of 2"),
                 qPrintable(station.refusals.first()));
        QCOMPARE(station.pipeline.unitsMade(), 2);
    }

    // A unit admitted whose driver never came is let go when the series ends: told as not
    // passed, with no run, and its serial free for another station.
    void endingASeriesLetsAdmittedUnitsGo()
    {
        const QString serial = nextSerial();
        {
            Station station(1);
            QVERIFY(station.start());
            station.link(1).takeDriverOff(virtualLimitMs * 10);
            station.pipeline.scan(serial);
            QVERIFY(station.runUntil([&] { return station.head(1)->state() == StationHead::State::Admitted; }));
            QSignalSpy ended(&station.pipeline, &StationPipeline::seriesEnded);
            station.pipeline.end();
            QCOMPARE(ended.size(), 1);
            QCOMPARE(station.ends.size(), 1);
            QVERIFY(!station.ends.first().passed);
            QVERIFY(!station.ends.first().recorded);
            QCOMPARE(station.head(1)->state(), StationHead::State::Idle);
        }
        Station other(1, QStringLiteral("Line 1 / station 2"));
        QVERIFY(other.start());
        other.pipeline.scan(serial);
        QVERIFY(other.endedCount(1));
        QVERIFY(other.ends.first().passed);
    }

    // Two stations of two heads each on one record (a shared file, or the line's server),
    // scanning the same serials at the same moment, round after round: each unit passes at one
    // of them only.
    void twoStationsPassEachUnitOnce_data()
    {
        QTest::addColumn<bool>("onServer");
        QTest::newRow("shared file") << false;
        if (TestServer::isSet())
            QTest::newRow("line's server") << true;
        else
            qInfo("PostgreSQL: not set (LEDCONFIG_TEST_PG_*), the stations share a file only");
    }

    void twoStationsPassEachUnitOnce()
    {
        QFETCH(bool, onServer);
        Station left(2, QStringLiteral("Line 1 / left"), onServer);
        Station right(2, QStringLiteral("Line 1 / right"), onServer);
        QVERIFY(left.start());
        QVERIFY(right.start());
        for (int round = 0; round < 5; ++round) {
            const QStringList serials{nextSerial(), nextSerial()};
            left.ends.clear();
            right.ends.clear();
            left.refusals.clear();
            right.refusals.clear();
            for (int i = 1; i <= 2; ++i) {
                left.link(i).takeDriverOff(200);
                right.link(i).takeDriverOff(200);
            }
            for (const QString &serial : serials) {
                left.pipeline.scan(serial);
                right.pipeline.scan(serial);
            }
            QVERIFY(left.runUntil([&] { return left.ends.size() + left.refusals.size() == 2; }));
            QVERIFY(right.runUntil([&] { return right.ends.size() + right.refusals.size() == 2; }));
            QStringList passed;
            for (const Station *station : {&left, &right})
                for (const UnitEnd &end : station->ends)
                    if (end.passed)
                        passed << end.serial;
            passed.sort();
            QCOMPARE(passed, serials);
        }
    }

    void aUnitsStoryTellsItsRunsAndRefusals_data()
    {
        twoStationsPassEachUnitOnce_data();
    }

    // A unit that failed on one head, passed on another and was scanned once more: its story
    // holds both runs and the refused scan with who, where, which order and why, in order; on
    // a line it is read from the server, where the station's events went too.
    void aUnitsStoryTellsItsRunsAndRefusals()
    {
        QFETCH(bool, onServer);
        Station station(2, QStringLiteral("Line 2 / story"), onServer);
        QVERIFY(station.start());
        const QString serial = nextSerial();
        QVERIFY(station.link(2).send(QStringLiteral("refuse all")));
        station.pipeline.scan(QStringLiteral("HEAD-2"));
        station.pipeline.scan(serial);
        QVERIFY(station.endedCount(1));
        QVERIFY(!station.ends.last().passed);
        station.link(1).takeDriverOff(500);
        station.pipeline.scan(QStringLiteral("HEAD-1"));
        station.pipeline.scan(serial);
        QVERIFY(station.endedCount(2));
        QVERIFY(station.ends.last().passed);
        station.pipeline.scan(serial);
        QVERIFY(station.runUntil([&] { return station.refusals.size() == 1; }));
        station.pipeline.scan(QStringLiteral("not a serial"));
        QVERIFY(station.runUntil([&] { return station.refusals.size() == 2; }));
        QVERIFY(station.flushed());

        const UnitStory story = station.record.storyOf(serial, 10000);
        QVERIFY2(story.error.isEmpty(), qPrintable(story.error));
        QVERIFY2(story.source.contains(onServer ? "server" : "file"), qPrintable(story.source));
        QStringList told;
        for (const UnitStory::Entry &entry : story.entries)
            told << (entry.isRun ? QStringLiteral("run %1 %2").arg(entry.run.result, entry.run.unitSerial)
                                 : QStringLiteral("event %1 %2").arg(entry.event.event, entry.event.detail));
        const QString refusal = station.refusals.first().mid(serial.size() + 2);
        QCOMPARE(told, (QStringList{"run " + story.entries.first().run.result + " " + serial, "run ok " + serial,
                                    "event scan refused " + refusal}));
        QVERIFY(story.entries.first().run.result != QLatin1String("ok"));
        const StationEvent refused = story.entries.last().event;
        QCOMPARE(refused.station, QString("Line 2 / story"));
        QCOMPARE(refused.operatorName, QString("Ann"));
        QCOMPARE(refused.workOrder, station.pipeline.plan().order.number);
        QCOMPARE(refused.unitSerial, serial);
        QVERIFY(story.lastPass() && story.lastPass()->id == story.entries.at(1).run.id);

        // A scan that is no serial is told too, in the story of what was scanned.
        const UnitStory stray = station.record.storyOf(QStringLiteral("not a serial"), 10000);
        QCOMPARE(stray.entries.size(), 1);
        QCOMPARE(stray.entries.first().event.event, StationEvent::scanRefused);
        QVERIFY(!stray.lastPass());
    }
};

QTEST_GUILESS_MAIN(StationPipelineTest)
#include "tst_StationPipeline.moc"

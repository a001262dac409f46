// Publishing the production record to the factory's MES as IPC-CFX messages over AMQP 1.0:
// the envelopes a run makes, the credentials file, the outbox a run waits in, and against the
// RabbitMQ broker the test command starts (scripts/test-rabbitmq.sh; skipped when
// LEDCONFIG_TEST_AMQP_* are not set): what arrives, once, through a broker restart and through
// a publishing process killed while it sends, and what a refused login or credentials file says.
#include "cfx/CfxCredentials.h"
#include "cfx/CfxMessages.h"
#include "cfx/CfxStationState.h"
#include "cfx/CfxDefinitions.h"
#include "cfx/CfxPublisher.h"
#include "files/SettingsProfile.h"
#include "link/DriverFields.h"
#include "records/MesOutbox.h"
#include "records/ProductionRecord.h"
#include "support/CliProcess.h"
#include "support/RecordDatabase.h"
#include "support/SampleProfiles.h"
#include "support/SampleRuns.h"
#include "support/TestBroker.h"
#include "support/VirtualDriverProcess.h"
#include "support/WaitingRuns.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QSettings>
#include <QSqlDatabase>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// How long each ProductionRecord::flush may take before a test fails; store() and the broker tests
// use it so that every run is in the record file before a publisher or the command-line program
// reads it.
const int waitMs = 10000;
// The CFX handle every message is built with. compareRunMessages and
// publisherKilledWhileSendingLosesNothing rebuild the expected messages with this handle, so
// cfxSettings and useSettings must give the publisher the same one. Otherwise Source and the
// UniqueIDs would no longer match the messages that arrive.
const QString handle = QStringLiteral("Corvane.ledconfig.TEST1");

// Shorthand that turns a message part into its CFX message name, so expected name lists can be
// written as parts.
QString name(CfxMessages::Part part)
{
    return CfxMessages::nameOf(part);
}

// A program run of model 4101 as the record keeps it: written 700 mA and read back the same.
RunRecord programRun(const QString &uid, int hour, const QString &result = QStringLiteral("ok"),
                     const QString &serial = QString(), const QString &workOrder = QString())
{
    // SampleRuns::make gives the uid, the time, model 4101 and the result. The lines below fill
    // the fields the messages are built from: values written and read back, serial, work order and
    // duration.
    RunRecord run = SampleRuns::make(uid, SampleRuns::at(6, hour), 4101, result);
    DriverSettings settings;
    settings.outputCurrent = 700;
    settings.dimMode = 1;
    settings.cloEnabled = true;
    // The values written are the text of a settings profile for model 4101. Reading back the same
    // text makes every measurement of an "ok" run pass.
    run.settingsWritten = SettingsProfile::fromSettings(settings, 4101).toText();
    run.valuesReadBack = run.settingsWritten;
    run.unitSerial = serial;
    run.workOrder = workOrder;
    // With 4200 ms, runMessagesAreCfxEnvelopes expects WorkStarted and TestStartTime at run.time
    // minus 4.2 seconds. A different duration here breaks those expectations.
    run.durationMs = 4200;
    // For "verify-failed" only outputCurrent reads back differently, 650 against 700 written. The
    // outputCurrent measurement then fails with Value 650 and ExpectedValue 700, and every other
    // measurement still passes.
    if (result == QLatin1String("verify-failed")) {
        settings.outputCurrent = 650;
        run.valuesReadBack = SettingsProfile::fromSettings(settings, 4101).toText();
        run.reason = QStringLiteral("outputCurrent: wrote 700, read 650");
    } else if (result != QLatin1String("ok")) {
        run.valuesReadBack.clear();
    }
    return run;
}

QJsonObject parsed(const QByteArray &json)
{
    // Text that is not valid JSON, or JSON that is not an object, gives an empty object. A
    // comparison against it then fails instead of crashing.
    return QJsonDocument::fromJson(json).object();
}

// A UnitsTested body's measurements by name.
QMap<QString, QJsonObject> measurementsOf(const QJsonObject &tested)
{
    QMap<QString, QJsonObject> byName;
    // Only the first tested unit's first test is read. A missing array gives an undefined value
    // here and then an empty object, so such a body yields an empty map.
    const QJsonObject test =
        tested.value("TestedUnits").toArray().at(0).toObject().value("Tests").toArray().at(0).toObject();
    for (const QJsonValue &measurement : test.value("Measurements").toArray())
        byName.insert(measurement.toObject().value("MeasurementName").toString(), measurement.toObject());
    return byName;
}

// The station's state changes among received messages, as "old>new".
QStringList states(const QList<QJsonObject> &received)
{
    // Keeps the arrival order, so a test can compare the whole sequence of state changes, for
    // example {"6000>2000", "2000>6000"} for a batch.
    QStringList said;
    for (const QJsonObject &message : received)
        if (message.value("subject").toString() == QLatin1String("CFX.ResourcePerformance.StationStateChanged")) {
            const QJsonObject body = message.value("body").toObject().value("MessageBody").toObject();
            said << body.value("OldState").toString() + ">" + body.value("NewState").toString();
        }
    return said;
}

// Name-to-value map of the first personalized unit's characteristics, that is, the configuration
// written as the UnitsPersonalized message carries it.
QMap<QString, QString> characteristics(const QJsonObject &personalized)
{
    QMap<QString, QString> values;
    const QJsonObject unit = personalized.value("PersonalizedUnits").toArray().at(0).toObject();
    for (const QJsonValue &value : unit.value("Characteristics").toArray())
        values.insert(value.toObject().value("Name").toString(), value.toObject().value("Value").toString());
    return values;
}

// Heartbeats and every ResourcePerformance message (state changes, faults occurred and cleared)
// belong to the station, not to a run. Everything else counts as a run's message.
bool isRunMessage(const QJsonObject &received)
{
    const QString subject = received.value("subject").toString();
    return subject != QLatin1String("CFX.Heartbeat") && !subject.startsWith(QLatin1String("CFX.ResourcePerformance."));
}

// Keeps the arrival order of the run messages and drops the station's messages. compareRunMessages
// can then expect exactly the messages made by the runs.
QList<QJsonObject> runMessages(const QList<QJsonObject> &received)
{
    QList<QJsonObject> runs;
    for (const QJsonObject &message : received)
        if (isRunMessage(message))
            runs << message;
    return runs;
}

RecordSettings recordSettings(const QString &file)
{
    // The record settings the tests and the command-line program share. Station and operator name
    // appear in the messages; the UnitsTested Tester is checked against this operator.
    RecordSettings settings;
    settings.file = file;
    settings.station = QStringLiteral("Bench 1");
    settings.operatorName = QStringLiteral("Ann");
    // With the outbox on, every stored run also gets a cfx_outbox row to publish.
    // storedRunWaitsInTheOutbox turns it off to show that such runs get none.
    settings.mesOutbox = true;
    return settings;
}

// A publisher's settings on the test broker, reading the given record file. The credentials file
// is the broker's own unless a test passes a wrong or loosely readable one.
CfxSettings cfxSettings(const QString &file, const QString &address, const QString &credentials = TestBroker::credentialsFile())
{
    CfxSettings settings;
    settings.broker = TestBroker::url();
    settings.address = address;
    settings.handle = handle;
    settings.credentialsFile = credentials;
    settings.recordFile = file;
    // One second at most between reconnect attempts, so that after the broker resumes the
    // publisher is back well within the 60 s wait of brokerRestartMidSeriesLosesAndRepeatsNothing.
    settings.retryMaxSeconds = 1;
    // A heartbeat once a minute. The run and state comparisons filter heartbeats out anyway, and
    // heartbeatsWhileConnected lowers this to one second.
    settings.heartbeatSeconds = 60;
    return settings;
}

// Writes the runs through a ProductionRecord with the outbox on. It is true only when the flush
// finished within waitMs and the record has no error; the record is destroyed on return, before
// any reader opens the file.
bool store(const QString &file, const QVector<RunRecord> &runs)
{
    ProductionRecord record(recordSettings(file));
    for (const RunRecord &run : runs)
        record.add(run);
    return record.flush(waitMs) && record.lastError().isEmpty();
}

// A file of key=value lines with the given permissions.
QString credentialsFile(const QString &path, const QString &text, QFile::Permissions permissions)
{
    QFile file(path);
    // On a failed open the path comes back empty, so the credentials read that follows fails on a
    // missing file instead of an unrelated one.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QString();
    file.write(text.toUtf8());
    file.close();
    // Permissions are set after the text is written, so ownerOnly gives mode 0600 and adding group
    // and other read gives 0644, the mode the refusal text names.
    file.setPermissions(permissions);
    return path;
}

QString passwordOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    // The value after "password=" (9 characters), trimmed. The tests use it to check that no
    // output or problem text reveals the password.
    for (const QString &line : QString::fromUtf8(file.readAll()).split('\n'))
        if (line.startsWith("password="))
            return line.mid(9).trimmed();
    return QString();
}

// Read and write for the owner only, the 0600 mode the credentials check accepts.
constexpr QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner;

// The number of runs still waiting in cfx_outbox. There is one row per run, whatever number of its
// messages is already accepted.
int waitingIn(const QString &file)
{
    return RecordDatabase(file).count(QStringLiteral("cfx_outbox"));
}

// A set, so a message sent again after a crash, with the same UniqueID, counts once.
QSet<QString> uniqueIdsOf(const QList<QJsonObject> &received)
{
    QSet<QString> ids;
    for (const QJsonObject &message : received)
        ids << message.value("body").toObject().value("UniqueID").toString();
    return ids;
}
}

// Every test shares one temporary home. The command-line program is started with that home and
// finds its settings file there, so useSettings rewrites that file before each program run.
class tst_MesPublishing : public QObject
{
    Q_OBJECT

    QTemporaryDir home;

    // The settings file under the temporary home's config folder, where the command-line program
    // reads its record file and broker settings.
    QString settingsFile() const { return home.filePath(QStringLiteral("config/Corvane/ledconfig.conf")); }

    // The command-line program's settings: the record file and the broker.
    void useSettings(const QString &recordFile, const QString &address, const QString &credentials,
                     const QMap<QString, QVariant> &more = {})
    {
        // The old file is removed first, so keys another test set through `more` do not carry
        // over. QSettings writes the values when it goes out of scope, before the program starts.
        QFile::remove(settingsFile());
        QSettings settings(settingsFile(), QSettings::IniFormat);
        settings.setValue("record/file", recordFile);
        settings.setValue("cfx/broker", TestBroker::url());
        settings.setValue("cfx/address", address);
        settings.setValue("cfx/credentials", credentials);
        settings.setValue("cfx/handle", handle);
        settings.setValue("cfx/retryMaxSeconds", 1);
        // Extra keys, given as "group/key", are written after the defaults and can replace them.
        for (auto value = more.cbegin(); value != more.cend(); ++value)
            settings.setValue(value.key(), value.value());
    }

    // The messages that arrived for runs match what the runs make, byte for byte once parsed,
    // each exactly once and in the order of each run's messages.
    static void compareRunMessages(const QList<QJsonObject> &received, const QVector<RunRecord> &runs)
    {
        // Expected messages keyed by UniqueID, rebuilt from the runs with the same handle and lane
        // "1" the publisher uses, so identical runs give identical ids.
        QMap<QString, QJsonObject> expected;
        QStringList expectedOrder;
        for (const RunRecord &run : runs)
            for (const CfxMessage &message : CfxMessages::ofRun(run, handle, QStringLiteral("1"))) {
                expected.insert(message.uniqueId, parsed(message.json));
                expectedOrder << message.uniqueId;
            }
        QStringList arrived;
        for (const QJsonObject &message : received) {
            const QJsonObject body = message.value("body").toObject();
            const QString uniqueId = body.value("UniqueID").toString();
            // A UniqueID no run makes fails at once and names the id.
            QVERIFY2(expected.contains(uniqueId), qPrintable(uniqueId));
            // Compared as parsed JSON objects, so key order and whitespace of the sent bytes do
            // not matter, but every field and value must.
            QCOMPARE(body, expected.value(uniqueId));
            // The AMQP subject must equal the CFX MessageName; the station-state filters in this
            // file rely on it.
            QCOMPARE(message.value("subject").toString(), body.value("MessageName").toString());
            QCOMPARE(message.value("content_type").toString(), QString("application/json"));
            QVERIFY(message.value("durable").toBool());
            arrived << uniqueId;
        }
        // A set as large as the list means no UniqueID arrived twice. Since every arrived id was
        // expected, an equal count with the expected list means none was lost.
        QCOMPARE(QSet<QString>(arrived.cbegin(), arrived.cend()).size(), arrived.size());   // none twice
        QCOMPARE(arrived.size(), expectedOrder.size());                                    // none lost
    }

private Q_SLOTS:
    // Every test writes under home, so a temporary folder that could not be made fails them all
    // here.
    void initTestCase() { QVERIFY(home.isValid()); }

    // ---- without a broker --------------------------------------------------------------

    void runMessagesAreCfxEnvelopes()
    {
        // A run with a serial and a work order, so the unit identifier and the workOrder
        // characteristic come from the run and not from defaults.
        const RunRecord run = programRun("run-1", 8, "ok", "SN-0001", "WO-42");
        const QVector<CfxMessage> messages = CfxMessages::ofRun(run, handle, "1");
        QStringList names;
        for (const CfxMessage &message : messages)
            names << message.name;
        QCOMPARE(names, (QStringList{name(CfxMessages::WorkStarted), "CFX.Production.Assembly.UnitsPersonalized",
                                     "CFX.Production.TestAndInspection.UnitsTested", "CFX.Production.WorkCompleted"}));

        // A timestamp with milliseconds and an explicit UTC offset, for example
        // 2024-01-06T08:00:00.000+01:00.
        const QRegularExpression isoWithOffset("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}[+-]\\d\\d:\\d\\d$");
        QSet<QString> uniqueIds;
        QSet<QString> transactions;
        for (const CfxMessage &message : messages) {
            const QJsonObject envelope = parsed(message.json);
            QCOMPARE(envelope.value("MessageName").toString(), message.name);
            QCOMPARE(envelope.value("Version").toString(), QString(CfxMessages::version()));
            QVERIFY2(isoWithOffset.match(envelope.value("TimeStamp").toString()).hasMatch(),
                     qPrintable(envelope.value("TimeStamp").toString()));
            // The work starts when the run began and everything else is told at its end.
            const QDateTime told = QDateTime::fromString(envelope.value("TimeStamp").toString(), Qt::ISODateWithMs);
            // WorkStarted tells the run's start, run.time minus the 4200 ms duration; the other
            // three tell its end, run.time. Both are compared in UTC, so the offset written does
            // not matter.
            QCOMPARE(told.toUTC(), message.part == CfxMessages::WorkStarted ? run.time.addMSecs(-4200) : run.time);
            QCOMPARE(envelope.value("UniqueID").toString(), message.uniqueId);
            QVERIFY(!QUuid::fromString(message.uniqueId).isNull());
            QCOMPARE(envelope.value("Source").toString(), handle);
            // Target must be present in the envelope and null; a missing key fails too.
            QVERIFY(envelope.contains("Target") && envelope.value("Target").isNull());
            const QJsonObject body = envelope.value("MessageBody").toObject();
            QCOMPARE(body.value("$type").toString(), message.name + ", CFX");
            uniqueIds << message.uniqueId;
            // The bodies spell the key either TransactionID or TransactionId, and both are read. A
            // single distinct value across the four messages means they form one work transaction.
            transactions << body.value(body.contains("TransactionID") ? "TransactionID" : "TransactionId").toString();
        }
        QCOMPARE(uniqueIds.size(), messages.size());   // one for each kind of message
        QCOMPARE(transactions.size(), 1);              // one work transaction

        // A resend is the same message, byte for byte; another run's ids differ.
        const QVector<CfxMessage> again = CfxMessages::ofRun(run, handle, "1");
        for (int i = 0; i < messages.size(); ++i)
            QCOMPARE(again.at(i).json, messages.at(i).json);
        // A different uid gives different ids, even at the same hour.
        QVERIFY(CfxMessages::ofRun(programRun("run-2", 8), handle, "1").first().uniqueId != messages.first().uniqueId);

        const QJsonObject started = parsed(messages.at(0).json).value("MessageBody").toObject();
        // The lane is the "1" given to ofRun; the single unit is at position 1 and carries the
        // scanned serial.
        QCOMPARE(started.value("Lane").toInt(), 1);
        QCOMPARE(started.value("Units").toArray().at(0).toObject().value("UnitIdentifier").toString(), QString("SN-0001"));
        QCOMPARE(started.value("Units").toArray().at(0).toObject().value("PositionNumber").toInt(), 1);

        // The configuration written, named and formatted as the driver's parameter table does.
        const QMap<QString, QString> written = characteristics(parsed(messages.at(1).json).value("MessageBody").toObject());
        QCOMPARE(written.value("outputCurrent"), QString("700"));
        QCOMPARE(written.value("dimMode"), QString("1"));
        // A boolean setting is told as "1", as the driver's parameter table formats it.
        QCOMPARE(written.value("cloEnabled"), QString("1"));
        QCOMPARE(written.value("workOrder"), QString("WO-42"));
        QVERIFY(!written.contains("eolEnabled"));   // no profile holds it
        // Every characteristic except workOrder must be a known driver field, so no internal name
        // reaches the MES.
        for (auto value = written.cbegin(); value != written.cend(); ++value)
            QVERIFY2(DriverFields::byName(value.key()) || value.key() == "workOrder", qPrintable(value.key()));

        const QJsonObject tested = parsed(messages.at(2).json).value("MessageBody").toObject();
        QCOMPARE(tested.value("Tester").toObject().value("OperatorIdentifier").toString(), QString("Ann"));
        const QJsonObject unit = tested.value("TestedUnits").toArray().at(0).toObject();
        QCOMPARE(unit.value("UnitIdentifier").toString(), QString("SN-0001"));
        QCOMPARE(unit.value("OverallResult").toString(), QString("Passed"));
        // One measurement per value read back, each the value against the value written.
        const QJsonObject test = unit.value("Tests").toArray().at(0).toObject();
        QCOMPARE(QDateTime::fromString(test.value("TestStartTime").toString(), Qt::ISODateWithMs).toUTC(),
                 run.time.addMSecs(-4200));
        const QMap<QString, QJsonObject> measured = measurementsOf(tested);
        // One measurement per setting read back. settingsOf parses the same profile text the
        // message builder reads.
        QCOMPARE(measured.size(), CfxMessages::settingsOf(run.valuesReadBack).size());
        QCOMPARE(measured.value("outputCurrent").value("Value").toString(), QString("700"));
        QCOMPARE(measured.value("outputCurrent").value("ExpectedValue").toString(), QString("700"));
        for (const QJsonObject &measurement : measured) {
            // Every measurement is a text measurement, and in an "ok" run every one passes.
            QCOMPARE(measurement.value("$type").toString(), QString("CFX.Structures.TextMeasurement, CFX"));
            QCOMPARE(measurement.value("Result").toString(), QString("Passed"));
            QVERIFY(DriverFields::byName(measurement.value("MeasurementName").toString()));
        }
        QCOMPARE(parsed(messages.at(3).json).value("MessageBody").toObject().value("Result").toString(), QString("Completed"));
    }

    // A unit that failed is a failed test and failed work, never a fault of the station; the
    // test says why, with the value that did not read back or the error that ended it.
    void failedUnitIsAFailedTestNotAFault_data()
    {
        // result is the run's result. readBack says whether values were read back. failedValue is
        // the one measurement expected to fail, or empty. error is the Error text the test must
        // carry.
        QTest::addColumn<QString>("result");
        QTest::addColumn<bool>("readBack");
        QTest::addColumn<QString>("failedValue");
        QTest::addColumn<QString>("error");
        QTest::newRow("value not as written") << "verify-failed" << true << "outputCurrent" << QString();
        // Results other than verify-failed have nothing read back, so their tests carry no
        // measurements and only the error explains the failure.
        QTest::newRow("write refused") << "failed" << false << QString() << "the driver refused a write after 3 attempts";
        QTest::newRow("no answer") << "timeout" << false << QString() << "no driver answers";
        QTest::newRow("tool pulled out") << "port-error" << false << QString() << "the programming tool is gone";
    }

    void failedUnitIsAFailedTestNotAFault()
    {
        QFETCH(QString, result);
        QFETCH(bool, readBack);
        QFETCH(QString, failedValue);
        QFETCH(QString, error);
        RunRecord run = programRun("run-3", 9, result);
        // Three attempts, the count the "write refused" error text repeats.
        run.attempts = 3;
        const QVector<CfxMessage> messages = CfxMessages::ofRun(run, handle, "1");
        QStringList names;
        for (const CfxMessage &message : messages)
            names << message.name;
        // A failed unit still makes all four messages; the failure shows in the results, never as
        // missing work.
        QCOMPARE(names, (QStringList{name(CfxMessages::WorkStarted), name(CfxMessages::UnitsPersonalized),
                                     name(CfxMessages::UnitsTested), name(CfxMessages::WorkCompleted)}));
        const QJsonObject tested = parsed(messages.at(2).json).value("MessageBody").toObject();
        const QJsonObject unit = tested.value("TestedUnits").toArray().at(0).toObject();
        QCOMPARE(unit.value("OverallResult").toString(), QString("Failed"));
        const QJsonObject test = unit.value("Tests").toArray().at(0).toObject();
        QCOMPARE(test.value("Error").toString(), error);
        // Every failed test carries a non-empty comment besides the error.
        QVERIFY(!test.value("Comments").toString().isEmpty());
        const QMap<QString, QJsonObject> measured = measurementsOf(tested);
        QCOMPARE(measured.size(), readBack ? CfxMessages::settingsOf(run.valuesReadBack).size() : 0);
        for (const QJsonObject &measurement : measured) {
            // Only the failedValue measurement fails. With an empty failedValue every measurement
            // present must pass, which happens only when values were read back.
            const bool isFailed = measurement.value("MeasurementName").toString() == failedValue;
            QCOMPARE(measurement.value("Result").toString(), QString(isFailed ? "Failed" : "Passed"));
        }
        if (!failedValue.isEmpty()) {
            // The 650 read against 700 written comes from programRun's "verify-failed" branch.
            QCOMPARE(measured.value(failedValue).value("Value").toString(), QString("650"));
            QCOMPARE(measured.value(failedValue).value("ExpectedValue").toString(), QString("700"));
        }
        QCOMPARE(parsed(messages.at(3).json).value("MessageBody").toObject().value("Result").toString(), QString("Failed"));
        // Without a scanned serial the unit is named after the driver's model and the run.
        QCOMPARE(CfxMessages::unitIdentifier(run), QString("4101-run-3"));
    }

    // Every message the station makes, held field by field against the CFX definitions.
    void everyMessageKeepsToTheCfxDefinitions()
    {
        QVector<CfxMessage> messages;
        // Every result with a serial, one run without a serial and one reset, so each shape of run
        // message is checked against the definitions.
        for (const QString &result : QStringList{"ok", "verify-failed", "failed", "timeout", "port-error", "model-mismatch"})
            messages += CfxMessages::ofRun(programRun("def-" + result, 9, result, "SN-9", "WO-9"), handle, "1");
        messages += CfxMessages::ofRun(programRun("def-no-serial", 9), handle, "1");
        RunRecord reset = SampleRuns::make("def-reset", SampleRuns::at(6, 11), 4101, "ok", "Bench 1", "reset");
        messages += CfxMessages::ofRun(reset, handle, "1");
        CfxStationState station(handle, "1");
        const QDateTime now = SampleRuns::at(6, 12);
        // The station messages: state changes for serving, no tool, locked and stopping, a fault
        // and its clearing, and a heartbeat.
        messages += station.setServing(true, now);
        CfxFault fault;
        fault.cause = "ElectricalFailure";
        fault.code = "tool-gone";
        fault.description = "The programming tool of HEAD-1 is gone.";
        // The fault is still open when serving stops below, so setServing(false) also makes a
        // FaultCleared.
        messages += station.faultOccurred("HEAD-1/tool", fault);
        messages += station.setTools(0, 1, now.addSecs(1));
        messages += station.setLocked(true, now.addSecs(2));
        messages += station.setServing(false, now.addSecs(3));
        messages << CfxMessages::heartbeat(handle, 60, now);
        QSet<QString> names;
        for (const CfxMessage &message : messages) {
            const QStringList differences = CfxDefinitions::differences(parsed(message.json));
            QVERIFY2(differences.isEmpty(), qPrintable(message.name + ": " + differences.join("; ")));
            names << message.name;
        }
        // Eight distinct names: the four run messages, StationStateChanged, FaultOccurred,
        // FaultCleared and Heartbeat.
        QCOMPARE(names.size(), 8);   // every kind the station sends
    }

    // A read changes nothing on a unit and publishes nothing; a reset is work without a test.
    void onlyWorkOnAUnitIsPublished()
    {
        // A read writes nothing to the unit, so it has no parts and makes no messages.
        RunRecord read = SampleRuns::make("run-4", SampleRuns::at(6, 10), 4101, "ok", "Bench 1", "read");
        read.settingsWritten.clear();
        QCOMPARE(CfxMessages::partsOf(read), 0);
        QVERIFY(CfxMessages::ofRun(read, handle, "1").isEmpty());
        RunRecord reset = SampleRuns::make("run-5", SampleRuns::at(6, 11), 4101, "ok", "Bench 1", "reset");
        // A reset changes the unit but tests nothing, so it starts and completes work without
        // UnitsPersonalized or UnitsTested.
        reset.settingsWritten.clear();
        QStringList names;
        for (const CfxMessage &message : CfxMessages::ofRun(reset, handle, "1"))
            names << message.name;
        QCOMPARE(names, (QStringList{name(CfxMessages::WorkStarted), name(CfxMessages::WorkCompleted)}));
    }

    // The station's state is told when it really changes, its faults each once and cleared.
    void stationTellsOnlyRealChanges()
    {
        CfxStationState station(handle, "1");
        const QDateTime t0 = SampleRuns::at(6, 8);
        // Renders each message as one line: a state change as "old>new after duration", a fault as
        // "fault" and its code, anything else as the last part of its name.
        const auto said = [](const QVector<CfxMessage> &messages) {
            QStringList lines;
            for (const CfxMessage &message : messages) {
                const QJsonObject body = parsed(message.json).value("MessageBody").toObject();
                if (message.name.endsWith("StationStateChanged"))
                    lines << body.value("OldState").toString() + ">" + body.value("NewState").toString() + " after "
                                 + body.value("OldStateDuration").toString();
                else if (message.name.endsWith("FaultOccurred"))
                    lines << "fault " + body.value("Fault").toObject().value("FaultCode").toString();
                else
                    lines << message.name.section('.', -1);
            }
            return lines;
        };
        // The first change leaves the starting state with a duration of 00:00:00.
        QCOMPARE(said(station.setServing(true, t0)), QStringList{"6000>2000 after 00:00:00"});
        // Serving again, or any tool count with at least one working tool (2 of 2, 1 of 2),
        // changes no state and makes no message.
        QVERIFY(station.setServing(true, t0.addSecs(5)).isEmpty());
        QVERIFY(station.setTools(2, 2, t0.addSecs(6)).isEmpty());
        QVERIFY(station.setTools(1, 2, t0.addSecs(7)).isEmpty());   // one head still works
        // The durations count from the last change: serving began at t0 and no tool came at t0+70
        // s, so 00:01:10. Going back at 80 s gives 00:00:10.
        QCOMPARE(said(station.setTools(0, 2, t0.addSecs(70))), QStringList{"2000>2300 after 00:01:10"});
        QCOMPARE(said(station.setTools(1, 2, t0.addSecs(80))), QStringList{"2300>2000 after 00:00:10"});
        QCOMPARE(said(station.setLocked(true, t0.addSecs(90))), QStringList{"2000>5000 after 00:00:10"});
        // While locked, losing every tool changes nothing told. Unlocking at 100 s then goes
        // straight to the no-tool state, after 10 s locked.
        QVERIFY(station.setTools(0, 2, t0.addSecs(95)).isEmpty());   // locked says more than no tool
        QCOMPARE(said(station.setLocked(false, t0.addSecs(100))), QStringList{"5000>2300 after 00:00:10"});

        CfxFault gone;
        gone.cause = "ElectricalFailure";
        gone.code = "tool-gone";
        gone.description = "The programming tool of HEAD-1 is gone.";
        // Faults are keyed by the source given ("HEAD-1/tool"), which is what decides repeats and
        // clearing.
        const QVector<CfxMessage> occurred = station.faultOccurred("HEAD-1/tool", gone);
        QCOMPARE(said(occurred), QStringList{"fault tool-gone"});
        const QString occurrence = parsed(occurred.first().json)
                                       .value("MessageBody").toObject().value("Fault").toObject()
                                       .value("FaultOccurrenceId").toString();
        // The occurrence id must be a UUID, because FaultCleared refers back to it.
        QVERIFY(!QUuid::fromString(occurrence).isNull());
        QVERIFY(station.faultOccurred("HEAD-1/tool", gone).isEmpty());   // told once while open
        // Clearing a key that has no open fault makes nothing.
        QVERIFY(station.faultCleared("HEAD-2/tool", t0.addSecs(101)).isEmpty());
        // The clearing carries the same occurrence id the fault was told with. A second clear of
        // the same key then makes nothing.
        const QVector<CfxMessage> cleared = station.faultCleared("HEAD-1/tool", t0.addSecs(102));
        QCOMPARE(said(cleared), QStringList{"FaultCleared"});
        QCOMPARE(parsed(cleared.first().json).value("MessageBody").toObject().value("FaultOccurrenceId").toString(),
                 occurrence);
        QVERIFY(station.faultCleared("HEAD-1/tool", t0.addSecs(103)).isEmpty());

        // Stopping clears what is open, then says so.
        QCOMPARE(said(station.faultOccurred("record", gone)), QStringList{"fault tool-gone"});
        // Stopping at t0+200 s first clears the open "record" fault, then tells the change,
        // 00:01:40 after the unlock at t0+100 s.
        QCOMPARE(said(station.setServing(false, t0.addSecs(200))),
                 (QStringList{"FaultCleared", "2300>6000 after 00:01:40"}));
        // Once stopped, no fault is told and none is opened, so a later start has nothing to
        // clear.
        QVERIFY(station.faultOccurred("record", gone).isEmpty());   // not serving: no station to fault
    }

    void credentialsFileWithLoosePermissionsIsRefused()
    {
        const QString text = QStringLiteral("user=station7\npassword=s3cret-Pa55\n");
        CfxCredentials credentials;
        QString problem;
        // Group and other may read the file (mode 0644). The refusal must name both the mode found
        // and the chmod command, and must not quote the password.
        const QString loose = credentialsFile(home.filePath("loose.txt"), text, ownerOnly | QFile::ReadGroup | QFile::ReadOther);
        QVERIFY(!CfxCredentials::read(loose, &credentials, &problem));
        QVERIFY2(problem.contains("chmod 600") && problem.contains("0644"), qPrintable(problem));
        QVERIFY(!problem.contains("s3cret"));
        // The same text at mode 0600 with a ca line is accepted, and user, password and CA file
        // are parsed from the key=value lines.
        const QString tight = credentialsFile(home.filePath("tight.txt"), text + "ca=/etc/ca.pem\n", ownerOnly);
        QVERIFY2(CfxCredentials::read(tight, &credentials, &problem), qPrintable(problem));
        QCOMPARE(credentials.user, QString("station7"));
        QCOMPARE(credentials.password, QString("s3cret-Pa55"));
        QCOMPARE(credentials.caFile, QString("/etc/ca.pem"));
    }

    void storedRunWaitsInTheOutbox()
    {
        QTemporaryDir folder;
        const QString file = folder.filePath("record.sqlite");
        // One stored run with the outbox on gives one outbox row, with no message accepted yet
        // (accepted is a bitmask of parts, 0 here).
        QVERIFY(store(file, {programRun("a", 8)}));
        {
            RecordDatabase db(file);
            QCOMPARE(db.count("cfx_outbox"), 1);
            QCOMPARE(db.value("SELECT accepted FROM cfx_outbox").toInt(), 0);
        }
        RecordSettings off = recordSettings(file);
        // The same file with the outbox off: the run is stored but gets no outbox row. So there
        // are two runs and still one row.
        off.mesOutbox = false;
        {
            ProductionRecord record(off);
            record.add(programRun("b", 9));
            QVERIFY(record.flush(waitMs));
        }
        RecordDatabase db(file);
        QCOMPARE(db.count("runs"), 2);
        QCOMPARE(db.count("cfx_outbox"), 1);   // only the run stored while publishing was on
    }

    // ---- against the broker ------------------------------------------------------------

    void cliPublishesWhatWaitsOnce()
    {
        if (!TestBroker::isSet())
            QSKIP("No test broker (LEDCONFIG_TEST_AMQP_* are set by scripts/test.sh)");
        const QString file = home.filePath("cli-record.sqlite");
        // Three runs with different results, so both a passing and a failing unit go through the
        // command-line program.
        const QVector<RunRecord> runs{programRun("cli-1", 8, "ok", "SN-1001", "WO-7"),
                                      programRun("cli-2", 9, "verify-failed", "SN-1002", "WO-7"),
                                      programRun("cli-3", 10)};
        QVERIFY(store(file, runs));
        const QString address = TestBroker::newAddress("cli");
        useSettings(file, address, TestBroker::credentialsFile());

        // The program gives itself 30 s to publish and is killed after 60 s. A zero exit and "runs
        // waiting 0" mean everything was accepted in time.
        const CliRun run = CliProcess::run(home.path(), {"publish", "--timeout", "30"}, 60000);
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        QVERIFY2(run.out.contains("runs waiting 0"), qPrintable(run.out));
        // Standard error must not reveal the broker password.
        QVERIFY(!run.err.contains(passwordOf(TestBroker::credentialsFile())));

        QList<QJsonObject> received;
        QString error;
        QVERIFY2(TestBroker::drain(address, &received, &error), qPrintable(error));
        compareRunMessages(runMessages(received), runs);
        // A command that only sends is no station: it says nothing of a station's state.
        QCOMPARE(states(received), QStringList());
        {
            RecordDatabase db(file);
            QCOMPARE(db.count("cfx_outbox"), 0);
        }

        // Sent is sent: a second publish sends no run again.
        const CliRun again = CliProcess::run(home.path(), {"publish", "--json"}, 60000);
        QCOMPARE(again.exitCode, 0);
        QVERIFY2(again.out.contains("\"sent\":0"), qPrintable(again.out));
        QVERIFY2(TestBroker::drain(address, &received, &error), qPrintable(error));
        QCOMPARE(runMessages(received).size(), 0);
    }

    // A short series programmed on the virtual driver with ledconfig-cli batch: each driver's
    // run arrives as its messages, with the values written.
    void batchOnTheVirtualDriverIsPublished()
    {
        if (!TestBroker::isSet())
            QSKIP("No test broker (LEDCONFIG_TEST_AMQP_* are set by scripts/test.sh)");
        const QString file = home.filePath("batch-record.sqlite");
        const QString address = TestBroker::newAddress("batch");
        useSettings(file, address, TestBroker::credentialsFile());
        VirtualDriverProcess driver;
        // A virtual driver of model 4102 on a port it picks itself; an empty port means it did not
        // start, and its error text says why.
        const QString port = driver.start({"--model", "4102", "--series", "4", "1500"});
        QVERIFY2(!port.isEmpty(), qPrintable(driver.errorText()));
        QFile profile(home.filePath("batch-profile.txt"));
        QVERIFY(profile.open(QIODevice::WriteOnly));
        // The batch writes this 4102 profile to each driver; the outputCurrent of 950 checked
        // below comes through it.
        profile.write(SampleProfiles::model4102().toText().toUtf8());
        profile.close();

        // Two drivers from the series within 120 s. The summary line must count both as ok.
        const CliRun run = CliProcess::run(home.path(), {"batch", "--count", "2", "--port", port, "--profile", profile.fileName()},
                                           120000);
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        QVERIFY2(run.out.contains("drivers 2, ok 2, failed 0"), qPrintable(run.out));

        QList<QJsonObject> received;
        QString error;
        QVERIFY2(TestBroker::drain(address, &received, &error), qPrintable(error));
        QStringList names;
        QSet<QString> transactions;
        for (const QJsonObject &message : received) {
            // Every message, station messages included, must keep to the CFX definitions.
            const QStringList differences = CfxDefinitions::differences(message.value("body").toObject());
            QVERIFY2(differences.isEmpty(), qPrintable(differences.join("; ")));
        }
        for (const QJsonObject &message : runMessages(received)) {
            const QJsonObject envelope = message.value("body").toObject();
            names << envelope.value("MessageName").toString();
            const QJsonObject body = envelope.value("MessageBody").toObject();
            if (envelope.value("MessageName").toString().endsWith("UnitsPersonalized")) {
                QCOMPARE(characteristics(body).value("outputCurrent"), QString("950"));
            }
            // Only the bodies spelled TransactionID are collected; each run has one transaction,
            // so two runs give two.
            if (body.contains("TransactionID"))
                transactions << body.value("TransactionID").toString();
        }
        const QStringList one{name(CfxMessages::WorkStarted), name(CfxMessages::UnitsPersonalized),
                              name(CfxMessages::UnitsTested), name(CfxMessages::WorkCompleted)};
        // Two runs, each the same four messages in order.
        QCOMPARE(names, one + one);
        QCOMPARE(transactions.size(), 2);
        // The batch served as a station from its start to its end, and said so once each.
        QCOMPARE(states(received), (QStringList{"6000>2000", "2000>6000"}));
        RecordDatabase db(file);
        QCOMPARE(db.count("cfx_outbox"), 0);
    }

    // The tool pulled out in the middle of a unit at a station: the unit is a failed test and
    // failed work that says why; the station has a fault while the tool is gone, is without a
    // tool, and clears the fault as it stops serving.
    void toolPulledOutIsAStationFaultAndTheUnitAFailure()
    {
        if (!TestBroker::isSet())
            QSKIP("No test broker (LEDCONFIG_TEST_AMQP_* are set by scripts/test.sh)");
        const QString file = home.filePath("pulled-record.sqlite");
        const QString address = TestBroker::newAddress("pulled");
        useSettings(file, address, TestBroker::credentialsFile());
        VirtualDriverProcess driver;
        // The driver answers at a set pace, so the batch is still in the middle of the unit when
        // the driver is stopped.
        const QString port = driver.start({"--model", "4102", "--pace", "on"});
        QVERIFY2(!port.isEmpty(), qPrintable(driver.errorText()));
        QFile profile(home.filePath("pulled-profile.txt"));
        QVERIFY(profile.open(QIODevice::WriteOnly));
        profile.write(SampleProfiles::model4102().toText().toUtf8());
        profile.close();
        QProcess process;
        // A batch of three with work order and operator. The first unit's serial is typed on
        // standard input, as a scanner would.
        CliProcess::start(process, home.path(),
                          {"batch", "--port", port, "--profile", profile.fileName(), "--work-order", "WO-P", "--quantity",
                           "3", "--operator", "Bo"});
        QVERIFY(process.waitForStarted());
        process.write("SN-P1\n");
        // Waits until a frame starting with "03" has reached the driver, so the stop falls within
        // the first unit's run and not before it.
        QVERIFY(QTest::qWaitFor([&] { return !driver.receivedFrames().filter(QRegularExpression("^03")).isEmpty(); },
                                60000));
        driver.stop();
        QVERIFY(process.waitForFinished(60000));
        // The batch must end by itself with exit code 3 once the tool is gone.
        QCOMPARE(process.exitCode(), 3);

        QList<QJsonObject> received;
        QString error;
        QVERIFY2(TestBroker::drain(address, &received, &error), qPrintable(error));
        QStringList said;
        // Fault code to occurrence id. A second fault with the same code replaces the first here,
        // which the size check below then catches.
        QMap<QString, QString> occurrences;   // fault code -> occurrence id
        QStringList cleared;
        for (const QJsonObject &message : received) {
            const QJsonObject envelope = message.value("body").toObject();
            const QStringList differences = CfxDefinitions::differences(envelope);
            QVERIFY2(differences.isEmpty(), qPrintable(differences.join("; ")));
            const QString name = envelope.value("MessageName").toString().section('.', -1);
            const QJsonObject body = envelope.value("MessageBody").toObject();
            if (name == "FaultOccurred") {
                const QJsonObject fault = body.value("Fault").toObject();
                occurrences.insert(fault.value("FaultCode").toString(), fault.value("FaultOccurrenceId").toString());
                said << "fault " + fault.value("FaultCode").toString();
            } else if (name == "FaultCleared") {
                cleared << body.value("FaultOccurrenceId").toString();
            } else if (name == "UnitsTested") {
                const QJsonObject test = body.value("TestedUnits").toArray().at(0).toObject().value("Tests").toArray().at(0).toObject();
                // The unit cut off by the lost tool is a failed test whose error names the tool,
                // and failed work for the scanned serial.
                QCOMPARE(test.value("Result").toString(), QString("Failed"));
                QCOMPARE(test.value("Error").toString(), QString("the programming tool is gone"));
            } else if (name == "WorkCompleted") {
                QCOMPARE(body.value("Result").toString(), QString("Failed"));
                QCOMPARE(body.value("PrimaryIdentifier").toString(), QString("SN-P1"));
            }
        }
        QVERIFY2(occurrences.contains("tool-gone"), qPrintable(said.join(", ")));
        // Every fault told is cleared, by the id it was told with.
        QCOMPARE(QSet<QString>(cleared.cbegin(), cleared.cend()),
                 QSet<QString>(occurrences.cbegin(), occurrences.cend()));
        QCOMPARE(cleared.size(), occurrences.size());
        // Serving, then no tool while the driver is gone, then stopped: three changes, and no
        // fault state among them.
        QCOMPARE(states(received), (QStringList{"6000>2000", "2000>2300", "2300>6000"}));
    }

    // The broker stopped and started again between runs of a series while the publisher runs:
    // every run's messages arrive, each once.
    void brokerRestartMidSeriesLosesAndRepeatsNothing()
    {
        if (!TestBroker::isSet())
            QSKIP("No test broker (LEDCONFIG_TEST_AMQP_* are set by scripts/test.sh)");
        QTemporaryDir folder;
        const QString file = folder.filePath("record.sqlite");
        const QString address = TestBroker::newAddress("restart");
        QVector<RunRecord> runs;
        // Nine runs at hours 8 to 16, the fifth a timeout. Serials are "SN-2" followed by the
        // index in three digits, for example i = 4 gives "SN-2004".
        for (int i = 0; i < 9; ++i)
            runs << programRun(QStringLiteral("restart-%1").arg(i), 8 + i, i == 4 ? "timeout" : "ok",
                               QStringLiteral("SN-2%1").arg(i, 3, 10, QLatin1Char('0')), "WO-9");
        QString output;
        {
            ProductionRecord record(recordSettings(file));
            // The publisher runs in this process beside the record and reads the same file, so
            // runs added while it runs reach the broker without a new program.
            CfxPublisher publisher(cfxSettings(file, address));
            publisher.start();
            for (int i = 0; i < 3; ++i)
                record.add(runs.at(i));
            QVERIFY(record.flush(waitMs));
            // The first three runs are sent before the broker stops.
            QVERIFY2(publisher.waitUntilSent(30000), qPrintable(publisher.status().problem));

            QVERIFY2(TestBroker::halt(&output), qPrintable(output));
            for (int i = 3; i < 6; ++i)
                record.add(runs.at(i));
            QVERIFY(record.flush(waitMs));
            // With the broker halted, the publisher must notice it is not connected and keep
            // exactly the three new runs waiting.
            QTRY_VERIFY_WITH_TIMEOUT(!publisher.status().connected && publisher.status().waiting == 3, 20000);
            // A stopped broker is a problem that passes, not a lasting one such as a refused
            // login.
            QVERIFY2(!publisher.status().problem.isEmpty() && !publisher.status().lasting,
                     qPrintable(publisher.status().problem));

            QVERIFY2(TestBroker::resume(&output), qPrintable(output));
            for (int i = 6; i < 9; ++i)
                record.add(runs.at(i));
            QVERIFY(record.flush(waitMs));
            // Waits up to 60 s for the reconnection to send both the three runs held back and the
            // three added after resuming. Nothing may be waiting in the outbox or outstanding at
            // the broker.
            QTRY_VERIFY_WITH_TIMEOUT(publisher.status().connected && publisher.status().waiting == 0
                                         && publisher.status().outstanding == 0,
                                     60000);
            QVERIFY(publisher.status().problem.isEmpty());
        }
        // The publisher and record are destroyed at the end of the block, before the queue is
        // drained and the file is read.
        QList<QJsonObject> received;
        QString error;
        QVERIFY2(TestBroker::drain(address, &received, &error), qPrintable(error));
        compareRunMessages(runMessages(received), runs);
        RecordDatabase db(file);
        QCOMPARE(db.count("cfx_outbox"), 0);
    }

    // ledconfig-cli publish killed with SIGKILL in the middle of a long series, some accepts
    // noted and others not: the next publish sends the rest, every message of every run arrives
    // at least once (a resend has the same UniqueID) and no run is left waiting.
    void publisherKilledWhileSendingLosesNothing()
    {
        if (!TestBroker::isSet())
            QSKIP("No test broker (LEDCONFIG_TEST_AMQP_* are set by scripts/test.sh)");
        const QString file = home.filePath("killed-record.sqlite");
        // 2000 runs, so the publishing is still going on when it is killed.
        const QVector<RunRecord> runs = WaitingRuns::programRuns(2000, QStringLiteral("killed"));
        QString error;
        QVERIFY2(WaitingRuns::store(file, runs, &error), qPrintable(error));
        const QString address = TestBroker::newAddress("killed");
        useSettings(file, address, TestBroker::credentialsFile());

        QProcess publishing;
        CliProcess::start(publishing, home.path(), {"publish", "--timeout", "300"});
        QVERIFY2(publishing.waitForStarted(), qPrintable(publishing.errorString()));
        // Its first notes are written: it is sending.
        QTRY_VERIFY_WITH_TIMEOUT(waitingIn(file) < runs.size(), 120000);
        publishing.kill();   // SIGKILL: no stop, no last notes
        QVERIFY(publishing.waitForFinished(30000));
        QCOMPARE(publishing.exitStatus(), QProcess::CrashExit);
        // If everything had been sent before the kill, the test would show nothing, so it fails
        // then.
        QVERIFY2(waitingIn(file) > 0, "the publisher had sent everything before it was killed");

        const CliRun again = CliProcess::run(home.path(), {"publish", "--timeout", "300"}, 360000);
        QVERIFY2(again.exitCode == 0, qPrintable(again.err));
        QCOMPARE(waitingIn(file), 0);

        QList<QJsonObject> received;
        QVERIFY2(TestBroker::drain(address, &received, &error), qPrintable(error));
        // A set of UniqueIDs, because messages accepted by the broker but not yet noted are sent
        // again with the same id.
        const QSet<QString> arrived = uniqueIdsOf(runMessages(received));
        int expected = 0;
        for (const RunRecord &run : runs)
            for (const CfxMessage &message : CfxMessages::ofRun(run, handle, QStringLiteral("1"))) {
                QVERIFY2(arrived.contains(message.uniqueId), qPrintable(run.uid + " " + message.name));
                ++expected;
            }
        // As many distinct ids as the runs make: no message is missing and none arrived that no
        // run makes.
        QCOMPARE(arrived.size(), expected);   // and nothing else
    }

    // Each message the broker accepts is marked; the run leaves the outbox only with its last.
    void outboxKeepsARunUntilEveryMessageIsAccepted()
    {
        QTemporaryDir folder;
        const QString file = folder.filePath("record.sqlite");
        const RunRecord run = programRun("parts", 9, "ok", "SN-3002", "WO-3");
        QVERIFY(store(file, {run}));
        const QVector<CfxMessage> messages = CfxMessages::ofRun(run, handle, QStringLiteral("1"));
        QVERIFY(messages.size() > 2);
        // All the parts of this run as one bitmask; each message's part is one bit of it.
        const int all = CfxMessages::partsOf(run);
        // A connection of its own, named "parts", which can be removed at the end without touching
        // other tests' connections.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("parts"));
        db.setDatabaseName(file);
        QVERIFY(db.open());
        {
            MesOutbox outbox(db);
            QVector<MesOutboxEntry> waiting;
            QVERIFY(outbox.waiting(10, 0, &waiting));
            QCOMPARE(waiting.size(), 1);
            const qint64 id = waiting.first().run.id;
            int marked = 0;
            for (const CfxMessage &message : messages) {
                int count = -1;
                // The outbox still counts the run as one waiting until the last part is accepted.
                QVERIFY(outbox.size(&count));
                QCOMPARE(count, 1);
                QVERIFY(outbox.accept(id, message.part, all));
                marked |= message.part;
                QVERIFY(outbox.waiting(10, 0, &waiting));
                // After the last part the run has left the outbox and waiting is empty, so the
                // accepted bits are only compared before that.
                if (marked != all)
                    QCOMPARE(waiting.first().accepted, marked);
            }
            int count = -1;
            QVERIFY(outbox.size(&count));
            QCOMPARE(count, 0);
        }
        db.close();
        // The handle is emptied before removeDatabase, so no copy of the connection is still in
        // use when it is removed.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("parts"));
    }

    // The accepts of many runs noted in one go: the runs whose every message is taken leave the
    // outbox and are counted as removed, the others keep their bits.
    void outboxNotesManyRunsAtOnce()
    {
        QTemporaryDir folder;
        const QString file = folder.filePath("record.sqlite");
        const QVector<RunRecord> runs = WaitingRuns::programRuns(3, QStringLiteral("many"));
        QString error;
        QVERIFY2(WaitingRuns::store(file, runs, &error), qPrintable(error));
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("many"));
        db.setDatabaseName(file);
        QVERIFY(db.open());
        {
            MesOutbox outbox(db);
            QVector<MesOutboxEntry> waiting;
            QVERIFY(outbox.waiting(10, 0, &waiting));
            QCOMPARE(waiting.size(), 3);
            // Every run of WaitingRuns has the same parts, so the first run's mask serves for all
            // three.
            const int all = CfxMessages::partsOf(waiting.at(0).run);
            const int started = CfxMessages::WorkStarted;
            int removed = -1;
            // Each entry is run id, parts accepted now, and all parts. The first run is complete,
            // the second has only WorkStarted, and the third has everything but WorkStarted.
            QVERIFY(outbox.accept({{waiting.at(0).run.id, all, all},
                                   {waiting.at(1).run.id, started, all},
                                   {waiting.at(2).run.id, all & ~started, all}},
                                  &removed));
            // Only the complete run leaves, so removed counts 1.
            QCOMPARE(removed, 1);
            QVERIFY(outbox.waiting(10, 0, &waiting));
            QCOMPARE(waiting.size(), 2);
            // The two left keep their order and their bits.
            QCOMPARE(waiting.at(0).run.uid, runs.at(1).uid);
            QCOMPARE(waiting.at(0).accepted, started);
            QCOMPARE(waiting.at(1).accepted, all & ~started);
            // The rest of each: both leave.
            QVERIFY(outbox.accept({{waiting.at(0).run.id, all & ~started, all}, {waiting.at(1).run.id, started, all}},
                                  &removed));
            QCOMPARE(removed, 2);
            int count = -1;
            QVERIFY(outbox.size(&count));
            QCOMPARE(count, 0);
        }
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("many"));
    }

    // A run the broker took part of before the station stopped: the next publisher sends only
    // the rest, each once, and the run then leaves the outbox.
    void runPartlyAcceptedSendsOnlyTheRest()
    {
        if (!TestBroker::isSet())
            QSKIP("No test broker (LEDCONFIG_TEST_AMQP_* are set by scripts/test.sh)");
        QTemporaryDir folder;
        const QString file = folder.filePath("record.sqlite");
        const QString address = TestBroker::newAddress("partly");
        const RunRecord run = programRun("partly", 9, "ok", "SN-3001", "WO-3");
        QVERIFY(store(file, {run}));
        const QVector<CfxMessage> messages = CfxMessages::ofRun(run, handle, QStringLiteral("1"));
        QVERIFY(messages.size() > 2);
        // The first two messages' parts, marked as accepted directly in the file, as if the broker
        // had taken them before the station stopped.
        const int taken = messages.at(0).part | messages.at(1).part;
        {
            RecordDatabase db(file);
            QVERIFY(db.exec(QStringLiteral("UPDATE cfx_outbox SET accepted = %1").arg(taken)));
        }
        {
            CfxPublisher publisher(cfxSettings(file, address));
            publisher.start();
            QVERIFY2(publisher.waitUntilSent(30000), qPrintable(publisher.status().problem));
        }
        QList<QJsonObject> received;
        QString error;
        QVERIFY2(TestBroker::drain(address, &received, &error), qPrintable(error));
        QStringList arrived;
        for (const QJsonObject &message : runMessages(received))
            arrived << message.value("body").toObject().value("UniqueID").toString();
        QStringList rest;
        for (const CfxMessage &message : messages.mid(2))
            rest << message.uniqueId;
        // Exactly the remaining messages arrive, in order, so neither part already taken is sent
        // again.
        QCOMPARE(arrived, rest);
        RecordDatabase db(file);
        QCOMPARE(db.count("cfx_outbox"), 0);
    }

    void heartbeatsWhileConnected()
    {
        if (!TestBroker::isSet())
            QSKIP("No test broker (LEDCONFIG_TEST_AMQP_* are set by scripts/test.sh)");
        QTemporaryDir folder;
        const QString address = TestBroker::newAddress("heartbeat");
        // A record file that does not exist, so the only messages are the station's and
        // heartbeats.
        CfxSettings settings = cfxSettings(folder.filePath("none.sqlite"), address);
        settings.heartbeatSeconds = 1;
        {
            CfxPublisher publisher(settings);
            publisher.start();
            QTRY_VERIFY_WITH_TIMEOUT(publisher.status().connected, 20000);
            // With a one-second heartbeat, waiting 2.5 s after connecting leaves time for at least
            // one heartbeat.
            QTest::qWait(2500);
        }
        // Publishing with no runs must not create the record file.
        QVERIFY(!QFile::exists(folder.filePath("none.sqlite")));   // no record file is made
        QList<QJsonObject> received;
        QString error;
        QVERIFY2(TestBroker::drain(address, &received, &error), qPrintable(error));
        int beats = 0;
        for (const QJsonObject &message : received) {
            const QJsonObject envelope = message.value("body").toObject();
            if (envelope.value("MessageName").toString() != QLatin1String("CFX.Heartbeat"))
                continue;
            ++beats;
            QCOMPARE(envelope.value("MessageBody").toObject().value("CFXHandle").toString(), handle);
            // The frequency is told as a time span, one second giving "00:00:01".
            QCOMPARE(envelope.value("MessageBody").toObject().value("HeartbeatFrequency").toString(), QString("00:00:01"));
        }
        QVERIFY2(beats >= 1, qPrintable(QString::number(received.size())));
    }

    void wrongPasswordIsReported()
    {
        if (!TestBroker::isSet())
            QSKIP("No test broker (LEDCONFIG_TEST_AMQP_* are set by scripts/test.sh)");
        const QString wrongPassword = QStringLiteral("not-the-Password-42");
        // The broker's user with a password it refuses, in a file with owner-only permissions, so
        // only the login fails.
        const QString wrong = credentialsFile(home.filePath("wrong-credentials"),
                                              "user=" + qEnvironmentVariable("LEDCONFIG_TEST_AMQP_USER")
                                                  + "\npassword=" + wrongPassword + "\n",
                                              ownerOnly);
        QTemporaryDir folder;
        const QString file = folder.filePath("record.sqlite");
        QVERIFY(store(file, {programRun("wrong-1", 8)}));

        // The publisher says so, as a lasting problem, and keeps the run.
        {
            CfxPublisher publisher(cfxSettings(file, TestBroker::newAddress("wrong"), wrong));
            // problemChanged's second argument tells whether the problem lasts, and a refused
            // login must send it as true.
            QSignalSpy problems(&publisher, &CfxPublisher::problemChanged);
            publisher.start();
            QTRY_VERIFY_WITH_TIMEOUT(publisher.status().lasting, 20000);
            QVERIFY2(publisher.status().problem.contains("refused the login"), qPrintable(publisher.status().problem));
            QVERIFY(!publisher.status().problem.contains(wrongPassword));
            QTRY_VERIFY(!problems.isEmpty());
            QVERIFY(problems.last().at(1).toBool());
            // A refused login sends nothing, so waitUntilSent gives up and the run stays in the
            // outbox.
            QVERIFY(!publisher.waitUntilSent(5000));
        }
        RecordDatabase db(file);
        QCOMPARE(db.count("cfx_outbox"), 1);

        // ledconfig-cli publish ends with the reason, soon.
        useSettings(file, TestBroker::newAddress("wrong"), wrong);
        // A lasting problem ends the program long before its 60 s publish timeout. More than 30 s
        // fails the test.
        QElapsedTimer timer;
        timer.start();
        const CliRun run = CliProcess::run(home.path(), {"publish", "--timeout", "60"}, 90000);
        // The program must exit with its own non-zero code, not -1, and name the refused login
        // without the password.
        QVERIFY(run.exitCode != 0 && run.exitCode != -1);
        QVERIFY2(run.err.contains("refused the login"), qPrintable(run.err));
        QVERIFY(!run.err.contains(wrongPassword) && !run.out.contains(wrongPassword));
        QVERIFY2(timer.elapsed() < 30000, qPrintable(QString::number(timer.elapsed())));
    }

    void looseCredentialsFileIsRefusedByTheProgram()
    {
        if (!TestBroker::isSet())
            QSKIP("No test broker (LEDCONFIG_TEST_AMQP_* are set by scripts/test.sh)");
        QFile right(TestBroker::credentialsFile());
        QVERIFY(right.open(QIODevice::ReadOnly));
        // The broker's own credentials copied at mode 0644, so the permissions are the only thing
        // wrong with the file.
        const QString loose = credentialsFile(home.filePath("loose-credentials"), QString::fromUtf8(right.readAll()),
                                              ownerOnly | QFile::ReadGroup | QFile::ReadOther);
        const QString file = home.filePath("loose-record.sqlite");
        QVERIFY(store(file, {programRun("loose-1", 8)}));
        useSettings(file, TestBroker::newAddress("loose"), loose);
        const CliRun run = CliProcess::run(home.path(), {"publish", "--timeout", "30"}, 60000);
        QVERIFY(run.exitCode != 0 && run.exitCode != -1);
        // The program must refuse the file and name the chmod command without quoting the
        // password. The run then stays waiting.
        QVERIFY2(run.err.contains("is refused") && run.err.contains("chmod 600"), qPrintable(run.err));
        QVERIFY(!run.err.contains(passwordOf(loose)));
        RecordDatabase db(file);
        QCOMPARE(db.count("cfx_outbox"), 1);
    }
};

// The tests need no GUI, so they run under a QCoreApplication.
QTEST_GUILESS_MAIN(tst_MesPublishing)
#include "tst_MesPublishing.moc"

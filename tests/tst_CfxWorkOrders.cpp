// The work orders the factory's MES schedules for the station: the IPC-CFX messages read (plain
// and gzip, malformed ones refused), the recipe a part number names, and against the RabbitMQ
// broker the test command starts (scripts/test-rabbitmq.sh; skipped when LEDCONFIG_TEST_AMQP_*
// are not set), with the test MES tests/cfx/cfx_schedule.py: orders stored and listed by
// ledconfig-cli orders, unscheduled, one for another station ignored, a malformed message
// rejected, a wrong login reported. The window's Open work order dialog lists them and opens one
// with its quantity and recipe.
#include "app/MainWindow.h"
#include "app/StationControls.h"
#include "base/ToolSettings.h"
#include "cfx/CfxSchedule.h"
#include "cfx/CfxWorkOrders.h"
#include "dialogs/Prompt.h"
#include "dialogs/WorkOrderView.h"
#include "records/ProductionRecord.h"
#include "records/ScheduledOrders.h"
#include "station/StationDesk.h"
#include "station/WorkOrder.h"
#include "support-gui/Find.h"
#include "support-gui/SimulatedWindow.h"
#include "support/CliProcess.h"
#include "support/RecordDatabase.h"
#include "support/SampleProfiles.h"
#include "support/SettingsSandbox.h"
#include "support/SimulatedTool.h"
#include "support/TestBroker.h"
#include "support/TestPaths.h"
#include "support/TraceRecorder.h"

#include <QAction>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

#include <zlib.h>

namespace {
// The timeout shared by QTRY waits, trace waits and record queries.
const int waitMs = 20000;
const QString handle = QStringLiteral("Corvane.ledconfig.ORDERS1");
// The reader's own message name is used, so test messages follow whatever name CfxSchedule
// expects.
const QString scheduledName = QString::fromLatin1(CfxSchedule::scheduledName());

// Builds a compact CFX envelope with RequestID null. An empty target becomes JSON null, which the
// reader treats as not for this station (the "no target" row).
QByteArray envelope(const QString &name, const QString &target, const QJsonObject &body)
{
    return QJsonDocument(QJsonObject{{"MessageName", name},
                                     {"Version", "1.7"},
                                     {"TimeStamp", "2026-12-14T05:00:00.000+00:00"},
                                     {"UniqueID", "6d1c1cde-3a63-4a6c-8f55-1b7c4bb7c001"},
                                     {"Source", "Factory.MES"},
                                     {"Target", target.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(target)},
                                     {"RequestID", QJsonValue(QJsonValue::Null)},
                                     {"MessageBody", body}})
        .toJson(QJsonDocument::Compact);
}

// Quantity is a QJsonValue so rows can pass a fraction such as 2.5 or a string such as "many".
QJsonObject material(const QString &part, const QJsonValue &quantity)
{
    return {{"UniqueIdentifier", "PKG-1"}, {"InternalPartNumber", part}, {"Quantity", quantity}};
}

// An empty number is still written as an empty WorkOrderNumber, which the "no number" row relies
// on.
QJsonObject scheduledEntry(const QString &number, const QJsonArray &materials)
{
    return {{"WorkOrderIdentifier", QJsonObject{{"WorkOrderNumber", number}, {"Batch", QJsonValue(QJsonValue::Null)}}},
            {"WorkArea", "Driver programming"},
            {"StartTime", "2026-12-14T06:00:00"},
            {"EndTime", "2026-12-14T14:00:00"},
            {"ReservedMaterials", materials}};
}

QByteArray scheduledMessage(const QJsonArray &entries, const QString &target = handle)
{
    return envelope(scheduledName, target, {{"ScheduledWorkOrders", entries}});
}

// windowBits of 16 + MAX_WBITS makes zlib write a gzip header and trailer. The output buffer is
// deflateBound plus 32 bytes, large enough for a single Z_FINISH call to finish, and total_out
// trims it to the bytes written. zlib's return codes are not checked.
QByteArray gzipped(const QByteArray &plain)
{
    z_stream stream {};
    deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    QByteArray out(int(deflateBound(&stream, uLong(plain.size()))) + 32, '\0');
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(plain.constData()));
    stream.avail_in = uInt(plain.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(int(stream.total_out));
    deflateEnd(&stream);
    return out;
}

// True only when the file opens and every byte is written.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Hex SHA-256 of the file's content, or an empty string when it cannot be read. Compared with the
// recipeHash an opened order stores.
QString hashOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly)
               ? QString::fromLatin1(QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex())
               : QString();
}
}

class tst_CfxWorkOrders : public QObject
{
    Q_OBJECT

private:
    // Entered in initTestCase before any settings are written.
    SettingsSandbox sandbox;
    QTemporaryDir home;

    QString recipeFolder() const { return home.filePath(QStringLiteral("recipes")); }
    // A part number maps to a .txt file in the recipe folder; PN-4102 gives recipes/PN-4102.txt.
    QString recipeOf(const QString &part) const { return QDir(recipeFolder()).filePath(part + QStringLiteral(".txt")); }
    QString cliSettingsFile() const { return home.filePath(QStringLiteral("config/Corvane/ledconfig.conf")); }

    // ledconfig-cli's settings: the record file and the recipe folder.
    void useCliSettings(const QString &recordFile)
    {
        // Removed first so keys from an earlier record file do not survive.
        QFile::remove(cliSettingsFile());
        QSettings settings(cliSettingsFile(), QSettings::IniFormat);
        settings.setValue("record/file", recordFile);
        settings.setValue("station/recipeFolder", recipeFolder());
    }

    // The orders ledconfig-cli orders --json lists, by number.
    QMap<QString, QJsonObject> listedOrders(const QString &recordFile)
    {
        // The settings are rewritten on each call so the CLI reads the record given here. On a
        // failed run the map is empty and the CLI's error is logged, so key comparisons fail
        // visibly.
        useCliSettings(recordFile);
        const CliRun run = CliProcess::run(home.path(), {"orders", "--json"}, 60000);
        QMap<QString, QJsonObject> listed;
        if (run.exitCode != 0) {
            qWarning("ledconfig-cli orders: %s", qPrintable(run.err));
            return listed;
        }
        const QJsonObject answer = QJsonDocument::fromJson(run.out.toUtf8()).object();
        // QMap keeps keys sorted, so keys() can be compared with an ordered list.
        for (const QJsonValue &order : answer.value("orders").toArray())
            listed.insert(order.toObject().value("workOrder").toString(), order.toObject());
        return listed;
    }

    static CfxSettings receiverSettings(const QString &recordFile, const QString &address,
                                        const QString &credentials = TestBroker::credentialsFile())
    {
        CfxSettings settings;
        settings.broker = TestBroker::url();
        settings.workOrdersAddress = address;
        settings.handle = handle;
        settings.credentialsFile = credentials;
        settings.recordFile = recordFile;
        settings.retryMaxSeconds = 1;
        return settings;
    }

    // The test MES sends one message; its exit code (0: the broker took it).
    static int schedule(const QString &address, const QStringList &arguments)
    {
        QProcess mes;
        // The script's standard error goes straight to the test's output, which keeps its
        // diagnostics visible.
        mes.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Arguments: the script, the broker URL, the queue address and the broker credentials,
        // followed by this call's options.
        mes.start(QStringLiteral(LEDCONFIG_PYTHON),
                  QStringList{TestPaths::sourceDir() + QStringLiteral("/tests/cfx/cfx_schedule.py"), TestBroker::url(),
                              address, TestBroker::credentialsFile()}
                      + arguments);
        // A hang of two minutes kills the script and returns -1, and a crash returns -2, so
        // neither can pass for the script's exit code 0.
        if (!mes.waitForFinished(120000)) {
            mes.kill();
            mes.waitForFinished();
            return -1;
        }
        return mes.exitStatus() == QProcess::NormalExit ? mes.exitCode() : -2;
    }

    // What is left in the queue: nothing once every message was accepted or rejected.
    static int leftInQueue(const QString &address)
    {
        QList<QJsonObject> messages;
        QString error;
        // Drains the queue, waiting 1.0 for messages, and returns -1 if draining fails. Draining
        // takes the messages off, so each address can be counted only once.
        if (!TestBroker::drain(address, &messages, &error, 1.0)) {
            qWarning("%s", qPrintable(error));
            return -1;
        }
        return messages.size();
    }

    static bool storeOrders(const QString &recordFile, const QVector<ScheduledOrder> &orders)
    {
        RecordSettings settings;
        settings.file = recordFile;
        {
            // Built in an inner scope so the tables exist and this record is gone before
            // RecordDatabase opens the same file. The scheduledOrders query also shows the file is
            // usable.
            ProductionRecord record(settings);   // makes the file's tables
            if (!record.scheduledOrders(waitMs).error.isEmpty())
                return false;
        }
        RecordDatabase db(recordFile);
        // True only when the orders were stored.
        return ScheduledOrders(db.db()).schedule(orders);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(sandbox.enter());
        QVERIFY(home.isValid());
        QVERIFY(QDir().mkpath(recipeFolder()));
        // Only PN-4102 has a recipe; the other part numbers in these tests name no file.
        QVERIFY(writeFile(recipeOf("PN-4102"), SampleProfiles::model4102().toText().toUtf8()));
        Prompt::setScripted(true);
    }

    // ---- the messages, without a broker -------------------------------------------------

    void scheduledOrdersAreRead_data()
    {
        QTest::addColumn<bool>("compressed");
        QTest::newRow("plain") << false;
        QTest::newRow("gzip") << true;
    }

    // Two orders: the part number of the first package, the packages of that part added up.
    void scheduledOrdersAreRead()
    {
        QFETCH(bool, compressed);
        const QByteArray json = scheduledMessage(
            {scheduledEntry("WO-1", {material("PN-4102", 40.0), material("PN-4102", 60.0), material("CASE-7", 100.0)}),
             scheduledEntry("WO-2", {material("PN-4101", 5.0)})});
        CfxScheduleMessage message;
        QString problem;
        QVERIFY2(CfxSchedule::read(compressed ? gzipped(json) : json, false, handle, &message, &problem),
                 qPrintable(problem));
        QCOMPARE(int(message.kind), int(CfxScheduleMessage::Kind::Scheduled));
        QCOMPARE(message.source, QString("Factory.MES"));
        QCOMPARE(message.orders.size(), 2);
        QCOMPARE(message.orders.at(0).workOrder, QString("WO-1"));
        QCOMPARE(message.orders.at(0).partNumber, QString("PN-4102"));
        QCOMPARE(message.orders.at(0).quantity, 100);
        QCOMPARE(message.orders.at(0).startTime, QString("2026-12-14T06:00:00"));
        QCOMPARE(message.orders.at(0).endTime, QString("2026-12-14T14:00:00"));
        QCOMPARE(message.orders.at(1).quantity, 5);
    }

    void otherMessagesAreNotForThisStation_data()
    {
        QTest::addColumn<QByteArray>("json");
        const QJsonArray one{scheduledEntry("WO-1", {material("PN-4102", 1.0)})};
        // The entry itself is valid; only the target keeps it from this station.
        QTest::newRow("another station") << scheduledMessage(one, "Corvane.ledconfig.OTHER");
        QTest::newRow("no target") << scheduledMessage(one, QString());
        // A message of another name is classed the same way even when its target is this station.
        QTest::newRow("another message") << envelope("CFX.Heartbeat", handle, {{"CFXHandle", handle}});
    }

    void otherMessagesAreNotForThisStation()
    {
        QFETCH(QByteArray, json);
        CfxScheduleMessage message;
        QString problem;
        // These messages are not errors: read succeeds and classes them as not for this station.
        QVERIFY2(CfxSchedule::read(json, false, handle, &message, &problem), qPrintable(problem));
        QCOMPARE(int(message.kind), int(CfxScheduleMessage::Kind::NotForThisStation));
        QVERIFY(message.orders.isEmpty());
    }

    void malformedMessagesAreRefused_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("problem");
        QTest::newRow("no JSON") << QByteArray("WO-1;PN-4102;100") << "no JSON object";
        // The first 20 bytes of a gzip stream start like gzip but stop early, so they read as
        // damaged rather than as not JSON.
        QTest::newRow("damaged gzip") << gzipped(scheduledMessage({})).left(20) << "damaged or cut short";
        QTest::newRow("no name") << QByteArray("{\"Target\":\"x\"}") << "no MessageName";
        QTest::newRow("no list") << envelope(scheduledName, handle, {{"Orders", QJsonArray()}}) << "no ScheduledWorkOrders";
        QTest::newRow("no number")
            << scheduledMessage({scheduledEntry(QString(), {material("PN-4102", 1.0)})}) << "WorkOrderNumber";
        QTest::newRow("no material") << scheduledMessage({scheduledEntry("WO-1", {})}) << "reserves no material";
        QTest::newRow("part quantity")
            << scheduledMessage({scheduledEntry("WO-1", {material("PN-4102", 2.5)})}) << "not a whole number";
        QTest::newRow("no quantity")
            << scheduledMessage({scheduledEntry("WO-1", {material("PN-4102", "many")})}) << "without a Quantity";
        // An unscheduling message needs the list of ScheduledWorkOrderIdentifiers.
        QTest::newRow("unscheduled without list")
            << envelope(QString::fromLatin1(CfxSchedule::unscheduledName()), handle, {}) << "ScheduledWorkOrderIdentifiers";
    }

    void malformedMessagesAreRefused()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, problem);
        CfxScheduleMessage message;
        QString said;
        // A malformed message makes read fail, and the problem names what is wrong.
        QVERIFY(!CfxSchedule::read(body, false, handle, &message, &said));
        QVERIFY2(said.contains(problem), qPrintable(said));
    }

    // ---- the recipe of a part number ----------------------------------------------------

    void partNumbersNamingNoRecipeAreRefused_data()
    {
        QTest::addColumn<QString>("partNumber");
        QTest::addColumn<QString>("said");
        // An ordinary missing file is reported with the full path that was looked for.
        QTest::newRow("no recipe") << "PN-9999" << "No recipe for part number PN-9999: " + recipeOf("PN-9999") + " is not there";
        // Every part number that could leave the folder or name a hidden file is refused before
        // any file is looked up.
        QTest::newRow("parent folder") << "../recipes/PN-4102" << "cannot name a recipe";
        QTest::newRow("dots") << ".." << "cannot name a recipe";
        QTest::newRow("dots inside") << "PN..4102" << "cannot name a recipe";
        QTest::newRow("absolute") << "/etc/passwd" << "cannot name a recipe";
        QTest::newRow("hidden") << ".PN-4102" << "cannot name a recipe";
        // PN-LINK.txt exists as a link to a file outside the folder, and is still reported as no
        // recipe.
        QTest::newRow("link out of the folder") << "PN-LINK" << "No recipe for part number PN-LINK";
    }

    void partNumbersNamingNoRecipeAreRefused()
    {
        QFETCH(QString, partNumber);
        QFETCH(QString, said);
        const QString outside = home.filePath("outside.txt");
        QVERIFY(writeFile(outside, SampleProfiles::model4102().toText().toUtf8()));
        // Removed first because QFile::link fails when the link name already exists, and the link
        // is made again for each row.
        QFile::remove(recipeOf("PN-LINK"));
        QVERIFY(QFile::link(outside, recipeOf("PN-LINK")));
        QString path;
        QString error;
        QVERIFY(!WorkOrder::recipeOfPart(recipeFolder(), partNumber, &path, &error));
        QVERIFY2(error.contains(said), qPrintable(error));
        // A refused part number leaves the path empty.
        QVERIFY(path.isEmpty());

        // The same folder still resolves a valid part after each refusal.
        QVERIFY2(WorkOrder::recipeOfPart(recipeFolder(), "PN-4102", &path, &error), qPrintable(error));
        QCOMPARE(path, recipeOf("PN-4102"));
    }

    // ---- the window ---------------------------------------------------------------------

    // The dialog lists the scheduled orders; picking one fills in its number, quantity and
    // recipe, or says why it has none; OK opens it with them.
    void scheduledOrderOpensInTheWindow()
    {
        const QString file = home.filePath("window.sqlite");
        // Three orders: one with a recipe, one whose recipe file is missing, and one whose part
        // number leaves the folder.
        QVERIFY(storeOrders(file, {{"WO-10", "", "PN-4102", 3, "2026-12-14T06:00:00", "2026-12-14T08:00:00", "MES", "now"},
                                   {"WO-11", "", "PN-NONE", 2, "2026-12-14T07:00:00", "2026-12-14T09:00:00", "MES", "now"},
                                   {"WO-12", "", "../recipes/PN-4102", 1, "2026-12-14T08:00:00", "2026-12-14T10:00:00",
                                    "MES", "now"}}));
        {
            QSettings stored(ToolSettings::organisation(), ToolSettings::application());
            // Cleared first, so the window sees only this recipe folder.
            stored.clear();
            stored.setValue("station/recipeFolder", recipeFolder());
        }
        SimulatedTool driver({"--model", "4102"});
        RecordSettings where;
        where.file = file;
        where.station = QStringLiteral("line 3");
        ProductionRecord record(where);
        MainWindow::Link link = SimulatedWindow::linkOf(driver);
        link.record = &record;
        MainWindow window(link);
        QVERIFY(TraceRecorder::waitUntil([&] { return SimulatedWindow::readEnded(window, 3); }, waitMs));
        QString error;
        // The desk is signed in before the order dialog is opened.
        QVERIFY2(window.stationDesk().signIn("Ann", &error), qPrintable(error));

        Find::child<QAction>(window, "openOrderAction")->trigger();
        WorkOrderView *view = Find::topLevel<WorkOrderView>();
        QVERIFY(view->isVisible());
        // The list fills in from the record after the dialog opens, so the count is polled.
        QTRY_COMPARE_WITH_TIMEOUT(view->scheduledCount(), 3, waitMs);
        auto *list = Find::child<QTreeWidget>(view, "scheduledList");
        QCOMPARE(list->topLevelItem(0)->text(0), QString("WO-10"));
        QCOMPARE(list->topLevelItem(0)->text(1), QString("PN-4102"));
        QCOMPARE(list->topLevelItem(0)->text(2), QString("3"));
        QCOMPARE(list->topLevelItem(0)->text(3), QString("2026-12-14T06:00:00"));
        auto *errorLabel = Find::child<QLabel>(view, "errorLabel");
        auto *profile = Find::child<QLineEdit>(view, "profileEdit");

        // Row 1's part has no recipe file: the missing path is shown and no profile is filled in.
        view->pickScheduled(1);
        QCOMPARE(errorLabel->text(), "No recipe for part number PN-NONE: " + recipeOf("PN-NONE") + " is not there");
        QVERIFY(profile->text().isEmpty());
        // Row 2's part number would leave the folder and is refused by name.
        view->pickScheduled(2);
        QVERIFY2(errorLabel->text().contains("\"../recipes/PN-4102\" cannot name a recipe"), qPrintable(errorLabel->text()));
        QVERIFY(profile->text().isEmpty());
        view->accept();   // no recipe: nothing is opened
        QVERIFY(!window.stationDesk().hasOrder());

        // Picking a valid row clears the earlier error and fills in number, quantity and recipe
        // path.
        view->pickScheduled(0);
        QCOMPARE(Find::child<QLineEdit>(view, "numberEdit")->text(), QString("WO-10"));
        QCOMPARE(Find::child<QSpinBox>(view, "quantitySpin")->value(), 3);
        QCOMPARE(profile->text(), recipeOf("PN-4102"));
        QVERIFY(errorLabel->text().isEmpty());
        view->accept();
        QVERIFY2(!view->isVisible(), qPrintable(errorLabel->text()));
        QVERIFY(window.stationDesk().hasOrder());
        QCOMPARE(window.stationDesk().order().number, QString("WO-10"));
        QCOMPARE(window.stationDesk().order().quantity, 3);
        QCOMPARE(window.stationDesk().order().profilePath, recipeOf("PN-4102"));
        // The opened order keeps the recipe file's hash, computed here in the same way.
        QCOMPARE(window.stationDesk().order().recipeHash, hashOf(recipeOf("PN-4102")));
    }

    // ---- against the broker -------------------------------------------------------------

    // Scheduled (plain and gzip) and listed, one for another station ignored, one unscheduled;
    // every message taken off the queue.
    void ordersAreScheduledListedAndUnscheduled()
    {
        if (!TestBroker::isSet())
            QSKIP("No test broker (LEDCONFIG_TEST_AMQP_* are set by scripts/test.sh)");
        const QString file = home.filePath("orders.sqlite");
        const QString address = TestBroker::newAddress("orders");
        CfxWorkOrders receiver(receiverSettings(file, address));
        QSignalSpy changed(&receiver, &CfxWorkOrders::ordersChanged);
        receiver.start();
        QTRY_VERIFY_WITH_TIMEOUT(receiver.status().connected, waitMs);

        // Each --order reads number:part:quantity, with an optional batch after a fourth colon, as
        // WO-101's batch B2 shows.
        QCOMPARE(schedule(address, {"--target", handle, "--order", "WO-100:PN-4102:120", "--order", "WO-101:PN-NONE:7:B2"}), 0);
        QCOMPARE(schedule(address, {"--target", handle, "--gzip", "--order", "WO-102:../recipes/PN-4102:1"}), 0);
        QCOMPARE(schedule(address, {"--target", "Corvane.ledconfig.OTHER", "--order", "WO-900:PN-4102:5"}), 0);
        // stored counts messages, not orders: the first message's two orders plus the gzip one's
        // give 2, and the other station's message counts as ignored.
        QTRY_VERIFY_WITH_TIMEOUT(receiver.status().stored == 2 && receiver.status().ignored == 1, waitMs);
        QTRY_VERIFY(changed.size() >= 2);

        QMap<QString, QJsonObject> listed = listedOrders(file);
        QCOMPARE(listed.keys(), QStringList({"WO-100", "WO-101", "WO-102"}));
        QCOMPARE(listed["WO-100"].value("partNumber").toString(), QString("PN-4102"));
        QCOMPARE(listed["WO-100"].value("quantity").toInt(), 120);
        QCOMPARE(listed["WO-100"].value("startTime").toString(), QString("2026-12-14T06:00:00"));
        QCOMPARE(listed["WO-100"].value("endTime").toString(), QString("2026-12-14T14:00:00"));
        // scheduledBy is the Source of the test MES's message.
        QCOMPARE(listed["WO-100"].value("scheduledBy").toString(), QString("Factory.MES.Test"));
        QCOMPARE(listed["WO-100"].value("recipe").toString(), recipeOf("PN-4102"));
        QCOMPARE(listed["WO-101"].value("batch").toString(), QString("B2"));
        // An order without a recipe is still listed, with recipe null and the reason in
        // recipeProblem.
        QVERIFY(listed["WO-101"].value("recipe").isNull());
        QVERIFY(listed["WO-101"].value("recipeProblem").toString().contains(recipeOf("PN-NONE")));
        QVERIFY(listed["WO-102"].value("recipeProblem").toString().contains("cannot name a recipe"));

        // The text listing reads the same settings listedOrders just wrote.
        const CliRun text = CliProcess::run(home.path(), {"orders"}, 60000);
        QCOMPARE(text.exitCode, 0);
        QVERIFY2(text.out.contains("WO-100  part PN-4102  120 units  2026-12-14T06:00:00 to 2026-12-14T14:00:00  recipe "
                                   + recipeOf("PN-4102")),
                 qPrintable(text.out));
        QVERIFY2(text.out.contains("WO-101 (batch B2)  part PN-NONE  7 units"), qPrintable(text.out));

        // Unscheduling removes WO-101 and WO-102 even though WO-102's part is given here as x.
        QCOMPARE(schedule(address, {"--target", handle, "--unschedule", "--order", "WO-101:PN-NONE:7:B2", "--order",
                                    "WO-102:x:1"}),
                 0);
        // The unscheduling message is the third one stored.
        QTRY_COMPARE_WITH_TIMEOUT(receiver.status().stored, 3, waitMs);
        QCOMPARE(listedOrders(file).keys(), QStringList({"WO-100"}));
        receiver.stop();
        // After stop() nothing is left: every message was taken off the queue.
        QCOMPARE(leftInQueue(address), 0);
    }

    // A malformed message is rejected with a trace line; the next one is taken as ever.
    void malformedMessageIsRejected()
    {
        if (!TestBroker::isSet())
            QSKIP("No test broker (LEDCONFIG_TEST_AMQP_* are set by scripts/test.sh)");
        const QString file = home.filePath("malformed.sqlite");
        const QString address = TestBroker::newAddress("malformed");
        const QString body = home.filePath("malformed.json");
        // Quantity 2.5 makes the order malformed; the file is sent as the message body as it is.
        QVERIFY(writeFile(body, scheduledMessage({scheduledEntry("WO-1", {material("PN-4102", 2.5)})})));
        TraceRecorder trace;
        CfxWorkOrders receiver(receiverSettings(file, address));
        receiver.start();
        QCOMPARE(schedule(address, {"--body-file", body}), 0);
        QCOMPARE(schedule(address, {"--target", handle, "--order", "WO-7:PN-4102:4"}), 0);
        // The bad message is rejected and the good one after it is still stored.
        QTRY_VERIFY_WITH_TIMEOUT(receiver.status().rejected == 1 && receiver.status().stored == 1, waitMs);
        QVERIFY(TraceRecorder::waitUntil(
            [&] { return trace.countStartingWith("MES: a work order message (subject " + scheduledName + ") is rejected: "
                                                 "work order 1 reserves 2.5 units of PN-4102") == 1; },
            waitMs));
        // Only the good order reaches the record.
        QCOMPARE(listedOrders(file).keys(), QStringList({"WO-7"}));
        receiver.stop();
        QCOMPARE(leftInQueue(address), 0);
    }

    // An order the record cannot take is not accepted: the broker keeps it, and gives it to the
    // next receiver that can store it.
    void orderNotStoredStaysAtTheBroker()
    {
        if (!TestBroker::isSet())
            QSKIP("No test broker (LEDCONFIG_TEST_AMQP_* are set by scripts/test.sh)");
        const QString address = TestBroker::newAddress("unstored");
        // A folder stands where the record file should be, so nothing can be stored there.
        const QString notAFile = home.filePath("folder.sqlite");
        QVERIFY(QDir().mkpath(notAFile));
        // The message is queued before any receiver runs.
        QCOMPARE(schedule(address, {"--target", handle, "--order", "WO-8:PN-4102:6"}), 0);
        {
            TraceRecorder trace;
            CfxWorkOrders receiver(receiverSettings(notAFile, address));
            receiver.start();
            QVERIFY(TraceRecorder::waitUntil(
                [&] { return trace.countStartingWith("MES: Work orders from the MES cannot be stored in the production "
                                                     "record " + notAFile) >= 1; },
                waitMs));
            // The receiver reports that it cannot store, and counts nothing as stored.
            QCOMPARE(receiver.status().stored, 0);
        }
        // Created after the first receiver is destroyed in the block above.
        const QString file = home.filePath("unstored.sqlite");
        CfxWorkOrders receiver(receiverSettings(file, address));
        receiver.start();
        // The message the first receiver did not accept is delivered to this one.
        QTRY_COMPARE_WITH_TIMEOUT(receiver.status().stored, 1, waitMs);
        QCOMPARE(listedOrders(file).keys(), QStringList({"WO-8"}));
        receiver.stop();
        QCOMPARE(leftInQueue(address), 0);
    }

    // A refused login is a lasting problem in words, without the password; nothing is taken.
    void wrongCredentialsAreReported()
    {
        if (!TestBroker::isSet())
            QSKIP("No test broker (LEDCONFIG_TEST_AMQP_* are set by scripts/test.sh)");
        const QString wrongPassword = QStringLiteral("not-the-Password-42");
        const QString wrong = home.filePath("wrong-credentials");
        // The broker's real user with a wrong password, so the broker refuses the login.
        QVERIFY(writeFile(wrong, ("user=" + qEnvironmentVariable("LEDCONFIG_TEST_AMQP_USER") + "\npassword=" + wrongPassword
                                  + "\n")
                                     .toUtf8()));
        QVERIFY(QFile::setPermissions(wrong, QFile::ReadOwner | QFile::WriteOwner));
        const QString address = TestBroker::newAddress("wrong");
        // Queued first; with the wrong login it must stay at the broker.
        QCOMPARE(schedule(address, {"--target", handle, "--order", "WO-5:PN-4102:4"}), 0);
        CfxWorkOrders receiver(receiverSettings(home.filePath("wrong.sqlite"), address, wrong));
        QSignalSpy problems(&receiver, &CfxWorkOrders::problemChanged);
        receiver.start();
        // A refused login is marked lasting, and the problem text names the user and the
        // credentials file.
        QTRY_VERIFY_WITH_TIMEOUT(receiver.status().lasting, waitMs);
        const QString problem = receiver.status().problem;
        QVERIFY2(problem.contains("refused the login of " + qEnvironmentVariable("LEDCONFIG_TEST_AMQP_USER")),
                 qPrintable(problem));
        QVERIFY2(problem.contains(wrong), qPrintable(problem));
        QVERIFY(!problem.contains(wrongPassword));
        QTRY_VERIFY(!problems.isEmpty());
        // The last problemChanged emission carries true as its second argument.
        QVERIFY(problems.last().at(1).toBool());
        QCOMPARE(receiver.status().stored, 0);
        receiver.stop();
        QCOMPARE(leftInQueue(address), 1);   // still there for a receiver that may log in
    }
};

QTEST_MAIN(tst_CfxWorkOrders)
#include "tst_CfxWorkOrders.moc"

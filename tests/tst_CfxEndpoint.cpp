// The station's MES request endpoint: each request answered over AMQP 1.0 (Proton's Python
// binding as the MES, tests/cfx/cfx_request.py) with its RequestID, plain or gzip; callers
// without the station's login refused; and the lock the MES sets refusing scans in the pipeline,
// in ledconfig-cli batch on the virtual driver, until it is lifted (the window's in
// tst_gui_Station). No broker is needed: the MES connects to the station itself.
#include "cfx/CfxEndpoint.h"
#include "cfx/CfxGzip.h"
#include "records/ProductionRecord.h"
#include "records/StationEvent.h"
#include "station/StationPipeline.h"
#include "support/CfxCaller.h"
#include "support/CliProcess.h"
#include "support/RecordDatabase.h"
#include "support/SampleProfiles.h"
#include "support/TestBroker.h"
#include "support/VirtualDriverProcess.h"

#include <QFile>
#include <QJsonArray>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// The station's handle, used both in the endpoint's settings and as the caller's target. Responses
// are checked for it as Source and CFXHandle.
const QString handle = QStringLiteral("Corvane.ledconfig.TEST1");
// The right password, written into the shared credentials file. Error output is checked never to
// contain it.
const QString password = QStringLiteral("Station-Pa55-7");

// Writes a two-line credentials file, replacing any earlier content, and leaves it readable and
// writable by its owner only. Returns the path, or an empty string when the file cannot be opened.
// Permissions are set after the write, so the file exists by then.
QString writeCredentials(const QString &path, const QString &user, const QString &secret)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QString();
    file.write(QStringLiteral("user=%1\npassword=%2\n").arg(user, secret).toUtf8());
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    return path;
}

// What the fake station was asked and told.
struct FakeStation
{
    // When false, activeRecipe reports no recipe. The "no active recipe" row sets it so the
    // response comes back Failed.
    bool orderOpen = true;
    // Every reason handed to lock, in call order. The request test expects exactly one entry for a
    // lock request and none otherwise.
    QStringList locks;
    // How many times unlock ran; 1 after an unlock request and 0 for every other row.
    int unlocks = 0;

    // Each callback captures this, so the returned station reads and writes this very object. The
    // FakeStation must outlive any endpoint built from it.
    CfxStation seam()
    {
        CfxStation station;
        // A fixed head count of 3, which shows up as NumberOfHeads and as the size of the Stages
        // array.
        station.headCount = [] { return 3; };
        station.activeRecipe = [this](CfxRecipe *recipe) {
            if (!orderOpen)
                return false;
            // A fixed name and revision. The "active recipe" row compares the revision.
            recipe->name = QStringLiteral("recipe-4102.txt");
            recipe->revision = QStringLiteral("a1b2c3");
            return true;
        };
        station.lock = [this](const QString &reason) { locks << reason; };
        station.unlock = [this] { ++unlocks; };
        return station;
    }
};

// Reads a channel of a running process until the pattern matches what came; its match.
QRegularExpressionMatch waitForText(QProcess &process, QProcess::ProcessChannel channel, QString *seen,
                                    const QRegularExpression &pattern, int timeoutMs)
{
    // Text gathered so far is kept in *seen across calls, so one buffer can be passed to several
    // waits and text read earlier still matches. The buffer is checked before each wait, and waits
    // last at most 200 ms, so the timeout and process exit are noticed. On timeout or exit the
    // returned match has no hit.
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        // QProcess::readAll reads only the current read channel, so the channel is chosen again on
        // every pass.
        process.setReadChannel(channel);
        *seen += QString::fromUtf8(process.readAll());
        const QRegularExpressionMatch match = pattern.match(*seen);
        if (match.hasMatch() || timer.elapsed() > timeoutMs || process.state() == QProcess::NotRunning)
            return match;
        process.waitForReadyRead(200);
    }
}

// Some responses keep their result object under RequestResult and others under Result.
// NotSupportedResponse is read through "RequestResult/Message" and GetActiveRecipeResponse through
// "Result/Message", so both keys are looked up.
QJsonObject resultOf(const QJsonObject &body)
{
    return body.value(body.contains("RequestResult") ? "RequestResult" : "Result").toObject();
}
}

class tst_CfxEndpoint : public QObject
{
    Q_OBJECT

    QTemporaryDir home;
    // Path of the good credentials file in home. caller() falls back to it when given no other
    // file.
    QString credentials;
    // Reset before every test by init(). Because it is assigned rather than replaced, the
    // endpoint's callbacks still point at it.
    FakeStation fake;
    // Started once in initTestCase and shared by every test. Declared after fake, so it is
    // destroyed first and its station callbacks never outlive the object they point at.
    std::unique_ptr<CfxEndpoint> endpoint;

    // Listening on port 0 of the loopback address lets the system pick a free port. port() reports
    // the port actually chosen.
    CfxSettings settings(const QString &credentialsFile) const
    {
        CfxSettings settings;
        settings.handle = handle;
        settings.listen = QStringLiteral("127.0.0.1:0");
        settings.credentialsFile = credentialsFile;
        return settings;
    }

    // With no file given, the caller logs in with the good credentials.
    CfxCaller caller(const QString &credentialsFile = QString()) const
    {
        return CfxCaller(endpoint->port(), handle, credentialsFile.isEmpty() ? credentials : credentialsFile);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(home.isValid());
        // An empty return from writeCredentials would make the endpoint start without a
        // credentials file, which withoutCredentialsNothingListens shows is refused.
        credentials = writeCredentials(home.filePath("credentials"), "mes", password);
        endpoint = std::make_unique<CfxEndpoint>(settings(credentials), fake.seam());
        // problem() explains a failed start, such as a missing credentials file or a port already
        // taken.
        QVERIFY2(endpoint->start(), qPrintable(endpoint->problem()));
        QVERIFY(endpoint->port() > 0);
    }

    void cleanupTestCase() { endpoint.reset(); }

    void init()
    {
        // Copy-assignment keeps fake at the same address, so the endpoint's callbacks see a clean
        // station: order open, no locks, no unlocks.
        fake = FakeStation();
    }

    // field is a slash-separated path into MessageBody. An empty field skips the value check.
    void eachRequestIsAnsweredWithItsId_data()
    {
        QTest::addColumn<QString>("request");
        QTest::addColumn<QJsonObject>("body");
        QTest::addColumn<bool>("gzip");
        QTest::addColumn<bool>("orderOpen");
        QTest::addColumn<QString>("response");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QJsonValue>("value");

        QTest::newRow("are you there") << "CFX.AreYouThereRequest" << QJsonObject() << false << true
                                       << "CFX.AreYouThereResponse" << "Success" << "CFXHandle" << QJsonValue(handle);
        QTest::newRow("are you there, gzip") << "CFX.AreYouThereRequest" << QJsonObject() << true << true
                                             << "CFX.AreYouThereResponse" << "Success" << "RequestTargetAddress"
                                             << QJsonValue(handle);
        QTest::newRow("endpoint information") << "CFX.GetEndpointInformationRequest" << QJsonObject() << false << true
                                              << "CFX.GetEndpointInformationResponse" << "Success"
                                              << "EndpointInformation/NumberOfHeads" << QJsonValue(3);
        QTest::newRow("endpoint information, gzip") << "CFX.GetEndpointInformationRequest" << QJsonObject() << true << true
                                                    << "CFX.GetEndpointInformationResponse" << "Success"
                                                    << "EndpointInformation/Vendor" << QJsonValue("Corvane");
        QTest::newRow("active recipe") << "CFX.Production.GetActiveRecipeRequest" << QJsonObject() << false << true
                                       << "CFX.Production.GetActiveRecipeResponse" << "Success"
                                       << "ActiveRecipeRevision" << QJsonValue("a1b2c3");
        QTest::newRow("no active recipe") << "CFX.Production.GetActiveRecipeRequest" << QJsonObject() << false << false
                                          << "CFX.Production.GetActiveRecipeResponse" << "Failed"
                                          << "Result/Message" << QJsonValue("No work order is open at this station.");
        // The lock is accepted under two message names and with two Reason forms. The string
        // QualityIssue is expected to reach lock unchanged.
        QTest::newRow("lock") << "CFX.ResourcePerformance.LockStationRequest"
                              << QJsonObject{{"Reason", "QualityIssue"}} << false << true
                              << "CFX.ResourcePerformance.LockStationResponse" << "Success" << "" << QJsonValue();
        // A numeric Reason of 1 is expected to reach lock as PreventativeMaintenance, as the check
        // after the call spells out.
        QTest::newRow("lock, gzip") << "CFX.Production.LockStationRequest" << QJsonObject{{"Reason", 1}} << true << true
                                    << "CFX.Production.LockStationResponse" << "Success" << "" << QJsonValue();
        QTest::newRow("unlock") << "CFX.ResourcePerformance.UnlockStationRequest" << QJsonObject() << false << true
                                << "CFX.ResourcePerformance.UnlockStationResponse" << "Success" << "" << QJsonValue();
        // An unknown request gets a generic NotSupportedResponse whose message names the request.
        QTest::newRow("not supported") << "CFX.Production.ActivateRecipeRequest" << QJsonObject() << false << true
                                       << "CFX.NotSupportedResponse" << "Failed" << "RequestResult/Message"
                                       << QJsonValue("CFX.Production.ActivateRecipeRequest is not supported by this "
                                                     "station.");
    }

    void eachRequestIsAnsweredWithItsId()
    {
        QFETCH(QString, request);
        QFETCH(QJsonObject, body);
        QFETCH(bool, gzip);
        QFETCH(bool, orderOpen);
        QFETCH(QString, response);
        QFETCH(QString, result);
        QFETCH(QString, field);
        QFETCH(QJsonValue, value);
        fake.orderOpen = orderOpen;
        // The ID is built from the data tag, for example "REQUEST-lock, gzip", so each row sends a
        // distinct ID and the echo proves the response belongs to it.
        const QString requestId = QStringLiteral("REQUEST-%1").arg(QTest::currentDataTag());

        const CfxCall call = caller().send(CfxCaller::request(request, body, requestId), gzip);
        QVERIFY2(call.exitCode == 0, qPrintable(call.err));
        QCOMPARE(call.response.value("gzip").toBool(), gzip);
        QCOMPARE(call.response.value("content_encoding").toString(), gzip ? QString("gzip") : QString());
        // The transport correlation id is checked on its own, apart from the envelope's RequestID.
        QCOMPARE(call.response.value("correlation_id").toString(), QString("request-0"));
        const QJsonObject envelope = call.response.value("body").toObject();
        QCOMPARE(envelope.value("MessageName").toString(), response);
        QCOMPARE(call.response.value("subject").toString(), response);
        QCOMPARE(envelope.value("RequestID").toString(), requestId);
        QCOMPARE(envelope.value("Source").toString(), handle);
        // The response's Target is expected to be MES.Test.1.
        QCOMPARE(envelope.value("Target").toString(), QString("MES.Test.1"));
        const QJsonObject answer = envelope.value("MessageBody").toObject();
        QCOMPARE(answer.value("$type").toString(), response + ", CFX");
        QCOMPARE(resultOf(answer).value("Result").toString(), result);
        // Each path part descends one object level; a missing part gives an undefined value that
        // then fails the comparison. For example, "EndpointInformation/NumberOfHeads" reads
        // answer["EndpointInformation"]["NumberOfHeads"], which must be 3.
        if (!field.isEmpty()) {
            QJsonValue found = answer;
            for (const QString &part : field.split('/'))
                found = found.toObject().value(part);
            QCOMPARE(found, value);
        }
        // Only lock requests may reach lock. A numeric Reason is expected as
        // PreventativeMaintenance and a string as QualityIssue.
        if (request.endsWith(".LockStationRequest"))
            QCOMPARE(fake.locks, QStringList{body.value("Reason").isDouble() ? "PreventativeMaintenance" : "QualityIssue"});
        else
            QVERIFY(fake.locks.isEmpty());
        QCOMPARE(fake.unlocks, request.endsWith(".UnlockStationRequest") ? 1 : 0);
    }

    // Checks fields the data-driven test does not. RequestNetworkUri must carry the plain amqp
    // scheme and the port actually bound.
    void endpointInformationNamesTheStation()
    {
        const CfxCall call = caller().send(CfxCaller::request("CFX.GetEndpointInformationRequest"));
        QVERIFY2(call.exitCode == 0, qPrintable(call.err));
        const QJsonObject information =
            call.response.value("body").toObject().value("MessageBody").toObject().value("EndpointInformation").toObject();
        QCOMPARE(information.value("CFXHandle").toString(), handle);
        QCOMPARE(information.value("ModelNumber").toString(), QString("ledconfig"));
        QVERIFY(!information.value("SoftwareVersion").toString().isEmpty());
        QCOMPARE(information.value("Stages").toArray().size(), 3);
        QCOMPARE(information.value("RequestNetworkUri").toString(), QString("amqp://127.0.0.1:%1").arg(endpoint->port()));
    }

    // A caller without the station's login is refused before any request is read.
    void callersWithoutTheLoginAreRefused_data()
    {
        QTest::addColumn<QString>("secret");
        QTest::addColumn<int>("login");
        QTest::newRow("wrong password") << "not-the-Pa55" << int(CfxCaller::Login::Plain);
        QTest::newRow("anonymous") << QString() << int(CfxCaller::Login::Anonymous);
        QTest::newRow("no login at all") << QString() << int(CfxCaller::Login::None);
    }

    void callersWithoutTheLoginAreRefused()
    {
        QFETCH(QString, secret);
        QFETCH(int, login);
        // The rows without a secret still get a file, with the password x, so only the login
        // method differs between them.
        const QString wrong = writeCredentials(home.filePath("wrong"), "mes", secret.isEmpty() ? "x" : secret);
        // Counts answered emissions, which must stay at zero: a refused caller is never answered.
        QSignalSpy answered(endpoint.get(), &CfxEndpoint::answered);
        const CfxCall call = caller(wrong).send(CfxCaller::request("CFX.Production.LockStationRequest"), false,
                                                CfxCaller::Login(login));
        // The caller exits with 1 when its connection is closed on it.
        QCOMPARE(call.exitCode, 1);
        // Closed with an error condition (amqp:unauthorized-access, or the framing error a caller
        // without SASL meets).
        QVERIFY2(call.err.contains("ConnectionException") && call.err.contains("amqp:"), qPrintable(call.err));
        // The refusal must not echo the station's password.
        QVERIFY(!call.err.contains(password));
        QCOMPARE(answered.count(), 0);
        QVERIFY(fake.locks.isEmpty());
        // The right login still gets in.
        QVERIFY2(caller().send(CfxCaller::request("CFX.AreYouThereRequest")).exitCode == 0, "right login refused");
    }

    void withoutCredentialsNothingListens()
    {
        // Without a credentials file, start() fails and problem() names the missing
        // cfx/credentials setting.
        CfxEndpoint none(settings(QString()), fake.seam());
        QVERIFY(!none.start());
        QVERIFY2(none.problem().contains("cfx/credentials"), qPrintable(none.problem()));
        QVERIFY(!none.isListening());
        CfxSettings taken = settings(credentials);
        // Asks for the port the shared endpoint already holds, so listening must fail with "cannot
        // listen".
        taken.listen = QStringLiteral("127.0.0.1:%1").arg(endpoint->port());
        CfxEndpoint twice(taken, fake.seam());
        QVERIFY(!twice.start());
        QVERIFY2(twice.problem().contains("cannot listen"), qPrintable(twice.problem()));
    }

    // With a certificate and key in the credentials file the endpoint takes TLS only.
    void certificateInTheCredentialsMeansTls()
    {
        const QString cert = home.filePath("station.pem");
        const QString key = home.filePath("station.key");
        QProcess openssl;
        openssl.start("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert,
                                  "-days", "2", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"});
        QVERIFY(openssl.waitForFinished(60000));
        QCOMPARE(openssl.exitCode(), 0);
        QFile file(home.filePath("tls-credentials"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The same login as the shared file, plus cert and key lines, which switch the endpoint to
        // TLS.
        file.write(QStringLiteral("user=mes\npassword=%1\ncert=%2\nkey=%3\n").arg(password, cert, key).toUtf8());
        file.close();
        QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
        CfxEndpoint secure(settings(file.fileName()), fake.seam());
        QVERIFY2(secure.start(), qPrintable(secure.problem()));

        // A caller given the certificate connects over TLS with the ordinary login.
        const CfxCall overTls = CfxCaller(secure.port(), handle, credentials, cert)
                                    .send(CfxCaller::request("CFX.AreYouThereRequest"));
        QVERIFY2(overTls.exitCode == 0, qPrintable(overTls.err));
        const QJsonObject body = overTls.response.value("body").toObject().value("MessageBody").toObject();
        // Under TLS the advertised URI uses the amqps scheme.
        QCOMPARE(body.value("RequestNetworkUri").toString(), QString("amqps://127.0.0.1:%1").arg(secure.port()));
        // A caller without the certificate, on the TLS port, is refused with exit code 1.
        const CfxCall plain = CfxCaller(secure.port(), handle, credentials).send(CfxCaller::request("CFX.AreYouThereRequest"));
        QCOMPARE(plain.exitCode, 1);
    }

    void gzipRoundTrip()
    {
        const QByteArray plain = QByteArrayLiteral("{\"MessageName\":\"CFX.AreYouThereRequest\"}");
        // looksCompressed must tell the packed bytes from plain JSON, which both endpoint and
        // reader rely on to accept either form.
        const QByteArray packed = CfxGzip::compress(plain);
        QVERIFY(CfxGzip::looksCompressed(packed));
        QVERIFY(!CfxGzip::looksCompressed(plain));
        QByteArray back;
        QVERIFY(CfxGzip::decompress(packed, &back) == CfxGzip::Outcome::Unpacked);
        QCOMPARE(back, plain);
        // Half of a gzip stream is reported as Damaged rather than unpacked into partial text.
        QVERIFY(CfxGzip::decompress(packed.left(packed.size() / 2), &back) == CfxGzip::Outcome::Damaged);
    }

    // The MES locks the pipeline through the endpoint: each scan is refused with the lock's
    // reason as a station event, and after the unlock the lock's reason is gone.
    void lockRefusesScansInThePipeline()
    {
        QTemporaryDir folder;
        const QString file = folder.filePath("record.sqlite");
        RecordSettings recordSettings;
        recordSettings.file = file;
        recordSettings.station = QStringLiteral("Bench 1");
        ProductionRecord record(recordSettings);
        // A real record and pipeline take the place of the fake, so the lock reaches refused scans
        // and stored events.
        StationPipeline pipeline(record, nullptr);
        CfxStation seam;
        // Captured by reference. The pipeline is declared before lineEndpoint, so it is destroyed
        // after it and outlives every callback call.
        seam.lock = [&](const QString &reason) { pipeline.lock(reason); };
        seam.unlock = [&] { pipeline.unlock(); };
        CfxEndpoint lineEndpoint(settings(credentials), seam);
        QVERIFY2(lineEndpoint.start(), qPrintable(lineEndpoint.problem()));
        const CfxCaller mes(lineEndpoint.port(), handle, credentials);
        QSignalSpy lockChanges(&pipeline, &StationPipeline::lockChanged);
        QSignalSpy refusals(&pipeline, &StationPipeline::scanRefused);

        // The Requestor's login name is expected appended to the reason in parentheses, giving the
        // lock text seen in lockChanged and in the refusal.
        QVERIFY(mes.send(CfxCaller::request("CFX.ResourcePerformance.LockStationRequest",
                                            {{"Reason", "QualityIssue"}, {"Requestor", QJsonObject{{"LoginName", "bill"}}}}))
                    .exitCode == 0);
        QVERIFY(pipeline.isLocked());
        QCOMPARE(lockChanges.count(), 1);
        // lockChanged carries the new locked state and the lock's text.
        QCOMPARE(lockChanges.at(0), (QVariantList{true, "QualityIssue (bill)"}));
        pipeline.scan("SN-0001");
        QCOMPARE(refusals.count(), 1);
        // The second argument of scanRefused is the message a refused unit gets.
        QCOMPARE(refusals.at(0).at(1).toString(), QString("Station locked by the MES: QualityIssue (bill)"));
        QCOMPARE(pipeline.refusedCount(), 1);

        QVERIFY(mes.send(CfxCaller::request("CFX.ResourcePerformance.UnlockStationRequest")).exitCode == 0);
        QVERIFY(!pipeline.isLocked());
        QCOMPARE(lockChanges.count(), 2);
        QCOMPARE(lockChanges.at(1).at(0).toBool(), false);
        pipeline.scan("SN-0002");
        QCOMPARE(refusals.count(), 2);
        // With no work order open the second scan is still refused, but for another reason, so the
        // message must no longer mention a lock.
        QVERIFY(!refusals.at(1).at(1).toString().contains("locked"));

        // The record is flushed before a separate connection reads the file; otherwise pending
        // events could be missing.
        QVERIFY(record.flush(10000));
        RecordDatabase db(file);
        // Events come out in insertion order. Lock and unlock events carry an empty unit serial,
        // shown as [].
        QCOMPARE(db.column("SELECT event || ': ' || detail || ' [' || unit_serial || ']' FROM station_events ORDER BY id"),
                 (QStringList{"station locked: QualityIssue (bill) []",
                              "scan refused: Station locked by the MES: QualityIssue (bill) [SN-0001]",
                              "station unlocked: QualityIssue (bill) []",
                              "scan refused: No series is open: open a work order and press Program. [SN-0002]"}));
    }

    // ledconfig-cli batch takes the MES's requests while it runs: locked, the scanned unit is
    // refused with the lock's reason (output, exit code, record); unlocked, the next is made.
    void lockRefusesScansInBatch()
    {
        QTemporaryDir folder;
        const QString file = folder.filePath("batch.sqlite");
        // With the test broker the station also publishes, with the broker's login for both.
        const bool publishing = TestBroker::isSet();
        const QString login = publishing ? TestBroker::credentialsFile() : credentials;
        const QString address = publishing ? TestBroker::newAddress("locked") : QString();
        {
            // Written in its own scope so QSettings has synced the file before ledconfig-cli
            // starts. clear() drops keys left by earlier runs.
            QSettings stored(home.filePath("config/Corvane/ledconfig.conf"), QSettings::IniFormat);
            stored.clear();
            stored.setValue("record/file", file);
            // Port 0 lets the CLI pick a free port, which it prints on standard error and which is
            // parsed below.
            stored.setValue("cfx/listen", "127.0.0.1:0");
            stored.setValue("cfx/credentials", login);
            stored.setValue("cfx/handle", handle);
            if (publishing) {
                stored.setValue("cfx/broker", TestBroker::url());
                stored.setValue("cfx/address", address);
            }
        }
        VirtualDriverProcess driver;
        // One driver stays on the tool: it waits there for an admitted unit.
        const QString port = driver.start({"--model", "4102"});
        QVERIFY2(!port.isEmpty(), qPrintable(driver.errorText()));
        const QString recipe = home.filePath("batch-recipe.txt");
        QFile profile(recipe);
        QVERIFY(profile.open(QIODevice::WriteOnly));
        profile.write(SampleProfiles::model4102().toText().toUtf8());
        profile.close();

        QProcess batch;
        // A quantity of 1 with one driver: the unit refused while locked must not use up the
        // series, so SN-0002 can still be programmed.
        CliProcess::start(batch, home.path(), {"batch", "--port", port, "--profile", recipe, "--work-order", "WO-L",
                                               "--quantity", "1", "--operator", "Ann Smith"});
        QVERIFY(batch.waitForStarted());
        QString err;
        QString out;
        const QRegularExpressionMatch listening =
            waitForText(batch, QProcess::StandardError, &err, QRegularExpression("requests on \\S+ \\(port (\\d+)\\)"), 30000);
        QVERIFY2(listening.hasMatch(), qPrintable(err));
        const CfxCaller mes(listening.captured(1).toInt(), handle, login);

        // The lock is set before the first serial is written, so SN-0001 meets a locked station.
        QVERIFY(mes.send(CfxCaller::request("CFX.ResourcePerformance.LockStationRequest", {{"Reason", "QualityIssue"}}))
                    .exitCode == 0);
        batch.write("SN-0001\n");
        // The refused row must reach standard output within 60 seconds, with the lock's reason as
        // its last field.
        QVERIFY2(waitForText(batch, QProcess::StandardOutput, &out,
                             QRegularExpression("\tSN-0001\t-\trefused\t0\tStation locked by the MES: QualityIssue\n"),
                             60000)
                     .hasMatch(),
                 qPrintable(out));
        // Here the active recipe comes from the running batch: its name is the profile's file name
        // and its revision has 64 characters.
        const CfxCall recipeCall = mes.send(CfxCaller::request("CFX.Production.GetActiveRecipeRequest"));
        const QJsonObject active = recipeCall.response.value("body").toObject().value("MessageBody").toObject();
        QCOMPARE(active.value("ActiveRecipeName").toString(), QString("batch-recipe.txt"));
        QCOMPARE(active.value("ActiveRecipeRevision").toString().size(), 64);

        QVERIFY(mes.send(CfxCaller::request("CFX.ResourcePerformance.UnlockStationRequest")).exitCode == 0);
        // After the unlock the second serial is programmed. Closing standard input ends the
        // batch's input so the process can finish.
        batch.write("SN-0002\n");
        batch.closeWriteChannel();
        QVERIFY(batch.waitForFinished(120000));
        out += QString::fromUtf8(batch.readAllStandardOutput());
        err += QString::fromUtf8(batch.readAllStandardError());
        // Output read after exit is appended, so lines printed earlier and gathered by waitForText
        // are kept.
        QVERIFY2(QRegularExpression("\tSN-0002\t.*\tok\t1\n").match(out).hasMatch(), qPrintable(out));
        // The summary counts one programmed unit and one refused scan.
        QVERIFY2(out.endsWith("drivers 1, ok 1, failed 0, refused 1\n"), qPrintable(out));
        QCOMPARE(batch.exitCode(), 9);   // a scan was refused
        QVERIFY2(err.contains("Station locked by the MES: QualityIssue") && err.contains("Station unlocked by the MES"),
                 qPrintable(err));
        QVERIFY(!err.contains(password));

        RecordDatabase db(file);
        QCOMPARE(db.column("SELECT event || ': ' || detail FROM station_events ORDER BY id"),
                 (QStringList{"station locked: QualityIssue", "scan refused: Station locked by the MES: QualityIssue",
                              "station unlocked: QualityIssue"}));
        // Only SN-0002 has a program run; the refused scan left a station event and no run.
        QCOMPARE(db.column("SELECT unit_serial || ' ' || result FROM runs WHERE action = 'program'"),
                 QStringList{"SN-0002 ok"});
        // State changes are published only when a test broker is configured.
        if (!publishing)
            return;
        // The MES heard the station serve, be held and let go, and stop: once each.
        QList<QJsonObject> received;
        QString error;
        QVERIFY2(TestBroker::drain(address, &received, &error), qPrintable(error));
        QStringList states;
        for (const QJsonObject &message : received)
            if (message.value("subject").toString() == "CFX.ResourcePerformance.StationStateChanged") {
                const QJsonObject body = message.value("body").toObject().value("MessageBody").toObject();
                states << body.value("OldState").toString() + ">" + body.value("NewState").toString();
            }
        // Exactly four state changes, in order: serving, held by the lock, released, and stopped
        // at exit.
        QCOMPARE(states, (QStringList{"6000>2000", "2000>5000", "5000>2000", "2000>6000"}));
    }
};

QTEST_GUILESS_MAIN(tst_CfxEndpoint)
#include "tst_CfxEndpoint.moc"

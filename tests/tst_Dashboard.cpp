// ledconfig-cli serve as a line screen reaches it: the JSON endpoints on a record of a morning of
// two stations (tests/support/LineRuns) against the figures counted by hand and against what
// `ledconfig-cli log` prints for the same filter; parameters it cannot take (400), methods that
// would change something (405), a record it cannot read (503), addresses other machines reach,
// Host names not its own (421), a port already taken, and clients that send their requests slowly.
#include "cli/BoundedHttpServer.h"
#include "cli/DashboardRequest.h"
#include "records/ProductionRecord.h"
#include "support/CliProcess.h"
#include "support/LineRuns.h"
#include "support/RecordDatabase.h"
#include "support/SampleRuns.h"
#include "support/TestServer.h"

#include <QFile>
#include <QHostInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrlQuery>
#include <QtTest>

namespace {
// This single bound covers every wait: connecting, replies and child processes.
const int waitMs = 60000;

// Holds what a request gave back: the HTTP status (0 when none came), the body, the body parsed as
// a JSON object (empty when it is not one) and the Allow header.
struct Answer
{
    int status = 0;
    QByteArray body;
    QJsonObject json;
    QByteArray allow;
};

// The figures of a `log` summary line: units, passed, first-pass and final yield text, program
// runs and runs passed.
struct LogFigures
{
    QString units, passed, firstPassYield, finalYield, runs, runsPassed;
};

// Takes the figures from the first summary line in the log output. They stay empty when no line
// matches, which the caller checks through units.
LogFigures logFigures(const QString &logOutput)
{
    LogFigures figures;
    // MultilineOption lets ^ match at the start of any line, so the summary line need not be the
    // first one printed.
    const QRegularExpression whole(QStringLiteral("^runs \\d+; units (\\d+), passed (\\d+), first-pass yield ([^,]+), "
                                                  "final yield ([^,]+), program runs (\\d+), runs passed (\\d+)"),
                                   QRegularExpression::MultilineOption);
    const QRegularExpressionMatch line = whole.match(logOutput);
    if (line.hasMatch())
        figures = {line.captured(1), line.captured(2), line.captured(3),
                   line.captured(4), line.captured(5), line.captured(6)};
    return figures;
}

// The status and body of a request written as it stands (with a Host header of the test's choice),
// on a connection that the answer closes; status 0 when none came.
Answer rawRequest(int port, const QByteArray &request)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, quint16(port));
    Answer answer;
    if (!socket.waitForConnected(waitMs))
        return answer;
    socket.write(request);
    QByteArray received;
    // Reads until the server closes the connection or a wait times out. The last readAll picks up
    // bytes that arrived together with the close.
    while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(waitMs))
        received += socket.readAll();
    received += socket.readAll();
    // Only the code of the status line is taken, so a reply without one leaves status 0.
    const QRegularExpressionMatch status = QRegularExpression(QStringLiteral("^HTTP/1.1 (\\d+) ")).match(QString::fromLatin1(received));
    if (status.hasMatch())
        answer.status = status.captured(1).toInt();
    // The body is what follows the blank line that ends the headers.
    answer.body = received.mid(received.indexOf("\r\n\r\n") + 4);
    return answer;
}

QByteArray requestWithHost(const char *path, const QByteArray &hostLine)
{
    // hostLine is inserted whole, so a test can send a Host header of its choice, or none by
    // passing an empty array. Connection: close makes the server end the connection once it has
    // answered, which ends rawRequest's read loop.
    return QByteArray("GET ") + path + " HTTP/1.1\r\n" + hostLine + "Connection: close\r\n\r\n";
}
}

class DashboardTest : public QObject
{
    Q_OBJECT

private:
    // This is the test home. serve and log read their settings from the config path under it.
    QTemporaryDir home;
    QString recordFile;
    // This serve process is shared by most tests. It is started once in initTestCase and stopped
    // in cleanupTestCase.
    QProcess server;
    // This is the address serve printed, and request() resolves paths against it. Some tests swap
    // it for a while to reach another serve.
    QUrl base;
    QNetworkAccessManager network;

    QString settingsFile() const { return home.filePath(QStringLiteral("config/Corvane/ledconfig.conf")); }

    void useSettings(const QMap<QString, QVariant> &values)
    {
        // Removing the file first leaves only the given keys in the settings.
        QFile::remove(settingsFile());
        QSettings settings(settingsFile(), QSettings::IniFormat);
        for (auto value = values.cbegin(); value != values.cend(); ++value)
            settings.setValue(value.key(), value.value());
    }

    static QUrl startServe(QProcess &process, const QString &home, const QString &listen)
    {
        return CliProcess::startServe(process, home, listen, waitMs);
    }

    static void stopServe(QProcess &process)
    {
        if (process.state() == QProcess::NotRunning)
            return;
        // terminate lets serve end by itself. kill is used only when it has not ended within the
        // wait.
        process.terminate();
        if (!process.waitForFinished(waitMs))
            process.kill();
    }

    Answer request(const QByteArray &method, const QString &path, const QUrlQuery &query = QUrlQuery())
    {
        // A relative path such as api/summary resolves against base, while a leading slash
        // replaces the base path.
        QUrl url = base.resolved(QUrl(path));
        url.setQuery(query);
        QNetworkRequest sent(url);
        // Plain bodies: Qt's gzip decoding keeps a zlib stream alive for a HEAD answer's empty body.
        sent.setRawHeader("Accept-Encoding", "identity");
        QNetworkReply *reply = network.sendCustomRequest(sent, method);
        QSignalSpy finished(reply, &QNetworkReply::finished);
        Answer answer;
        // The spy exists before the isFinished check, so a reply that has already finished is
        // taken at once. A reply that does not finish in time gives status 0.
        if (!reply->isFinished() && !finished.wait(waitMs)) {
            reply->deleteLater();
            return answer;
        }
        answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        answer.body = reply->readAll();
        // A body that is not a JSON object, such as the page or a HEAD answer, leaves json empty.
        answer.json = QJsonDocument::fromJson(answer.body).object();
        answer.allow = reply->rawHeader("Allow");
        reply->deleteLater();
        return answer;
    }

    Answer get(const QString &path, const QUrlQuery &query = QUrlQuery()) { return request("GET", path, query); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(home.isValid());
        recordFile = home.filePath(QStringLiteral("line.sqlite"));
        QVERIFY(LineRuns::writeTo(recordFile));
        useSettings({{"record/file", recordFile}});
        // Port 0 lets the system pick a free port, and serve prints the address it took. Listening
        // on loopback needs no network setting.
        base = startServe(server, home.path(), QStringLiteral("127.0.0.1:0"));
        QVERIFY2(base.isValid(), "serve did not say where it listens");
        QCOMPARE(base.host(), QString("127.0.0.1"));
    }

    void cleanupTestCase() { stopServe(server); }

    // The summary for a filter: the figures counted by hand, and the ones `log` prints.
    void summaryAgreesWithTheCountsAndWithLog_data()
    {
        QTest::addColumn<QStringList>("parameters");   // name, value, ...: the same for log (--name)
        QTest::addColumn<QList<int>>("expected");      // units, passed, firstPass, runs, runsPassed, retried
        QTest::addColumn<QString>("firstPassYield");
        QTest::addColumn<QString>("finalYield");
        // The whole record has 7 units with 4 passed, so the final yield is 4/7 = 57.1 %. 3 passed
        // first time, giving 42.9 %.
        QTest::newRow("the whole record") << QStringList() << QList<int>{7, 4, 3, 9, 4, 3} << "42.9 %" << "57.1 %";
        // SN-2 failed at 08:20 and passed at 08:40: from 08:25 on, its first run passed.
        QTest::newRow("from part of an hour on")
            << QStringList{"since", "2024-05-01T08:25:00Z"} << QList<int>{6, 3, 3, 7, 3, 2} << "50.0 %" << "50.0 %";
        // 10:25 at +02:00 is the same instant as 08:25 UTC, so these figures equal the row above.
        QTest::newRow("from part of an hour on, with an offset")
            << QStringList{"since", "2024-05-01T10:25:00+02:00"} << QList<int>{6, 3, 3, 7, 3, 2} << "50.0 %" << "50.0 %";
        // Times may leave out seconds, and since and until together bound one hour.
        QTest::newRow("one whole hour")
            << QStringList{"since", "2024-05-01T09:00Z", "until", "2024-05-01T10:00Z"} << QList<int>{2, 1, 1, 2, 1, 0}
            << "50.0 %" << "50.0 %";
        QTest::newRow("one station") << QStringList{"station", LineRuns::stationB} << QList<int>{3, 1, 1, 4, 1, 1}
                                     << "33.3 %" << "33.3 %";
        // Model 4101 has 4 units. 2 passed first time (50.0 %) and 3 passed in the end (75.0 %).
        QTest::newRow("one model") << QStringList{"model", "4101"} << QList<int>{4, 3, 2, 5, 3, 2} << "50.0 %" << "75.0 %";
        // A filter with no units gives "-" for both yields instead of a percentage.
        QTest::newRow("nothing made") << QStringList{"model", "4999"} << QList<int>{0, 0, 0, 0, 0, 0} << "-" << "-";
    }

    void summaryAgreesWithTheCountsAndWithLog()
    {
        QFETCH(QStringList, parameters);
        QFETCH(QList<int>, expected);
        QFETCH(QString, firstPassYield);
        QFETCH(QString, finalYield);
        QUrlQuery query;
        QStringList logArguments{"log"};
        // Each name and value pair goes into the query and also into log's arguments as --name
        // value, so both read the same filter.
        for (int i = 0; i + 1 < parameters.size(); i += 2) {
            query.addQueryItem(parameters[i], parameters[i + 1]);
            logArguments << "--" + parameters[i] << parameters[i + 1];
        }
        const Answer summary = get("api/summary", query);
        QVERIFY2(summary.status == 200, summary.body.constData());
        const QJsonObject &json = summary.json;
        const QList<int> counted{json["units"].toInt(), json["passed"].toInt(),     json["firstPass"].toInt(),
                                 json["runs"].toInt(),  json["runsPassed"].toInt(), json["retried"].toInt()};
        QCOMPARE(counted, expected);
        // notPassed must be units less passed.
        QCOMPARE(json["notPassed"].toInt(), expected[0] - expected[1]);
        QCOMPARE(json["firstPassYieldText"].toString(), firstPassYield);
        QCOMPARE(json["finalYieldText"].toString(), finalYield);

        const CliRun log = CliProcess::run(home.path(), logArguments, waitMs);
        QCOMPARE(log.exitCode, 0);
        const LogFigures printed = logFigures(log.out);
        // Empty units means no summary line matched, and the printed output is shown on failure.
        QVERIFY2(!printed.units.isEmpty(), qPrintable(log.out));
        QCOMPARE(printed.units, QString::number(expected[0]));
        QCOMPARE(printed.passed, QString::number(expected[1]));
        QCOMPARE(printed.runs, QString::number(expected[3]));
        QCOMPARE(printed.runsPassed, QString::number(expected[4]));
        QCOMPARE(printed.firstPassYield, firstPassYield);
        QCOMPARE(printed.finalYield, finalYield);
    }

    void hoursFailuresStationsAndModels()
    {
        const Answer hours = get("api/hours");
        QCOMPARE(hours.status, 200);
        QStringList hourTexts;
        // Each hour bucket gives its start in UTC, its runs and its passed runs.
        for (const QJsonValue &hour : hours.json["hours"].toArray())
            hourTexts << QStringLiteral("%1 %2/%3")
                             .arg(hour["hour"].toString())
                             .arg(hour["runs"].toInt())
                             .arg(hour["runsPassed"].toInt());
        // Only hours with runs appear. The buckets total 9 runs with 4 passed, the same as the
        // whole-record summary.
        QCOMPARE(hourTexts, (QStringList{"2024-05-01T08:00:00.000Z 4/3", "2024-05-01T09:00:00.000Z 2/1",
                                         "2024-05-01T10:00:00.000Z 3/0"}));

        const Answer failures = get("api/failures");
        QCOMPARE(failures.status, 200);
        QStringList reasons;
        for (const QJsonValue &failure : failures.json["failures"].toArray())
            reasons << QStringLiteral("%1 %2").arg(failure["reason"].toString()).arg(failure["runs"].toInt());
        // Failure reasons come with their run counts, and they total the 5 failed runs, which is 9
        // runs less 4 passed.
        QCOMPARE(reasons, (QStringList{"failed 2", LineRuns::readBack + " 2", "timeout 1"}));
        QCOMPARE(failures.json["failed"].toInt(), 5);

        const Answer stations = get("api/stations");
        QCOMPARE(stations.status, 200);
        // Stations come back as a plain list of names, A before B.
        QCOMPARE(stations.json["stations"].toArray().toVariantList(), (QVariantList{LineRuns::stationA, LineRuns::stationB}));
        const Answer models = get("api/models");
        QCOMPARE(models.status, 200);
        QCOMPARE(models.json["models"].toArray().size(), 2);
        // Models come back as objects with a code, and the second one is 4102.
        QCOMPARE(models.json["models"].toArray().at(1).toObject().value("code").toInt(), 4102);
    }

    void thePageAndItsScriptsAreServed_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("holds");
        QTest::newRow("page") << "/" << QByteArray("<canvas id=\"hoursChart\">");
        QTest::newRow("script") << "/dashboard.js" << QByteArray("api/summary");
        // Chart.js is served from the system's copy, recognised by its banner text.
        QTest::newRow("Chart.js of the system") << "/chart.js" << QByteArray("Chart.js v");
    }

    void thePageAndItsScriptsAreServed()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, holds);
        const Answer answer = get(path);
        QCOMPARE(answer.status, 200);
        QVERIFY2(answer.body.contains(holds), answer.body.left(200).constData());
        // HEAD on the same path gives the same status. Its empty body is not checked.
        QCOMPARE(request("HEAD", path).status, 200);
    }

    void parametersItCannotTakeAreRefused_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("said");
        // Each row gives a query and a piece of text that the JSON error must contain.
        QTest::newRow("a time that is none") << "api/summary" << "since=yesterday" << "since takes a date";
        QTest::newRow("a model that is no code") << "api/hours" << "model=4101x" << "model takes a model code";
        QTest::newRow("a model below -1") << "api/failures" << "model=-2" << "model takes a model code";
        QTest::newRow("an unknown parameter") << "api/summary" << "result=ok" << "unknown parameter \"result\"";
        QTest::newRow("a parameter twice") << "api/summary" << "station=A&station=B" << "station is given more than once";
        QTest::newRow("a period that ends first")
            << "api/summary" << "since=2024-05-02&until=2024-05-01" << "until must come after since";
        // The stations endpoint checks the same parameters as the endpoints that use them.
        QTest::newRow("choices take the same") << "api/stations" << "until=soon" << "until takes a date";
        QTest::newRow("a period that is none")
            << "api/summary" << "period=abc" << "period takes a number of hours from 1 to 87600, or all, not \"abc\"";
        QTest::newRow("a period of no hours") << "api/hours" << "period=0" << "period takes a number of hours";
        // since and period each set the start of the filter, so only one of them may be given.
        QTest::newRow("since and a period") << "api/summary" << "since=2024-05-01&period=24" << "give since or period, not both";
    }

    void parametersItCannotTakeAreRefused()
    {
        QFETCH(QString, path);
        QFETCH(QString, query);
        QFETCH(QString, said);
        // QUrlQuery reads the text as name=value pairs joined by &, so a repeated name stays
        // repeated.
        const Answer answer = get(path, QUrlQuery(query));
        QCOMPARE(answer.status, 400);
        QVERIFY2(answer.json["error"].toString().contains(said), answer.body.constData());
    }

    // Nothing but GET and HEAD is taken, and nothing sent changes the record.
    void methodsThatWouldChangeSomethingAreRefused_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::newRow("POST") << QByteArray("POST") << "api/summary";
        QTest::newRow("PUT") << QByteArray("PUT") << "api/stations";
        QTest::newRow("DELETE") << QByteArray("DELETE") << "api/summary";
        QTest::newRow("PATCH") << QByteArray("PATCH") << "/";
        QTest::newRow("OPTIONS") << QByteArray("OPTIONS") << "api/models";
    }

    void methodsThatWouldChangeSomethingAreRefused()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        const Answer answer = request(method, path);
        QCOMPARE(answer.status, 405);
        // The Allow header names the two methods that are taken.
        QCOMPARE(answer.allow, QByteArray("GET, HEAD"));
        RecordDatabase record(recordFile);
        // The run count is still the one written in initTestCase, showing that the refused request
        // changed nothing.
        QCOMPARE(record.count("runs"), LineRuns::runs().size());
    }

    void aRecordItCannotReadIsUnavailable()
    {
        QTemporaryDir otherHome;
        const QString garbage = otherHome.filePath(QStringLiteral("garbage.sqlite"));
        QFile file(garbage);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // 4096 bytes of 'x' are no SQLite database, so opening the record fails.
        file.write(QByteArray(4096, 'x'));
        file.close();
        // These settings live under a separate home, so the shared serve and its record are
        // untouched.
        QSettings settings(otherHome.filePath(QStringLiteral("config/Corvane/ledconfig.conf")), QSettings::IniFormat);
        settings.setValue("record/file", garbage);
        settings.sync();
        QProcess unreadable;
        const QUrl address = startServe(unreadable, otherHome.path(), QStringLiteral("127.0.0.1:0"));
        QVERIFY(address.isValid());
        const QUrl kept = base;
        // base is swapped so that request() reaches this serve. It is restored, and the process
        // stopped, before any check can end the test and leave them behind.
        base = address;
        const Answer summary = get("api/summary");
        const Answer stations = get("api/stations");
        const Answer page = get("/");
        base = kept;
        stopServe(unreadable);
        QCOMPARE(summary.status, 503);
        // The error names the file that could not be read.
        QVERIFY2(summary.json["error"].toString().contains(garbage), summary.body.constData());
        QCOMPARE(stations.status, 503);
        QCOMPARE(page.status, 200);   // the page comes, and says why it shows no figures
    }

    // Another machine reaches the figures only when the settings allow it.
    void addressesOtherMachinesReachNeedTheSetting_data()
    {
        QTest::addColumn<QString>("listen");
        QTest::addColumn<bool>("allowed");
        QTest::addColumn<bool>("serves");
        // Listening on every address, IPv4 or IPv6, needs dashboard/allowNetwork. Loopback and
        // localhost are served without it.
        QTest::newRow("every address, not allowed") << "0.0.0.0:0" << false << false;
        QTest::newRow("IPv6, every address, not allowed") << "[::]:0" << false << false;
        QTest::newRow("every address, allowed") << "0.0.0.0:0" << true << true;
        QTest::newRow("loopback, not allowed") << "127.0.0.1:0" << false << true;
        QTest::newRow("localhost, not allowed") << "localhost:0" << false << true;
    }

    void addressesOtherMachinesReachNeedTheSetting()
    {
        QFETCH(QString, listen);
        QFETCH(bool, allowed);
        QFETCH(bool, serves);
        QTemporaryDir otherHome;
        QSettings settings(otherHome.filePath(QStringLiteral("config/Corvane/ledconfig.conf")), QSettings::IniFormat);
        settings.setValue("record/file", otherHome.filePath(QStringLiteral("record.sqlite")));
        settings.setValue("dashboard/allowNetwork", allowed);
        settings.sync();
        if (!serves) {
            // serve refuses at start: exit code 2, the setting named on stderr and nothing on
            // stdout.
            const CliRun refused = CliProcess::run(otherHome.path(), {"serve", "--listen", listen}, waitMs);
            QCOMPARE(refused.exitCode, 2);
            QVERIFY2(refused.err.contains("dashboard/allowNetwork"), qPrintable(refused.err));
            QCOMPARE(refused.out, QString());
            return;
        }
        QProcess process;
        const QUrl address = startServe(process, otherHome.path(), listen);
        // On every address (reached here on the loopback one), the machine's name reaches it,
        // and no other.
        const bool everyAddress = listen.startsWith("0.0.0.0");
        // Both requests go to the loopback address on the serve's port. A Host of the machine's
        // name is taken and another name is refused with 421.
        const Answer byName = everyAddress ? rawRequest(address.port(), requestWithHost("/", "Host: " + QHostInfo::localHostName().toUtf8() + "\r\n")) : Answer();
        const Answer byOther = everyAddress ? rawRequest(address.port(), requestWithHost("/", "Host: evil.example\r\n")) : Answer();
        stopServe(process);
        QVERIFY(address.isValid());
        // serve ends with exit code 0 when it is terminated.
        QCOMPARE(process.exitCode(), 0);
        if (everyAddress) {
            QCOMPARE(byName.status, 200);
            QCOMPARE(byOther.status, 421);
        }
    }

    // With a line server set, the figures are the whole line's, read from the server.
    void theLineServersFiguresWhenOneIsSet()
    {
        if (!TestServer::isSet())
            QSKIP("needs the PostgreSQL server that scripts/test.sh starts (LEDCONFIG_TEST_PG_* unset)");
        QTemporaryDir otherHome;
        const RecordSettings server = TestServer::settings(otherHome.filePath(QStringLiteral("station.sqlite")));
        {
            RecordDatabase database(server);
            // Dropping the record tables first leaves the server holding only the runs added
            // below.
            QVERIFY2(database.dropRecordTables(), qPrintable(database.errorText()));
            ProductionRecord record(server);
            for (const RunRecord &run : LineRuns::runs())
                record.add(run);
            QVERIFY(record.flush(waitMs));
            QCOMPARE(record.unsentCount(), 0);
        }
        QSettings settings(otherHome.filePath(QStringLiteral("config/Corvane/ledconfig.conf")), QSettings::IniFormat);
        // The station's own record file is a fresh, empty one, so any figures must come from the
        // server.
        settings.setValue("record/file", otherHome.filePath(QStringLiteral("empty-station.sqlite")));
        settings.setValue("record/server/host", server.serverHost);
        settings.setValue("record/server/port", server.serverPort);
        settings.setValue("record/server/database", server.serverDatabase);
        settings.setValue("record/server/user", server.serverUser);
        settings.sync();
        QProcess process;
        const QUrl address = startServe(process, otherHome.path(), QStringLiteral("127.0.0.1:0"));
        QVERIFY(address.isValid());
        const QUrl kept = base;
        base = address;
        // On the server, the station Line A has 5 runs, 4 units and 3 passed. source names where
        // the figures came from.
        const Answer summary = get("api/summary", QUrlQuery("station=Line%20A"));
        base = kept;
        stopServe(process);
        QVERIFY2(summary.status == 200, summary.body.constData());
        QVERIFY2(summary.json["source"].toString().contains("record server"), summary.body.constData());
        QCOMPARE(summary.json["runs"].toInt(), 5);
        QCOMPARE(summary.json["units"].toInt(), 4);
        QCOMPARE(summary.json["passed"].toInt(), 3);
    }

    // Only the names the server listens on reach it: a page of another name that resolves to
    // this machine (DNS rebinding) reads nothing.
    void hostNamesNotItsOwnAreRefused_data()
    {
        QTest::addColumn<QString>("host");   // %port: the server's port, %other: another one
        QTest::addColumn<bool>("sent");      // false: no Host header at all
        QTest::addColumn<int>("status");
        // A port is optional and the name is matched without regard to case. The IPv6 loopback
        // counts as its own name. Another port, a longer name that starts with its address, an
        // unclosed bracket, and an empty or missing Host are all refused.
        QTest::newRow("its address and port") << "127.0.0.1:%port" << true << 200;
        QTest::newRow("its address alone") << "127.0.0.1" << true << 200;
        QTest::newRow("localhost") << "localhost:%port" << true << 200;
        QTest::newRow("localhost in capitals") << "LOCALHOST" << true << 200;
        QTest::newRow("the IPv6 loopback") << "[::1]:%port" << true << 200;
        QTest::newRow("another name") << "evil.example" << true << 421;
        QTest::newRow("another name, its port") << "evil.example:%port" << true << 421;
        QTest::newRow("its address, another port") << "127.0.0.1:%other" << true << 421;
        QTest::newRow("a name that begins as its address") << "127.0.0.1.evil.example" << true << 421;
        QTest::newRow("an IPv6 address not closed") << "[::1:%port" << true << 421;
        QTest::newRow("empty") << "" << true << 421;
        QTest::newRow("none") << "" << false << 421;
    }

    void hostNamesNotItsOwnAreRefused()
    {
        QFETCH(QString, host);
        QFETCH(bool, sent);
        QFETCH(int, status);
        // %port becomes base's port and %other the port after it.
        host.replace("%port", QString::number(base.port())).replace("%other", QString::number(base.port() + 1));
        // When sent is false there is no Host line at all, not an empty one.
        const QByteArray hostLine = sent ? "Host: " + host.toLatin1() + "\r\n" : QByteArray();
        const Answer answer = rawRequest(base.port(), requestWithHost("/api/stations", hostLine));
        QCOMPARE(answer.status, status);
        // A refused request is answered with a plain text that starts with Misdirected request.
        if (status == 421)
            QVERIFY2(answer.body.startsWith("Misdirected request"), answer.body.constData());
        else
            QVERIFY2(answer.body.contains("\"stations\""), answer.body.constData());
    }

    // The names for each kind of address it may listen on, on a machine named station7.
    void hostNamesOfEachKindOfAddress_data()
    {
        QTest::addColumn<QString>("listen");
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("own");
        // A loopback address answers to loopback names only. A card's address answers to itself
        // and the machine's names, but not to other addresses or localhost. Every address answers
        // to all the machine's names and addresses and to localhost. A written-out IPv6 address
        // matches its short form, and a scoped address matches without its scope.
        QTest::newRow("loopback: localhost") << "127.0.0.1" << "localhost:8080" << true;
        QTest::newRow("loopback: not the machine's name") << "127.0.0.1" << "station7:8080" << false;
        QTest::newRow("IPv6 loopback, written out") << "::1" << "[0:0:0:0:0:0:0:1]:8080" << true;
        QTest::newRow("a card: its address") << "192.168.1.5" << "192.168.1.5:8080" << true;
        QTest::newRow("a card: the machine's name") << "192.168.1.5" << "Station7:8080" << true;
        QTest::newRow("a card: its full name") << "192.168.1.5" << "station7.line.lan" << true;
        QTest::newRow("a card: another address of the machine") << "192.168.1.5" << "10.0.0.7:8080" << false;
        QTest::newRow("a card: not localhost") << "192.168.1.5" << "localhost:8080" << false;
        QTest::newRow("every address: an address of the machine") << "0.0.0.0" << "10.0.0.7:8080" << true;
        QTest::newRow("every address: an IPv6 one, no scope") << "::" << "[fe80::1]:8080" << true;
        QTest::newRow("every address: localhost") << "0.0.0.0" << "localhost" << true;
        QTest::newRow("every address: the machine's name") << "::" << "station7" << true;
        QTest::newRow("every address: another address") << "0.0.0.0" << "10.0.0.8:8080" << false;
        QTest::newRow("every address: another name") << "0.0.0.0" << "evil.example:8080" << false;
        QTest::newRow("every address: not itself") << "0.0.0.0" << "0.0.0.0:8080" << true;
    }

    void hostNamesOfEachKindOfAddress()
    {
        QFETCH(QString, listen);
        QFETCH(QString, host);
        QFETCH(bool, own);
        // hostNamesOf takes the listen address, the machine's names and its addresses. One of
        // those addresses is an IPv6 address with a scope.
        const QStringList names = DashboardRequest::hostNamesOf(listen, {"station7", "station7.line.lan"},
                                                                {"192.168.1.5", "10.0.0.7", "fe80::1%eth0", "127.0.0.1"});
        // 8080 is the port the server listens on. A Host with no port also counts as its own.
        QCOMPARE(DashboardRequest::isOwnHost(host, names, 8080), own);
    }

    // A second serve on a port the first one listens on does not share it: it ends at once,
    // saying why, and the first one goes on answering.
    void aSecondServeOnTheSamePortEndsSayingItIsInUse()
    {
        // This uses the same address and port the shared serve listens on.
        const QString address = QStringLiteral("127.0.0.1:%1").arg(base.port());
        const CliRun second = CliProcess::run(home.path(), {"serve", "--listen", address}, waitMs);
        QCOMPARE(second.exitCode, 2);
        QVERIFY2(second.err.contains("Cannot listen on " + address + ": the address is in use"), qPrintable(second.err));
        QCOMPARE(second.out, QString());
        // The shared serve still answers after the second one has ended.
        for (int i = 0; i < 4; ++i)
            QCOMPARE(get("api/stations").status, 200);
    }

    // Clients that send their request a byte now and then, more of them than the server has
    // threads, hold none of them for long: another request is answered while they still trickle.
    void slowClientsDoNotHoldTheServer()
    {
        // The request never ends: no blank line closes its headers, and X-Slow pads it to more
        // than 450 bytes, about a minute at one byte every 150 ms.
        const QByteArray slowRequest = "GET /api/stations HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: " + QByteArray(400, 'a');
        QList<QTcpSocket *> slowClients;
        // The number of connections is threadCount + 4, more than the server has threads.
        for (int i = 0; i < BoundedHttpServer::threadCount + 4; ++i) {
            auto *socket = new QTcpSocket(this);
            socket->connectToHost(QHostAddress::LocalHost, quint16(base.port()));
            QVERIFY(socket->waitForConnected(waitMs));
            // The first byte at once: a connection that sends nothing is closed as idle.
            socket->write(slowRequest.left(1));
            socket->flush();
            slowClients << socket;
        }
        // Then one byte for each every 150 ms: about a minute for the whole request.
        int sent = 1;
        QTimer trickle;
        trickle.setInterval(150);
        // The lambda captures by reference: sent, trickle and slowClients all outlive it, and
        // trickle is stopped before the sockets go. Each tick sends the next byte to every client
        // still connected.
        connect(&trickle, &QTimer::timeout, this, [&] {
            for (QTcpSocket *socket : slowClients)
                if (socket->state() == QAbstractSocket::ConnectedState) {
                    socket->write(slowRequest.mid(sent, 1));
                    socket->flush();
                }
            if (++sent == slowRequest.size())
                trickle.stop();
        });
        trickle.start();
        // sent reaching 4 means three ticks have each written to every client. QTRY_VERIFY runs
        // the event loop, which the timer needs in order to fire.
        QTRY_VERIFY(sent >= 4);   // every slow client is under way
        const Answer answer = get("api/stations");
        // If the trickle had already stopped, the answer came only after the slow requests had
        // been sent in full.
        const bool stillTrickling = trickle.isActive();
        trickle.stop();
        // Deleting the sockets closes their connections to the server.
        qDeleteAll(slowClients);
        QCOMPARE(answer.status, 200);
        QVERIFY2(stillTrickling, "answered only once the slow clients had sent their requests");
    }

    // A period counts whole hours back from now.
    void aPeriodCountsBackFromNow()
    {
        // A fixed now lets the start of the period be computed exactly.
        const QDateTime now(QDate(2026, 12, 13), QTime(19, 30), Qt::UTC);
        const DashboardQuery day = DashboardRequest::queryOf({{"period", "24"}, {"station", "Line A"}}, now);
        QCOMPARE(day.error, QString());
        // 24 hours is one day back from now, and there is no end.
        QCOMPARE(day.filter.from, now.addDays(-1));
        QVERIFY(!day.filter.to.isValid());
        const DashboardQuery all = DashboardRequest::queryOf({{"period", "all"}}, now);
        QCOMPARE(all.error, QString());
        // all sets no start at all.
        QVERIFY(!all.filter.from.isValid());
        // The record's runs are of a morning in 2024: none in the last 30 days, all of them in all.
        QCOMPARE(get("api/summary", QUrlQuery("period=720")).json["runs"].toInt(), 0);
        QCOMPARE(get("api/summary", QUrlQuery("period=all")).json["runs"].toInt(), 9);
    }

    // Addresses as the system writes them (so the server's own names are those a browser gives).
    void listenAddressesAreReadAsTheSystemWritesThem_data()
    {
        QTest::addColumn<QString>("listen");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::newRow("address and port") << "127.0.0.1:8080" << "127.0.0.1" << 8080;
        QTest::newRow("a port alone") << "8081" << "127.0.0.1" << 8081;
        QTest::newRow("IPv6 in brackets") << "[0:0::1]:0" << "::1" << 0;
        QTest::newRow("localhost") << "localhost:80" << "localhost" << 80;
        QTest::newRow("a short address") << "127.1:80" << "127.0.0.1" << 80;
        QTest::newRow("blank before a number") << "\v4:9" << "0.0.0.4" << 9;
    }

    void listenAddressesAreReadAsTheSystemWritesThem()
    {
        QFETCH(QString, listen);
        QFETCH(QString, host);
        QFETCH(int, port);
        const ListenAddress address = DashboardRequest::listenAddressOf(listen);
        QCOMPARE(address.error, QString());
        QCOMPARE(address.host, host);
        QCOMPARE(address.port, port);
        const QStringList names = DashboardRequest::hostNamesOf(address.host, {}, {});
        const QString named = host.contains(':') ? "[" + host + "]" : host;
        QVERIFY2(DashboardRequest::isOwnHost(named + ":" + QString::number(port), names, port), qPrintable(names.join(' ')));
    }

    void listenAddressesItCannotTakeAreRefused_data()
    {
        QTest::addColumn<QString>("listen");
        QTest::newRow("no port") << "127.0.0.1:";
        QTest::newRow("port too large") << "127.0.0.1:70000";
        QTest::newRow("a name") << "example.org:8080";
    }

    void listenAddressesItCannotTakeAreRefused()
    {
        QFETCH(QString, listen);
        const CliRun refused = CliProcess::run(home.path(), {"serve", "--listen", listen}, waitMs);
        QCOMPARE(refused.exitCode, 2);
        QVERIFY2(refused.err.contains("--listen takes"), qPrintable(refused.err));
    }

    // The page's requests of one refresh share one read of the figures, for a second at most:
    // a run stored after that shows in the next refresh. (Last: it adds a run to the record.)
    void aRunStoredWhileServingShowsInTheNextRefresh()
    {
        const QUrlQuery lineC(QStringLiteral("station=Line%20C"));
        // The record written in initTestCase has no runs for Line C.
        QCOMPARE(get("api/summary", lineC).json["runs"].toInt(), 0);
        RecordSettings settings;
        // These settings name only the file, making this a second writer on the record that serve
        // reads.
        settings.file = recordFile;
        {
            ProductionRecord record(settings);
            record.add(SampleRuns::make(QStringLiteral("line-c-1"), QDateTime::currentDateTimeUtc(), 4101,
                                        QStringLiteral("ok"), QStringLiteral("Line C")));
            QVERIFY(record.flush(waitMs));
        }
        // Waiting past the one-second sharing of a read makes the next request read the record
        // afresh.
        QTest::qWait(1100);
        QCOMPARE(get("api/summary", lineC).json["runs"].toInt(), 1);
        // A single hour bucket appears, the one holding the new run.
        QCOMPARE(get("api/hours", lineC).json["hours"].toArray().size(), 1);
    }
};

QTEST_GUILESS_MAIN(DashboardTest)
#include "tst_Dashboard.moc"

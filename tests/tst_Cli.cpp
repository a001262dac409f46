// ledconfig-cli as a user runs it: against the virtual driver on a pseudo-terminal, with its
// exit codes, its output on standard output and its record kept in a home of its own.
#include "files/Profile.h"
#include "support/TestPaths.h"
#include "support/VirtualDriverProcess.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

namespace {
const int kRunMs = 60000;

struct Run
{
    int exitCode = -1;
    QString out;
    QString err;
};

// The names read prints, which are the names the virtual driver's dump prints.
const QStringList kValueNames{"modelCode", "outputCurrent", "dimMode", "minDimLevel", "maxDimLevel",
                              "startDimVoltage", "endDimVoltage", "minDimMode", "scheduleMinutes", "scheduleLevels",
                              "mtpMinLevel", "mtpMaxLevel", "deratingStart", "deratingEnd", "mtpEnabled",
                              "cloEnabled", "eolEnabled", "otpEnabled", "cloTimer", "cloLevel", "operationHours",
                              "driverHours", "fwVersion"};

QString asDumpText(const QJsonValue &value)
{
    if (value.isArray()) {
        QStringList parts;
        for (const QJsonValue &part : value.toArray())
            parts << part.toVariant().toString();
        return parts.join(QLatin1Char(','));
    }
    return value.toVariant().toString();
}
}

class CliTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir home;

    Run cli(const QStringList &arguments, int timeoutMs = kRunMs)
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), home.path());
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        environment.remove(QStringLiteral("LEDCONFIG_VIRTUAL_PORT"));
        environment.remove(QStringLiteral("LEDCONFIG_NFC_STATE"));
        process.setProcessEnvironment(environment);
        process.start(QDir(TestPaths::binDir()).filePath(QStringLiteral("ledconfig-cli")), arguments);
        Run run;
        if (!process.waitForFinished(timeoutMs))
            return run;
        run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
        run.out = QString::fromUtf8(process.readAllStandardOutput());
        run.err = QString::fromUtf8(process.readAllStandardError());
        return run;
    }

    QString profileFile(const QString &name, const Profile &profile)
    {
        const QString path = home.filePath(name);
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(profile.toText().toUtf8());
        return path;
    }

    static Profile customProfile()
    {
        Profile profile;
        profile.modelCode = 4102;
        profile.currentMode = 1;
        profile.currentValue = 950;
        profile.mtpEnabled = true;
        profile.mtpMinLevel = 40;
        profile.deratingStart = 7.5;
        profile.dimFunction = 1;
        profile.outputOverride = true;
        profile.stepLevels = {90, 80, 70, 60, 50};
        profile.stepDurations = {1.0, 2.5, 4.0, 1.5, 3.0};
        profile.cloEnabled = true;
        profile.cloLevel = {70, 75, 80, 85, 90, 95, 98, 100};
        return profile;
    }

    static QString started(VirtualDriverProcess &driver, const QStringList &arguments)
    {
        const QString path = driver.start(arguments);
        if (path.isEmpty())
            qWarning("virtual driver: %s", qPrintable(driver.errorText()));
        return path;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(home.isValid());
    }

    void readGivesWhatTheDriverHolds_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::newRow("defaults") << QStringList{"--model", "4102"};
        QTest::newRow("every value set") << QStringList{"--model", "4103", "--set", "outputCurrent", "1800", "--set",
                                                        "dimMode", "2", "--set", "startDimVoltage", "7.5", "--set",
                                                        "scheduleMinutes", "60,90,240,150,60", "--set", "deratingStart",
                                                        "10", "--set", "cloLevel", "70,75,80,85,90,95,98,100", "--set",
                                                        "operationHours", "1193046", "--set", "fwVersion", "17"};
    }

    void readGivesWhatTheDriverHolds()
    {
        QFETCH(QStringList, options);
        VirtualDriverProcess driver;
        const QString port = started(driver, options);
        QVERIFY(!port.isEmpty());

        const Run run = cli({"read", "--port", port, "--json"});
        QCOMPARE(run.exitCode, 0);
        QJsonParseError error {};
        const QJsonDocument document = QJsonDocument::fromJson(run.out.toUtf8(), &error);
        QCOMPARE(error.error, QJsonParseError::NoError);
        const QJsonObject values = document.object();
        const QMap<QString, QString> dump = driver.dump();
        for (const QString &name : kValueNames)
            QCOMPARE(asDumpText(values.value(name)), dump.value(name));
        QVERIFY(values.value("modelName").toString().startsWith("SL-0"));
        QVERIFY(values.value("cloTimer").isArray());
        // The progress went to standard error, the values to standard output.
        QVERIFY(run.err.contains("12/12"));
        QVERIFY(!run.out.contains("Reading"));
    }

    void programThenReadRoundTripsAProfile()
    {
        VirtualDriverProcess driver;
        const QString port = started(driver, {"--model", "4102"});
        QVERIFY(!port.isEmpty());
        const QString profile = profileFile("round-trip.txt", customProfile());

        const Run programmed = cli({"program", "--profile", profile, "--port", port});
        QCOMPARE(programmed.exitCode, 0);
        QVERIFY2(programmed.out.contains(" ok "), qPrintable(programmed.out));
        const Run read = cli({"read", "--port", port, "--json"});
        QCOMPARE(read.exitCode, 0);
        const QJsonObject values = QJsonDocument::fromJson(read.out.toUtf8()).object();
        QCOMPARE(values.value("outputCurrent").toInt(), 950);
        QCOMPARE(values.value("dimMode").toInt(), 2);
        QCOMPARE(asDumpText(values.value("scheduleLevels")), QString("90,80,70,60,50"));
        QCOMPARE(asDumpText(values.value("scheduleMinutes")), QString("60,150,240,90,180"));
        QCOMPARE(values.value("mtpEnabled").toInt(), 1);
        QCOMPARE(values.value("mtpMinLevel").toInt(), 40);
        QCOMPARE(asDumpText(values.value("cloLevel")), QString("70,75,80,85,90,95,98,100"));

        // Both runs are in the record.
        const Run log = cli({"log", "--csv"});
        QCOMPARE(log.exitCode, 0);
        QVERIFY(log.out.contains(",program,ok,"));
    }

    void endingsGiveTheirExitCodes_data()
    {
        QTest::addColumn<QStringList>("driverOptions");
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("said");
        QTest::newRow("refused after the last retry") << QStringList{"--model", "4102", "--refuse", "all"} << "program" << 5
                                                      << "attempts 11";
        QTest::newRow("silent driver, read") << QStringList{"--silent", "on"} << "read" << 4 << "no driver answers";
        QTest::newRow("silent driver, program") << QStringList{"--silent", "on"} << "program" << 4 << "no driver answers";
        QTest::newRow("write not kept") << QStringList{"--model", "4102", "--forget", "setOutputCurrent"} << "program" << 6
                                        << "outputCurrent";
        QTest::newRow("driver of another model") << QStringList{"--model", "4103"} << "program" << 7 << "Model mismatch";
        QTest::newRow("model not in the list") << QStringList{"--model", "4999"} << "read" << 4 << "not identified";
    }

    void endingsGiveTheirExitCodes()
    {
        QFETCH(QStringList, driverOptions);
        QFETCH(QString, command);
        QFETCH(int, exitCode);
        QFETCH(QString, said);
        VirtualDriverProcess driver;
        const QString port = started(driver, driverOptions);
        QVERIFY(!port.isEmpty());
        QStringList arguments{command, "--port", port};
        if (command == "program")
            arguments << "--profile" << profileFile("endings.txt", customProfile());

        const Run run = cli(arguments);
        QCOMPARE(run.exitCode, exitCode);
        QVERIFY2((run.out + run.err).contains(said), qPrintable(run.out + run.err));
    }

    void toolPulledOutMidRunEndsWithThree()
    {
        VirtualDriverProcess driver;
        const QString port = started(driver, {"--model", "4102", "--pace", "on"});
        QVERIFY(!port.isEmpty());
        QProcess process;
        process.start(QDir(TestPaths::binDir()).filePath("ledconfig-cli"), {"read", "--port", port});
        QVERIFY(driver.waitForFrames(3, 10000));
        driver.stop();
        QVERIFY(process.state() == QProcess::NotRunning || process.waitForFinished(kRunMs));
        QCOMPARE(process.exitCode(), 3);
        QVERIFY(QString::fromUtf8(process.readAllStandardError()).contains("the programming tool is gone"));

        const Run missing = cli({"read", "--port", port});
        QCOMPARE(missing.exitCode, 3);
        QVERIFY(missing.err.contains("No programming tool at " + port));
    }

    void batchProgramsEachDriverAsItComes()
    {
        VirtualDriverProcess driver;
        const QString port = started(driver, {"--model", "4102"});
        QVERIFY(!port.isEmpty());
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), home.path());
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        process.setProcessEnvironment(environment);
        process.start(QDir(TestPaths::binDir()).filePath("ledconfig-cli"),
                      {"batch", "--count", "3", "--port", port, "--profile", profileFile("batch.txt", customProfile())});
        QStringList lines;
        QString progress;
        const auto waitFor = [&](const std::function<bool()> &done) {
            return QTest::qWaitFor(
                [&] {
                    while (process.canReadLine())
                        lines << QString::fromUtf8(process.readLine()).trimmed();
                    progress += QString::fromUtf8(process.readAllStandardError());
                    return done();
                },
                30000);
        };
        process.setReadChannel(QProcess::StandardOutput);
        for (int next = 1; next <= 3; ++next) {
            QVERIFY2(waitFor([&] { return lines.size() >= next; }), qPrintable(progress));
            QCOMPARE(driver.dump().value("outputCurrent"), QString("950"));
            if (next == 3)
                break;
            // The next driver: taken off, and once the batch waits, a fresh one put on.
            QVERIFY(driver.send("silent on"));
            const int waiting = progress.count("waiting for the next driver");
            QVERIFY2(waitFor([&] { return progress.count("waiting for the next driver") > waiting; }), qPrintable(progress));
            QVERIFY(driver.send("set outputCurrent 700"));
            QVERIFY(driver.send("silent off"));
        }
        QVERIFY(process.state() == QProcess::NotRunning || process.waitForFinished(30000));
        lines << QString::fromUtf8(process.readAllStandardOutput()).trimmed().split('\n');
        QCOMPARE(process.exitCode(), 0);
        QCOMPARE(lines.filter("\tok\t").size(), 3);
        QVERIFY2(lines.join(QLatin1Char('\n')).contains("drivers 3, ok 3, failed 0"), qPrintable(lines.join(QLatin1Char('\n'))));
    }

    void badUsageIsSaidInOneLine_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("said");
        QTest::newRow("unknown command") << QStringList{"flash"} << "Unknown command flash";
        QTest::newRow("unknown option") << QStringList{"read", "--speed", "9600"} << "speed";
        QTest::newRow("profile of 40 fields") << QStringList{"program", "--profile", "SHORT"} << "is not a profile";
        QTest::newRow("missing profile") << QStringList{"program", "--profile", "/nonexistent/p.txt"} << "Cannot read the profile";
        QTest::newRow("bad date") << QStringList{"log", "--since", "yesterday"} << "--since takes a date";
        QTest::newRow("bad result") << QStringList{"log", "--result", "great"} << "--result takes one of";
    }

    void badUsageIsSaidInOneLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, said);
        const QString shortProfile = home.filePath("short.txt");
        QFile file(shortProfile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(40, ','));
        file.close();
        arguments.replaceInStrings("SHORT", shortProfile);

        const Run run = cli(arguments);
        QCOMPARE(run.exitCode, 2);
        QVERIFY2(run.err.contains(said), qPrintable(run.err));
        QVERIFY(run.out.isEmpty());
    }

    void helpAndVersion()
    {
        const Run version = cli({"--version"});
        QCOMPARE(version.exitCode, 0);
        QVERIFY(version.out.startsWith("ledconfig-cli "));
        for (const QString command : {"ports", "read", "program", "batch", "reset-hours", "log"}) {
            const Run help = cli({command, "--help"});
            QCOMPARE(help.exitCode, 0);
            QVERIFY(help.out.contains("Exit codes"));
        }
    }
};

QTEST_GUILESS_MAIN(CliTest)
#include "tst_Cli.moc"

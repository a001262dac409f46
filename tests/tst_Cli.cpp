// ledconfig-cli as a user runs it: against the virtual driver on a pseudo-terminal, with its
// exit codes, its output on standard output and its record kept in a home of its own.
#include "files/Profile.h"
#include "records/CsvExport.h"
#include "records/ProductionRecord.h"
#include "support/CliProcess.h"
#include "support/PrintedLabels.h"
#include "support/RecordDatabase.h"
#include "support/SampleRuns.h"
#include "support/SampleProfiles.h"
#include "support/TestPaths.h"
#include "support/UnitRuns.h"
#include "support/VirtualDriverProcess.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// The time limit for each program run and for most waits on a running process, in milliseconds: a
// run that hangs fails its test after a minute instead of holding up the whole suite.
const int kRunMs = 60000;


// The names read prints, which are the names the virtual driver's dump prints.
const QStringList kValueNames{"modelCode", "outputCurrent", "dimMode", "minDimLevel", "maxDimLevel",
                              "startDimVoltage", "endDimVoltage", "minDimMode", "scheduleMinutes", "scheduleLevels",
                              "mtpMinLevel", "mtpMaxLevel", "deratingStart", "deratingEnd", "mtpEnabled",
                              "cloEnabled", "eolEnabled", "otpEnabled", "cloTimer", "cloLevel", "operationHours",
                              "driverHours", "fwVersion"};

// A name as the manual page's source writes it, each hyphen escaped.
QString inManualPage(const QString &name)
{
    // The name is copied first because replace changes the string in place; "reset-hours", for
    // example, becomes "reset\-hours", which is how the page's source spells it.
    return QString(name).replace(QLatin1Char('-'), QLatin1String("\\-"));
}

// The part of the manual page from the line after ".SH <title>" to the next ".SH".
QStringList manualSection(const QStringList &page, const QString &title)
{
    // indexOf compares whole lines, so the heading must be exactly ".SH " and the title with
    // nothing after it; a missing heading gives -1 and an empty list, which the caller's check
    // turns into a failure.
    const int start = page.indexOf(QStringLiteral(".SH ") + title);
    if (start < 0)
        return {};
    // The scan starts on the line after the heading and stops at the next line that begins ".SH ",
    // or at the page's end when the section is the last one.
    int end = start + 1;
    while (end < page.size() && !page.at(end).startsWith(QLatin1String(".SH ")))
        ++end;
    return page.mid(start + 1, end - start - 1);
}

// A command's entry in the COMMANDS section: from its tag (a .TP at the section's own level)
// to the next tag at that level, its options in an indented list (.RS ... .RE) within.
QStringList commandEntry(const QStringList &commands, const QString &command)
{
    // A tag starts with ".B ", ".BR " or "\fB" and then the escaped command name, which must end
    // at "\fR", at white space or at the line's end; a tag for a longer name that begins with the
    // same letters therefore does not match.
    const QRegularExpression tag(QStringLiteral("^(\\.BR? |\\\\fB)%1(\\\\fR|\\s|$)")
                                     .arg(QRegularExpression::escape(inManualPage(command))));
    // depth counts the indented blocks that are still open. Only a .TP at depth 0 starts or ends a
    // command's entry, so the .TP tags of options inside an entry's .RS list do not cut the entry
    // short.
    int depth = 0;
    int start = -1;
    for (int i = 0; i < commands.size(); ++i) {
        const QString &line = commands.at(i);
        if (line.startsWith(QLatin1String(".RS")))
            ++depth;
        else if (line.startsWith(QLatin1String(".RE")))
            --depth;
        else if (line == QLatin1String(".TP") && depth == 0 && i + 1 < commands.size()) {
            // Once an entry has begun, the next top-level .TP ends it, and the lines from the tag
            // up to that .TP are the entry.
            if (start >= 0)
                return commands.mid(start, i - start);
            // start is set to the tag line and not to the .TP itself, so a returned entry begins
            // with the line that names the command.
            if (tag.match(commands.at(i + 1)).hasMatch())
                start = i + 1;
        }
    }
    // An entry that runs to the end of the section is returned whole; with no matching tag the
    // result is empty, and the test reports the command as having no entry.
    return start >= 0 ? commands.mid(start) : QStringList();
}

// Whether a part of the manual page has an entry for the option: a tag (the line after .TP)
// that names it, as in ".BI \-\-port " path"" or ".BR \-h ", " \-\-help".
bool hasOptionEntry(const QStringList &part, const QString &option)
{
    // The tag line must be .B, .BI or .BR, optionally with earlier words such as a short form "\-h
    // ", ", ", and then "\-\-" and the escaped option. The option name must be followed by white
    // space, a quote or the line's end, so an option that is only the start of a longer one does
    // not count.
    const QRegularExpression tag(QStringLiteral("^\\.(B|BI|BR) (.* )?%1([\\s\"]|$)")
                                     .arg(QRegularExpression::escape(QStringLiteral("\\-\\-") + inManualPage(option))));
    // The loop starts at index 1 because each tag is judged by the line before it; a part of fewer
    // than two lines always gives false.
    for (int i = 1; i < part.size(); ++i)
        if (part.at(i - 1) == QLatin1String(".TP") && tag.match(part.at(i)).hasMatch())
            return true;
    return false;
}

// Turns a value of read's JSON into the text the driver's dump uses, so that the two can be
// compared as strings.
QString asDumpText(const QJsonValue &value)
{
    // An array's elements are joined with bare commas: [60,90,240] becomes "60,90,240", the form
    // the dump prints lists in.
    if (value.isArray()) {
        QStringList parts;
        for (const QJsonValue &part : value.toArray())
            parts << part.toVariant().toString();
        return parts.join(QLatin1Char(','));
    }
    // A scalar goes through QVariant's text conversion; a value missing from the object gives an
    // empty string, which matches only a name the dump lacks as well.
    return value.toVariant().toString();
}
}

// Runs ledconfig-cli as a separate process for each case, with home as its home folder, and talks
// to one or two virtual driver processes on pseudo-terminals. Each test writes its own settings
// and, where it checks the record, points record/file at a temporary folder of its own; cleanup
// removes the settings after every test and row.
class CliTest : public QObject
{
    Q_OBJECT

private:
    // A single temporary folder for the whole test case. Every run is given it as its home, and
    // the profile files are written into it; a profile written under an existing name replaces the
    // earlier file.
    QTemporaryDir home;

    // Starts the program with these arguments in home, waits until it ends or the timeout passes,
    // and returns what it returned: its exit code, standard output and standard error.
    CliRun cli(const QStringList &arguments, int timeoutMs = kRunMs)
    {
        return CliProcess::run(home.path(), arguments, timeoutMs);
    }

    // The INI file that useSettings writes and cleanup removes, in the config folder under home.
    QString settingsFile() const { return home.filePath(QStringLiteral("config/Corvane/ledconfig.conf")); }

    // The program's settings for the next runs (record/file, record/server/...); none: as new.
    void useSettings(const QMap<QString, QVariant> &values)
    {
        // The file is removed first so that no key from an earlier test lingers; afterwards it
        // holds exactly the given values. An empty map leaves no settings at all.
        QFile::remove(settingsFile());
        // QSettings writes its changes at the latest when it is destroyed, which happens when this
        // function returns and so before the next run starts.
        QSettings settings(settingsFile(), QSettings::IniFormat);
        for (auto value = values.cbegin(); value != values.cend(); ++value)
            settings.setValue(value.key(), value.value());
    }

    // Writes the profile's text as UTF-8 to the given name in home and returns the path. The path
    // is returned even when the file could not be opened, and the run that uses it then reports
    // what it cannot read.
    QString profileFile(const QString &name, const Profile &profile)
    {
        const QString path = home.filePath(name);
        QFile file(path);
        // A failed open is not reported here; the file is simply left as it was.
        if (file.open(QIODevice::WriteOnly))
            file.write(profile.toText().toUtf8());
        return path;
    }

    // Starts a virtual driver with the given options and returns the path of its port.
    static QString started(VirtualDriverProcess &driver, const QStringList &arguments)
    {
        const QString path = driver.start(arguments);
        // On failure the driver's reason goes to the test log as a warning, and the empty path
        // makes the caller's QVERIFY fail right after it.
        if (path.isEmpty())
            qWarning("virtual driver: %s", qPrintable(driver.errorText()));
        return path;
    }

    // A work order's runs in a record file of its own (a read among them, which is no unit).
    QString recordOfOrder(const QTemporaryDir &folder, const QString &workOrder)
    {
        // The record file lives in the caller's folder and not in home, so a report sees only the
        // runs written here.
        const QString file = folder.filePath(QStringLiteral("report.sqlite"));
        RecordSettings settings;
        settings.file = file;
        ProductionRecord record(settings);
        // run is taken by value, so the work order and serial are changed on a copy and the sample
        // runs themselves stay as they are.
        for (RunRecord run : SampleRuns::mixed()) {
            run.workOrder = workOrder;
            // Each run gets a serial made from its uid (uid "a" becomes "SN-a"), so that no two
            // runs share a unit.
            run.unitSerial = QStringLiteral("SN-%1").arg(run.uid);
            record.add(run);
        }
        // The path is returned only once flush has stored every run within kRunMs; otherwise an
        // empty string, which the callers check with QVERIFY.
        return record.flush(kRunMs) ? file : QString();
    }

    // Reads a whole file so that outputs can be compared byte for byte.
    static QByteArray bytesOf(const QString &path)
    {
        QFile file(path);
        // A file that cannot be opened gives an empty array.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Every run and every profile file depends on home, so an invalid folder stops the test
        // case before any test runs.
        QVERIFY(home.isValid());
    }

    void cleanup()
    {
        // QtTest calls this after every test function and after every data row, so each test
        // begins with no settings file.
        QFile::remove(settingsFile());
    }

    void readGivesWhatTheDriverHolds_data()
    {
        QTest::addColumn<QStringList>("options");
        // The driver's defaults for model 4102, with no value set.
        QTest::newRow("defaults") << QStringList{"--model", "4102"};
        // Each value is set as a --set name value pair for the driver; the row covers lists, a
        // voltage with a decimal point, a large hour count and the firmware version.
        QTest::newRow("every value set") << QStringList{"--model", "4103", "--set", "outputCurrent", "1800", "--set",
                                                        "dimMode", "2", "--set", "startDimVoltage", "7.5", "--set",
                                                        "scheduleMinutes", "60,90,240,150,60", "--set", "deratingStart",
                                                        "10", "--set", "cloLevel", "70,75,80,85,90,95,98,100", "--set",
                                                        "operationHours", "1193046", "--set", "fwVersion", "17"};
    }

    void readGivesWhatTheDriverHolds()
    {
        // Reads the driver with --json and checks every name in kValueNames against the driver's
        // own dump.
        QFETCH(QStringList, options);
        VirtualDriverProcess driver;
        const QString port = started(driver, options);
        QVERIFY(!port.isEmpty());

        // cli waits until the run has ended, so the driver's state is settled before the dump is
        // taken.
        const CliRun run = cli({"read", "--port", port, "--json"});
        QCOMPARE(run.exitCode, 0);
        // Zero-initialised so that the check of error.error compares a defined value.
        QJsonParseError error {};
        const QJsonDocument document = QJsonDocument::fromJson(run.out.toUtf8(), &error);
        QCOMPARE(error.error, QJsonParseError::NoError);
        const QJsonObject values = document.object();
        // The dump comes straight from the driver process and is independent of the program's
        // output, so a value the program misread shows up as a mismatch.
        const QMap<QString, QString> dump = driver.dump();
        // Any name that differs fails the row, and QCOMPARE prints the two texts side by side.
        for (const QString &name : kValueNames)
            QCOMPARE(asDumpText(values.value(name)), dump.value(name));
        // The model name is not in the dump, so only its beginning is checked.
        QVERIFY(values.value("modelName").toString().startsWith("SL-0"));
        QVERIFY(values.value("cloTimer").isArray());
        // The progress went to standard error, the values to standard output.
        QVERIFY(run.err.contains("12/12"));
        QVERIFY(!run.out.contains("Reading"));
    }

    // However the driver ends its answers: CRC high byte first, low byte first, or none.
    void programThenReadRoundTripsAProfile_data()
    {
        // Each row gives the value of the driver's --checksum option: high, low or none.
        QTest::addColumn<QString>("checksum");
        QTest::newRow("CRC high byte first") << "high";
        QTest::newRow("CRC low byte first") << "low";
        QTest::newRow("no checksum") << "none";
    }

    void programThenReadRoundTripsAProfile()
    {
        QFETCH(QString, checksum);
        VirtualDriverProcess driver;
        // The driver is set to the same model as the sample profile, so the program run does not
        // stop at a model check.
        const QString port = started(driver, {"--model", "4102", "--checksum", checksum});
        QVERIFY(!port.isEmpty());
        // The profile is the sample for model 4102; the values checked after the read are the ones
        // it is expected to carry.
        const QString profile = profileFile("round-trip.txt", SampleProfiles::model4102());

        const CliRun programmed = cli({"program", "--profile", profile, "--port", port});
        QCOMPARE(programmed.exitCode, 0);
        // The result line of a good program run contains " ok " with a space on each side; on
        // failure the whole output is printed.
        QVERIFY2(programmed.out.contains(" ok "), qPrintable(programmed.out));
        const CliRun read = cli({"read", "--port", port, "--json"});
        QCOMPARE(read.exitCode, 0);
        // No parse error is checked here: output that is not JSON gives an empty object, and the
        // comparisons below then fail on zeros and empty strings.
        const QJsonObject values = QJsonDocument::fromJson(read.out.toUtf8()).object();
        // 950 is the current the profile writes; the driver's default differs, as the "write not
        // kept" row of endingsGiveTheirExitCodes shows with 700.
        QCOMPARE(values.value("outputCurrent").toInt(), 950);
        QCOMPARE(values.value("dimMode").toInt(), 2);
        QCOMPARE(asDumpText(values.value("scheduleLevels")), QString("90,80,70,60,50"));
        QCOMPARE(asDumpText(values.value("scheduleMinutes")), QString("60,150,240,90,180"));
        QCOMPARE(values.value("mtpEnabled").toInt(), 1);
        QCOMPARE(values.value("mtpMinLevel").toInt(), 40);
        QCOMPARE(asDumpText(values.value("cloLevel")), QString("70,75,80,85,90,95,98,100"));

        // Both runs are in the record.
        const CliRun log = cli({"log", "--csv"});
        QCOMPARE(log.exitCode, 0);
        // With no settings written, the log reads the record the program uses by default, which
        // can hold runs of earlier tests as well; the check asks only for at least one program run
        // that ended ok.
        QVERIFY(log.out.contains(",program,ok,"));
    }

    void endingsGiveTheirExitCodes_data()
    {
        // Columns: the driver's options, the command to run, the exit code expected, and a text
        // that must appear on standard output or standard error.
        QTest::addColumn<QStringList>("driverOptions");
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("said");
        // Refusing every request makes the program run out of retries: exit code 5, and "attempts
        // 11" in its report.
        QTest::newRow("refused after the last retry") << QStringList{"--model", "4102", "--refuse", "all"} << "program" << 5
                                                      << "attempts 11";
        QTest::newRow("silent driver, read") << QStringList{"--silent", "on"} << "read" << 4 << "no driver answers";
        QTest::newRow("silent driver, program") << QStringList{"--silent", "on"} << "program" << 4 << "no driver answers";
        // The driver acknowledges the write but does not keep it, so the check after writing finds
        // 700 where 950 was written: exit code 6.
        QTest::newRow("write not kept") << QStringList{"--model", "4102", "--forget", "setOutputCurrent"} << "program" << 6
                                        << "outputCurrent: wrote 950, read 700";
        // The profile is for 4102 and the driver reports 4103, so the run is turned away with exit
        // code 7.
        QTest::newRow("driver of another model") << QStringList{"--model", "4103"} << "program" << 7 << "Model mismatch";
        // A model code that is not in the product list ends both a read and a reset with code 4
        // and the same text.
        QTest::newRow("model not in the list") << QStringList{"--model", "4999"} << "read" << 4
                                               << "the driver reports model 4999, which is not in the product list";
        QTest::newRow("model not in the list, reset") << QStringList{"--model", "4999"} << "reset-hours" << 4
                                                      << "the driver reports model 4999, which is not in the product list";
        // Two bytes after the payload that are its CRC in neither order: spoilt, never taken.
        QTest::newRow("answers with a wrong checksum") << QStringList{"--model", "4102", "--tail", "0000", "--checksum", "none"}
                                                       << "read" << 4 << "spoilt or not understood";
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
        // Every command is given the driver's port; only program also takes a profile, and only
        // reset-hours takes --yes.
        QStringList arguments{command, "--port", port};
        if (command == "program")
            arguments << "--profile" << profileFile("endings.txt", SampleProfiles::model4102());
        // --yes is passed with reset-hours here, as in every test of this file that resets.
        if (command == "reset-hours")
            arguments << "--yes";
        // The hours are saved before the run so that after it the test can show that none of these
        // endings changed them, not even the reset refused for an unknown model.
        const QString hoursBefore = driver.dump().value("operationHours");

        const CliRun run = cli(arguments);
        QCOMPARE(run.exitCode, exitCode);
        // The text may appear on either stream, so both are searched together and printed together
        // on failure.
        QVERIFY2((run.out + run.err).contains(said), qPrintable(run.out + run.err));
        QCOMPARE(driver.dump().value("operationHours"), hoursBefore);
    }

    // A reset reads the driver first: the record names its model and the hours it had.
    void resetIsRecordedWithTheDriversModel()
    {
        // A record of its own, so the queries below can only find this test's reset.
        QTemporaryDir folder;
        useSettings({{"record/file", folder.filePath("reset.sqlite")}});
        VirtualDriverProcess driver;
        const QString port = started(driver, {"--model", "4102"});
        QVERIFY(!port.isEmpty());
        const CliRun run = cli({"reset-hours", "--port", port, "--yes"});
        QCOMPARE(run.exitCode, 0);
        // The driver's dump shows the hours at zero after the reset.
        QCOMPARE(driver.dump().value("operationHours"), QString("0"));
        RecordDatabase db(folder.filePath("reset.sqlite"));
        // The record row of the reset carries the model the driver reported before the reset.
        QCOMPARE(db.value("SELECT model_code FROM runs WHERE action = 'reset'").toInt(), 4102);
        // 1000 is the hour count the driver had before the reset, since it was started with no
        // --set; the record keeps the value from before, not the zero after.
        QCOMPARE(db.value("SELECT led_module_hours FROM runs WHERE action = 'reset'").toInt(), 1000);
    }

    // A retry says why: a write the driver refused, or an answer spoilt on the line, which is
    // no refusal.
    void retriesSayWhy_data()
    {
        QTest::addColumn<QStringList>("driverOptions");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("said");
        QTest::addColumn<QString>("notSaid");
        // A refused write is retried and, when refused every time, ends with code 5; the progress
        // line names the refusal and says nothing of a spoilt answer.
        QTest::newRow("refused write") << QStringList{"--model", "4102", "--refuse", "setOutputCurrent"} << 5
                                       << "refused, retry 1 ..." << "no valid answer";
        // One answer to setOutputCurrent is spoilt, and the retry goes through, so the run still
        // ends with 0; the retry line speaks of no valid answer and never of a refusal.
        QTest::newRow("spoilt answer") << QStringList{"--model", "4102", "--corrupt", "setOutputCurrent", "1"} << 0
                                       << "no valid answer, retry 1 ..." << "refused";
    }

    void retriesSayWhy()
    {
        QFETCH(QStringList, driverOptions);
        QFETCH(int, exitCode);
        QFETCH(QString, said);
        QFETCH(QString, notSaid);
        VirtualDriverProcess driver;
        const QString port = started(driver, driverOptions);
        QVERIFY(!port.isEmpty());
        const CliRun run = cli({"program", "--port", port, "--profile", profileFile("retries.txt", SampleProfiles::model4102())});
        QCOMPARE(run.exitCode, exitCode);
        // Retry lines are progress, so they are looked for on standard error only.
        QVERIFY2(run.err.contains(said), qPrintable(run.err));
        QVERIFY2(!run.err.contains(notSaid), qPrintable(run.err));
    }

    // A driver taken off in the middle of a single program run ends it; the command does not
    // speak of a next driver, as a batch would.
    void programOfADriverTakenOffSaysNoNextDriver()
    {
        VirtualDriverProcess driver;
        // Each answer in two bursts: the run lasts long enough for the driver to go in its middle.
        const QString port = started(driver, {"--model", "4102", "--split", "150"});
        QVERIFY(!port.isEmpty());
        // A QProcess is started directly, not through cli, because the test must act on the driver
        // while the program is still running.
        QProcess process;
        CliProcess::start(process, home.path(),
                          {"program", "--port", port, "--profile", profileFile("taken-off.txt", SampleProfiles::model4102())});
        // The wait ends once the driver has received a frame whose hex starts with 0302, a point
        // that this test takes as the middle of the program run.
        QVERIFY(QTest::qWaitFor([&] { return !driver.receivedFrames().filter(QRegularExpression("^0302")).isEmpty(); },
                                kRunMs));
        // The virtual driver accepts "silent on" as a command and stops answering, as a driver
        // taken off the tool would.
        QVERIFY(driver.send("silent on"));
        QVERIFY(process.waitForFinished(kRunMs));
        const QString said = QString::fromUtf8(process.readAllStandardError());
        // Same code as a driver that is silent from the start: 4, no driver answers.
        QCOMPARE(process.exitCode(), 4);
        QVERIFY2(said.contains("no driver answers"), qPrintable(said));
        QVERIFY2(!said.contains("next driver"), qPrintable(said));
    }

    void toolPulledOutMidRunEndsWithThree()
    {
        VirtualDriverProcess driver;
        // Paced answers make the read slow enough for the port to be taken away while it is still
        // going.
        const QString port = started(driver, {"--model", "4102", "--pace", "on"});
        QVERIFY(!port.isEmpty());
        QProcess process;
        CliProcess::start(process, home.path(), {"read", "--port", port});
        // Three received frames show that the read is under way before the driver stops.
        QVERIFY(driver.waitForFrames(3, 10000));
        // Stopping the driver process makes its pseudo-terminal disappear, which the program sees
        // as the programming tool being pulled out.
        driver.stop();
        // The program may have ended already; waitForFinished returns false for a process that is
        // not running, hence the state check first.
        QVERIFY(process.state() == QProcess::NotRunning || process.waitForFinished(kRunMs));
        QCOMPARE(process.exitCode(), 3);
        QVERIFY(QString::fromUtf8(process.readAllStandardError()).contains("the programming tool is gone"));

        // A new run on the same path, which is now gone, is refused at once with the same code 3,
        // and the message names the path.
        const CliRun missing = cli({"read", "--port", port});
        QCOMPARE(missing.exitCode, 3);
        QVERIFY(missing.err.contains("No programming tool at " + port));
    }

    void batchProgramsEachDriverAsItComes()
    {
        VirtualDriverProcess driver;
        const QString port = started(driver, {"--model", "4102"});
        QVERIFY(!port.isEmpty());
        QProcess process;
        CliProcess::start(process, home.path(),
                          {"batch", "--count", "3", "--port", port, "--profile", profileFile("batch.txt", SampleProfiles::model4102())});
        QStringList lines;
        QString progress;
        // Polls for up to 30 s. Each pass moves the complete lines of standard output into lines
        // and appends all of standard error to progress; without this draining, neither could be
        // tested while the batch runs.
        const auto waitFor = [&](const std::function<bool()> &done) {
            return QTest::qWaitFor(
                [&] {
                    // canReadLine and readLine work on the current read channel, which is set to
                    // standard output before the loop.
                    while (process.canReadLine())
                        lines << QString::fromUtf8(process.readLine()).trimmed();
                    // Standard error is collected whole and not line by line, since the progress
                    // is searched only for texts within it.
                    progress += QString::fromUtf8(process.readAllStandardError());
                    return done();
                },
                30000);
        };
        // Without this, readLine would read whichever channel was current instead of the
        // per-driver result lines.
        process.setReadChannel(QProcess::StandardOutput);
        for (int next = 1; next <= 3; ++next) {
            // The loop waits for the next-th result line; on a timeout the progress so far is
            // printed.
            QVERIFY2(waitFor([&] { return lines.size() >= next; }), qPrintable(progress));
            // Each result line must leave the driver at the profile's 950.
            QCOMPARE(driver.dump().value("outputCurrent"), QString("950"));
            if (next == 3)
                break;
            // The next driver: taken off, and once the batch waits, a fresh one put on.
            QVERIFY(driver.send("silent on"));
            // The count taken before silencing means the wait below needs a new "waiting for the
            // next driver", not one from the driver before.
            const int waiting = progress.count("waiting for the next driver");
            QVERIFY2(waitFor([&] { return progress.count("waiting for the next driver") > waiting; }), qPrintable(progress));
            // Resetting the current to 700 means that the next 950 can only come from the batch
            // programming the fresh driver.
            QVERIFY(driver.send("set outputCurrent 700"));
            QVERIFY(driver.send("silent off"));
        }
        // The batch of three ends on its own after the third driver.
        QVERIFY(process.state() == QProcess::NotRunning || process.waitForFinished(30000));
        // Whatever standard output is left goes into lines too, so the totals line is among them.
        lines << QString::fromUtf8(process.readAllStandardOutput()).trimmed().split('\n');
        QCOMPARE(process.exitCode(), 0);
        // Exactly three result lines ended ok, one for each driver.
        QCOMPARE(lines.filter("\tok\t").size(), 3);
        QVERIFY2(lines.join(QLatin1Char('\n')).contains("drivers 3, ok 3, failed 0"), qPrintable(lines.join(QLatin1Char('\n'))));
    }

    // Drivers come and go as on a line, a new one every 4 s after a 1.5 s swap: while the tool is
    // empty the batch asks more often than its 2 s watch would, and it programs the next driver
    // at the first query that driver answers.
    void batchProgramsADriverSeriesOneAfterAnother()
    {
        VirtualDriverProcess driver;
        // The driver's series option with 4 and 1500, the values of the cycle the comment above
        // describes.
        const QString port = started(driver, {"--model", "4102", "--series", "4", "1500"});
        QVERIFY(!port.isEmpty());
        QProcess process;
        CliProcess::start(process, home.path(),
                          {"batch", "--count", "2", "--port", port, "--profile", profileFile("series.txt", SampleProfiles::model4102())});
        QVERIFY(process.waitForFinished(kRunMs));
        const QString out = QString::fromUtf8(process.readAllStandardOutput());
        QCOMPARE(process.exitCode(), 0);
        QVERIFY2(out.contains("drivers 2, ok 2, failed 0"), qPrintable(out));
        // Its reply comes after every line the driver printed before: all of them are in.
        QCOMPARE(driver.dump().value("outputCurrent"), QString("950"));

        // Each change has a time and whether the driver was on; the first must be a removal and
        // the second the next driver arriving.
        const QList<VirtualDriverProcess::DriverChange> changes = driver.driverChanges();
        QVERIFY(changes.size() >= 2);
        QVERIFY(!changes.at(0).on);
        QVERIFY(changes.at(1).on);
        QStringList requestsWhileEmpty;
        // Collects the first byte, as two hex digits, of every request received strictly between
        // the removal and the arrival.
        for (const VirtualDriverProcess::Event &event : driver.receivedEvents()) {
            if (event.milliseconds > changes.at(0).milliseconds && event.milliseconds < changes.at(1).milliseconds)
                requestsWhileEmpty << event.hex.left(2);
        }
        QVERIFY2(requestsWhileEmpty.size() >= 2, qPrintable(requestsWhileEmpty.join(' ')));
        // Every request made while the tool was empty starts with 01, and there were at least two
        // of them, so the batch kept asking.
        QCOMPARE(requestsWhileEmpty.count("01"), requestsWhileEmpty.size());
        // Nothing is answered while the tool is empty: the answers after the swap are the next
        // driver's, its model first and then the first write's acknowledgement.
        QStringList answersAfterSwap;
        // Answers sent after the removal, in the order they were sent.
        for (const VirtualDriverProcess::Event &event : driver.sentEvents()) {
            if (event.milliseconds > changes.at(0).milliseconds)
                answersAfterSwap << event.hex.left(2);
        }
        // mid on a shorter list gives fewer than two entries, so no answer or a single answer also
        // fails the comparison.
        QCOMPARE(answersAfterSwap.mid(0, 2), (QStringList{"01", "03"}));
    }

    // --json without a work order too: each driver's run as the record's columns, one object a line.
    void batchAsJsonGivesEachRunsColumns()
    {
        VirtualDriverProcess driver;
        const QString port = started(driver, {"--model", "4102"});
        QVERIFY(!port.isEmpty());
        const CliRun run = cli({"batch", "--count", "1", "--json", "--port", port, "--profile",
                                profileFile("json.txt", SampleProfiles::model4102())});
        QCOMPARE(run.exitCode, 0);
        // One object for the driver's run and one for the summary; empty lines are dropped before
        // counting.
        const QStringList lines = run.out.split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 2);
        // fromJson sets error on every call, so leaving it uninitialised here is harmless.
        QJsonParseError error;
        const QJsonObject object = QJsonDocument::fromJson(lines.at(0).toUtf8(), &error).object();
        QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(lines.at(0)));
        QCOMPARE(object.value("model_code").toInt(), 4102);
        QCOMPARE(object.value("action").toString(), QString("program"));
        QCOMPARE(object.value("result").toString(), QString("ok"));
        QCOMPARE(object.value("attempts").toInt(), 1);
        QCOMPARE(object.value("event").toString(), QString("unit-passed"));
        QCOMPARE(object.value("head").toString(), QString("HEAD-1"));
        QVERIFY(!object.value("uid").toString().isEmpty());
        QVERIFY(!object.value("time").toString().isEmpty());
        // The second line must be the summary, with the counts of the single driver.
        const QJsonObject summary = QJsonDocument::fromJson(lines.at(1).toUtf8()).object();
        QCOMPARE(summary.value("event").toString(), QString("summary"));
        QCOMPARE(summary.value("drivers").toInt(), 1);
        QCOMPARE(summary.value("ok").toInt(), 1);
    }

    void recordThatCannotTakeRunsRefusesBeforeAnyDriverIsTouched_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("said");
        // Every command that stores runs is paired with each of the three faults, giving nine rows
        // named after the command and the fault.
        for (const char *command : {"program", "batch", "reset-hours"}) {
            QTest::newRow(qPrintable(QStringLiteral("%1, record file is a folder").arg(command)))
                << "folder" << command << "cannot be opened";
            QTest::newRow(qPrintable(QStringLiteral("%1, damaged record file").arg(command)))
                << "damaged" << command << "is damaged";
            QTest::newRow(qPrintable(QStringLiteral("%1, record of a newer version").arg(command)))
                << "newer" << command << "newer";
        }
    }

    // The record is checked first: exit code 8 with where and why, and not one frame sent.
    void recordThatCannotTakeRunsRefusesBeforeAnyDriverIsTouched()
    {
        QFETCH(QString, record);
        QFETCH(QString, command);
        QFETCH(QString, said);
        QTemporaryDir folder;
        // One path for all three faults; only what is put at it differs.
        const QString path = folder.filePath("record.sqlite");
        if (record == "folder") {
            // A folder where the record file should be: the program cannot open it as a file.
            QVERIFY(QDir().mkpath(path));
        } else if (record == "damaged") {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // 8192 bytes of one repeated value, a file that has no SQLite header.
            file.write(QByteArray(8192, '\x5a'));
        } else {
            // A sound SQLite file whose schema_version holds 99, which the program is expected to
            // take as a record of a newer version.
            RecordDatabase newer(path);
            QVERIFY(newer.exec("CREATE TABLE schema_version (version INTEGER NOT NULL)"));
            QVERIFY(newer.exec("INSERT INTO schema_version (version) VALUES (99)"));
        }
        // The program is pointed at the prepared path, and its message must name that path.
        useSettings({{"record/file", path}});
        VirtualDriverProcess driver;
        const QString port = started(driver, {"--model", "4102"});
        QVERIFY(!port.isEmpty());
        QStringList arguments{command, "--port", port};
        if (command != "reset-hours")
            arguments << "--profile" << profileFile("record.txt", SampleProfiles::model4102());
        else
            arguments << "--yes";

        const CliRun run = cli(arguments);
        QCOMPARE(run.exitCode, 8);
        QVERIFY2(run.err.contains("The production record cannot store runs, so no driver is touched"), qPrintable(run.err));
        QVERIFY2(run.err.contains(said), qPrintable(run.err));
        QVERIFY2(run.err.contains(path), qPrintable(run.err));
        // A short pause lets any frame the program might have sent reach the driver before the
        // check that it received none.
        QTest::qWait(200);
        QVERIFY2(driver.receivedFrames().isEmpty(), qPrintable(driver.receivedFrames().join(' ')));
    }

    // With the line's server away, a run goes into this station's file and waits: said in one
    // line; the log says it shows this station only.
    void runsThatWaitForTheServerAreSaid()
    {
        // Listening on any free local port and then closing it gives a port that is very likely
        // unused, so the connection to the server is refused.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        // The number is read before close, since a closed server no longer reports a port.
        const quint16 unusedPort = closed.serverPort();
        closed.close();
        QTemporaryDir folder;
        // A station file and an unreachable server: the run has to be kept in the file and wait
        // for the server.
        useSettings({{"record/file", folder.filePath("station.sqlite")},
                     {"record/server/host", "127.0.0.1"},
                     {"record/server/port", unusedPort}});
        VirtualDriverProcess driver;
        const QString port = started(driver, {"--model", "4102"});
        QVERIFY(!port.isEmpty());

        const CliRun run = cli({"read", "--port", port});
        QCOMPARE(run.exitCode, 0);
        // One read was made, so exactly one run waits.
        QVERIFY2(run.err.contains("1 run(s) wait in this station's record file for the line's server"), qPrintable(run.err));
        const CliRun log = cli({"log"});
        QCOMPARE(log.exitCode, 0);
        QVERIFY2(log.err.contains("these are the runs of this station only"), qPrintable(log.err));
        // Double spaces separate the log's columns; exactly one read that ended ok is listed, the
        // one from this test.
        QCOMPARE(log.out.count("  read  ok  "), 1);
    }

    // A driver of another model than the profile's is recorded as a mismatch, with why.
    void programOfAnotherModelIsRecorded()
    {
        QTemporaryDir folder;
        useSettings({{"record/file", folder.filePath("mismatch.sqlite")}});
        VirtualDriverProcess driver;
        const QString port = started(driver, {"--model", "4103"});
        QVERIFY(!port.isEmpty());
        const CliRun run = cli({"program", "--port", port, "--profile", profileFile("mismatch.txt", SampleProfiles::model4102())});
        QCOMPARE(run.exitCode, 7);
        const CliRun log = cli({"log", "--action", "program"});
        QCOMPARE(log.exitCode, 0);
        // The columns are model, action, result, attempts, serial and work order, then the reason:
        // attempts 0 and dashes for no serial and no work order.
        QVERIFY2(log.out.contains("  4103  program  model-mismatch  0  -  -  model 4103 on the tool, 4102 expected"),
                 qPrintable(log.out));
        // Turned away before a write: no unit of the yield.
        QVERIFY2(log.out.contains("runs 1; units 0,"), qPrintable(log.out));
    }

    // A driver lost in the middle of its run counts in the batch's summary as failed.
    void driverLostMidBatchIsCounted()
    {
        QTemporaryDir folder;
        useSettings({{"record/file", folder.filePath("lost.sqlite")}});
        VirtualDriverProcess driver;
        // Paced answers leave time to silence the driver while its run is still going.
        const QString port = started(driver, {"--model", "4102", "--pace", "on"});
        QVERIFY(!port.isEmpty());
        QProcess process;
        CliProcess::start(process, home.path(),
                          {"batch", "--count", "1", "--port", port, "--profile", profileFile("lost.txt", SampleProfiles::model4102())});
        // A frame starting with 03 shows the run has reached its writes; the driver is silenced
        // then.
        QVERIFY(QTest::qWaitFor([&] { return driver.receivedFrames().filter(QRegularExpression("^03")).size() > 0; },
                                30000));
        QVERIFY(driver.send("silent on"));
        QVERIFY(process.waitForFinished(kRunMs));
        const QString out = QString::fromUtf8(process.readAllStandardOutput());
        QCOMPARE(process.exitCode(), 4);
        // The driver's line shows a timeout result followed by 1; the summary counts it as failed.
        QVERIFY2(out.contains("\ttimeout\t1"), qPrintable(out));
        QVERIFY2(out.contains("drivers 1, ok 0, failed 1"), qPrintable(out));
    }

    // Killed in the middle of a batch: every driver it had reported done is in the record, and
    // the record file is sound. Ctrl-C instead ends after the driver in hand, with the summary.
    void batchKilledOrStoppedLosesNothingItReported_data()
    {
        QTest::addColumn<bool>("kill");
        QTest::newRow("killed") << true;
        QTest::newRow("Ctrl-C") << false;
    }

    void batchKilledOrStoppedLosesNothingItReported()
    {
        QFETCH(bool, kill);
        QTemporaryDir folder;
        const QString file = folder.filePath("killed.sqlite");
        useSettings({{"record/file", file}});
        VirtualDriverProcess driver;
        const QString port = started(driver, {"--model", "4102"});
        QVERIFY(!port.isEmpty());
        QProcess process;
        // Without --count the batch goes on until it is stopped, so only the signal below ends it.
        CliProcess::start(process, home.path(),
                          {"batch", "--port", port, "--profile", profileFile("killed.txt", SampleProfiles::model4102())});
        QString out;
        // The first line ending ok means at least one driver has been reported done.
        QVERIFY(QTest::qWaitFor(
            [&] {
                out += QString::fromUtf8(process.readAllStandardOutput());
                return out.contains("\tok\t");
            },
            30000));
        // kill() sends SIGKILL, which the program cannot catch; SIGINT is what Ctrl-C sends, and
        // the program may finish before it exits.
        if (kill)
            process.kill();
        else
            ::kill(pid_t(process.processId()), SIGINT);
        QVERIFY(process.waitForFinished(kRunMs));
        out += QString::fromUtf8(process.readAllStandardOutput());
        // Only the Ctrl-C row has an exit code and a summary to check; a killed process leaves
        // neither.
        if (!kill) {
            QCOMPARE(process.exitCode(), 0);
            QVERIFY2(out.contains("drivers 1, ok 1, failed 0"), qPrintable(out));
        }

        RecordDatabase record(file);
        // SQLite's integrity_check returns the single row "ok" for a sound file.
        QCOMPARE(record.value("PRAGMA integrity_check").toString(), QString("ok"));
        // Every ok line that reached standard output has its run in the record, whether the
        // process was killed or stopped.
        QCOMPARE(record.value("SELECT COUNT(*) FROM runs WHERE action = 'program' AND result = 'ok'").toInt(),
                 out.count("\tok\t"));
    }

    void portThatIsNoSerialPortIsSaid()
    {
        // /dev/null exists but is no serial port, so the run ends with 3 and names it.
        const CliRun run = cli({"read", "--port", "/dev/null"});
        QCOMPARE(run.exitCode, 3);
        QVERIFY2(run.err.contains("/dev/null is not a serial port"), qPrintable(run.err));
    }

    void productListWithANulByteIsRefused()
    {
        QTemporaryDir folder;
        // The product list is written in a folder of its own, which the run below is given as its
        // current folder, where the program is expected to look for the list.
        QFile list(QDir(folder.path()).filePath("Product List_Norv.txt"));
        QVERIFY(list.open(QIODevice::WriteOnly));
        list.write("Code,Name,Power,Max,Min,Col6,MinDim,MaxV,MinV,Range\n");
        // The length is passed explicitly, so the array keeps the embedded NUL and the bytes after
        // it; from a bare literal, the constructor would stop at the NUL.
        list.write(QByteArray("4101,AXL\0-100W,100,1400,700,0,10,54,27,0\n", 42));
        list.close();
        // The fourth argument is the folder the program is started in.
        const CliRun run = CliProcess::run(home.path(), {"read", "--port", "/dev/null"}, kRunMs, folder.path());
        QCOMPARE(run.exitCode, 2);
        QVERIFY2(run.err.contains("line 2 holds a NUL byte"), qPrintable(run.err));
    }

    // Times as people read them: local time with its offset; CSV keeps UTC.
    void logShowsLocalTimeWithItsOffsetAndOneLinePerRun()
    {
        QTemporaryDir folder;
        // The station name holds a line break and the operator a tab, to show that the log prints
        // each run on one line anyway.
        useSettings({{"record/file", folder.filePath("time.sqlite")}, {"record/station", "Line 2\nstation 3"},
                     {"record/operator", "Ann\tLee"}});
        VirtualDriverProcess driver;
        const QString port = started(driver, {"--model", "4102"});
        QVERIFY(!port.isEmpty());
        QCOMPARE(cli({"read", "--port", port}).exitCode, 0);
        const CliRun log = cli({"log"});
        QCOMPARE(log.exitCode, 0);
        const QStringList lines = log.out.split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 2);   // the run and the summary (a read is no unit of a yield)
        // The break and the tab come out as single spaces, the time carries its offset such as
        // +02:00, and the columns end with model, action, result, attempts and the dashes of no
        // serial and no work order.
        QVERIFY2(QRegularExpression("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d [+-]\\d\\d:\\d\\d  Line 2 station 3  Ann Lee  4102  read  ok  1  -  -$")
                     .match(lines.first())
                     .hasMatch(),
                 qPrintable(lines.first()));
        const CliRun csv = cli({"log", "--csv"});
        // The CSV time is UTC with milliseconds and a trailing Z, between commas.
        QVERIFY2(QRegularExpression(",\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}Z,").match(csv.out).hasMatch(),
                 qPrintable(csv.out));
    }

    // A unit's story and an order's runs: by serial or work order, exactly or by a prefix, with
    // the operator, the serial and the work order on each line.
    void logOfAUnitOrAnOrder_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QStringList>("serials");
        // An exact serial lists that one unit only.
        QTest::newRow("serial") << QStringList{"--serial", "SN-2024-001"} << QStringList{"SN-2024-001"};
        QTest::newRow("serial prefix") << QStringList{"--serial", "SN-2024*"}
                                       << QStringList{"SN-2024-002", "SN-2024-001", "SN-2024"};
        // A % in the pattern is matched as itself: only the serial that really holds a % is
        // listed, not every serial.
        QTest::newRow("serial prefix, % itself") << QStringList{"--serial", "SN%*"} << QStringList{"SN%2024-005"};
        // The order's prefix also lists a serial in lower case, which the serial prefix "SN-2024*"
        // leaves out: serials are matched with their case.
        QTest::newRow("work order prefix") << QStringList{"--work-order", "WO-1*"}
                                           << QStringList{"sn-2024-003", "SN-2024-002", "SN-2024-001", "SN-2024"};
        // No serial matches, so nothing is listed and the summary says "runs 0;".
        QTest::newRow("none") << QStringList{"--serial", "XX*"} << QStringList{};
    }

    void logOfAUnitOrAnOrder()
    {
        QFETCH(QStringList, options);
        QFETCH(QStringList, serials);
        QTemporaryDir folder;
        const QString file = folder.filePath("units.sqlite");
        useSettings({{"record/file", file}});
        {
            // The record is written and flushed in its own scope, so it is closed before the
            // program opens the same file.
            RecordSettings settings;
            settings.file = file;
            ProductionRecord record(settings);
            for (const RunRecord &run : UnitRuns::runs())
                record.add(run);
            QVERIFY(record.flush(kRunMs));
        }
        // The options of the row follow "log".
        const CliRun log = cli(QStringList{"log"} + options);
        QCOMPARE(log.exitCode, 0);
        // A run line is three words for its time, then station, operator, model, action, result
        // and attempts, then the serial and the work order captured; the summary does not match
        // and is skipped.
        const QRegularExpression line(QStringLiteral("^\\S+ \\S+ \\S+  Bench 1  Ann  4101  program  ok  1  (\\S+)  (\\S+)$"));
        QMap<QString, QString> orders;
        // Maps each sample serial to its work order, so that every listed line can be checked for
        // its order.
        for (const RunRecord &run : UnitRuns::runs())
            orders.insert(run.unitSerial, run.workOrder);
        QStringList listed;
        for (const QString &text : log.out.split('\n', Qt::SkipEmptyParts)) {
            const QRegularExpressionMatch match = line.match(text);
            if (!match.hasMatch())
                continue;
            listed << match.captured(1);
            QCOMPARE(match.captured(2), orders.value(match.captured(1)));
        }
        // Same serials in the same order as the row gives, newest first.
        QCOMPARE(listed, serials);
        // The summary counts as many runs as there are listed lines.
        QVERIFY2(log.out.contains(QStringLiteral("runs %1;").arg(serials.size())), qPrintable(log.out));
    }

    // The whole record as one JSON object: every run newest first, and the summary the lines give.
    void logListsEveryRunAsJsonWithItsSummary()
    {
        QTemporaryDir folder;
        const QString file = folder.filePath("json.sqlite");
        useSettings({{"record/file", file}});
        {
            // As in logOfAUnitOrAnOrder, the record is closed before the program reads it.
            RecordSettings settings;
            settings.file = file;
            ProductionRecord record(settings);
            for (const RunRecord &run : SampleRuns::mixed())
                record.add(run);
            QVERIFY(record.flush(kRunMs));
        }
        const CliRun log = cli({"log", "--json"});
        QCOMPARE(log.exitCode, 0);
        QJsonParseError error;
        const QJsonObject object = QJsonDocument::fromJson(log.out.toUtf8(), &error).object();
        QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString() + "\n" + log.out));
        QStringList uids;
        for (const QJsonValue &run : object.value("runs").toArray())
            uids << run.toObject().value("uid").toString();
        // Newest first: the sample runs are stored as a to f, and the JSON lists them from f back
        // to a.
        QCOMPARE(uids, (QStringList{"f", "e", "d", "c", "b", "a"}));
        const QJsonObject first = object.value("runs").toArray().first().toObject();
        // JSON times are UTC, marked with Z.
        QVERIFY2(first.value("time").toString().endsWith('Z'), qPrintable(first.value("time").toString()));
        // The first run in the JSON is the last sample, so its attempts must be that sample's.
        QCOMPARE(first.value("attempts").toInt(), SampleRuns::mixed().last().attempts);

        const QJsonObject summary = object.value("summary").toObject();
        // allRuns counts every run, as many as the JSON lists.
        QCOMPARE(summary.value("allRuns").toInt(), uids.size());
        const QString lines = cli({"log"}).out;
        // The line summary is rebuilt from the JSON summary's fields, so the two forms must agree
        // number for number.
        QVERIFY2(lines.contains(QStringLiteral("units %1, passed %2, first-pass yield %3, final yield %4, program runs %5")
                                    .arg(summary.value("units").toInt())
                                    .arg(summary.value("passed").toInt())
                                    .arg(summary.value("firstPassYieldText").toString(),
                                         summary.value("finalYieldText").toString())
                                    .arg(summary.value("runs").toInt())),
                 qPrintable(lines));
    }

    // A record that cannot be read writes nothing on standard output, in any form.
    void logOfAnUnreadableRecordWritesNothing_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("lines") << QStringList{"log"};
        QTest::newRow("csv") << QStringList{"log", "--csv"};
        QTest::newRow("json") << QStringList{"log", "--json"};
    }

    void logOfAnUnreadableRecordWritesNothing()
    {
        QFETCH(QStringList, arguments);
        QTemporaryDir folder;
        const QString file = folder.filePath("garbage.sqlite");
        QFile garbage(file);
        QVERIFY(garbage.open(QIODevice::WriteOnly));
        // 4096 bytes of 'x' that are no SQLite file, so the record cannot be read.
        garbage.write(QByteArray(4096, 'x'));
        garbage.close();
        useSettings({{"record/file", file}});
        const CliRun log = cli(arguments);
        // An unreadable record ends with 1 in every format, the code the help gives for it.
        QCOMPARE(log.exitCode, 1);
        // Not even a header or an empty JSON object may reach standard output.
        QCOMPARE(log.out, QString());
        QVERIFY2(log.err.contains("Cannot read the production record"), qPrintable(log.err));
    }

    // A station's series with the serials on standard input: each unit programmed once its
    // serial is accepted, a unit that passed before and a scan of no serial refused, and every
    // run carrying its unit, work order, recipe and operator; a complete order takes no more.
    void stationSeriesProgramsEachScannedUnitOnce()
    {
        QTemporaryDir folder;
        const QString file = folder.filePath("station.sqlite");
        useSettings({{"record/file", file}});
        VirtualDriverProcess driver;
        const QString port = started(driver, {"--model", "4102", "--series", "1.5"});
        QVERIFY(!port.isEmpty());
        const QString recipe = profileFile("station.txt", SampleProfiles::model4102());
        // Station mode: a work order of 2 units and an operator; the serials come from standard
        // input.
        const QStringList arguments{"batch", "--port", port, "--profile", recipe, "--work-order", "WO-1",
                                    "--quantity", "2", "--operator", "Ann Smith"};
        QProcess process;
        CliProcess::start(process, home.path(), arguments);
        QVERIFY(process.waitForStarted());
        // All scans go in at once: the same serial twice, a scan that is no serial, then a second
        // unit.
        process.write("SN-0001\nSN-0001\nbad serial!\nSN-0002\n");
        // Closing standard input tells the series there are no more scans, so it ends after the
        // units it has.
        process.closeWriteChannel();
        QVERIFY(process.waitForFinished(kRunMs));
        const QString out = QString::fromUtf8(process.readAllStandardOutput());
        // Two scans refused: a script learns it from the exit code.
        QCOMPARE(process.exitCode(), 9);
        const QStringList lines = out.split('\n', Qt::SkipEmptyParts);
        // Two refusals, two ok lines and the summary.
        QCOMPARE(lines.size(), 5);
        // A scan of the unit in hand is refused at once; the next unit waits for the head.
        QVERIFY2(lines.at(0).contains("\tSN-0001\t-\trefused\t0\tunit SN-0001 is already on HEAD-1"), qPrintable(out));
        // The refusal repeats the scan in quotes and gives the reason; the dash stands for no work
        // order on a refused line.
        QVERIFY2(lines.at(1).contains("\tbad serial!\t-\trefused\t0\t\"bad serial!\" is not a serial"), qPrintable(out));
        // Each accepted unit is programmed on the first attempt, so its line ends ok and 1.
        QVERIFY2(QRegularExpression("\tSN-0001\t.*\tok\t1$").match(lines.at(2)).hasMatch(), qPrintable(out));
        QVERIFY2(QRegularExpression("\tSN-0002\t.*\tok\t1$").match(lines.at(3)).hasMatch(), qPrintable(out));
        // The summary counts the refused scans apart from the drivers.
        QCOMPARE(lines.at(4), QString("drivers 2, ok 2, failed 0, refused 2"));

        QFile profile(recipe);
        QVERIFY(profile.open(QIODevice::ReadOnly));
        // The recipe hash is the SHA-256 of the profile file's bytes, in lower-case hex.
        const QString hash = QString::fromLatin1(QCryptographicHash::hash(profile.readAll(), QCryptographicHash::Sha256).toHex());
        RecordDatabase record(file);
        // One string per program run in the order they were stored: serial, work order, recipe
        // hash, operator and the rework flag 0.
        QCOMPARE(record.column("SELECT unit_serial || ' ' || work_order || ' ' || recipe_hash || ' ' || operator "
                               "|| ' ' || rework FROM runs WHERE action = 'program' ORDER BY id"),
                 (QStringList{QString("SN-0001 WO-1 %1 Ann Smith 0").arg(hash),
                              QString("SN-0002 WO-1 %1 Ann Smith 0").arg(hash)}));

        // The order has its two units: a third is not taken, and nothing is programmed.
        const QString before = driver.receivedFrames().join(' ');
        QProcess again;
        CliProcess::start(again, home.path(), arguments);
        QVERIFY(again.waitForStarted());
        again.write("SN-0003\n");
        again.closeWriteChannel();
        QVERIFY(again.waitForFinished(kRunMs));
        // Exit code 10 tells a script that the order was already complete.
        QCOMPARE(again.exitCode(), 10);
        QVERIFY2(QString::fromUtf8(again.readAllStandardError()).contains("work order WO-1 is complete: 2 of 2 units made"),
                 "no word of the complete order");
        const QStringList againLines = QString::fromUtf8(again.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        // One refusal line and the summary.
        QCOMPARE(againLines.size(), 2);
        QVERIFY2(againLines.at(0).contains("\tSN-0003\t-\trefused\t0\twork order WO-1 is complete"), qPrintable(againLines.at(0)));
        // The refusal of a complete order is not counted in refused, unlike the scans refused
        // earlier.
        QCOMPARE(againLines.at(1), QString("drivers 0, ok 0, failed 0, refused 0"));
        // Still only the two program runs of the first series.
        QCOMPARE(record.value("SELECT COUNT(*) FROM runs WHERE action = 'program'").toInt(), 2);
    }

    // With a list of operators, only they may work the station: a badge signs in as its name,
    // anyone else is refused before any driver is touched.
    void stationTakesOnlyTheOperatorsOfItsList_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("recorded");
        // An order of one unit: it ends complete.
        QTest::newRow("name") << "dora" << 10 << "Dora";
        // A badge given as operator signs in as the name written after "=" in the list entry.
        QTest::newRow("badge") << "B-0042" << 10 << "Ed Fox";
        // A name that is not in the list is refused with the usage code 2, and nothing is
        // recorded.
        QTest::newRow("stranger") << "Mallory" << 2 << "";
    }

    void stationTakesOnlyTheOperatorsOfItsList()
    {
        QFETCH(QString, given);
        QFETCH(int, exitCode);
        QFETCH(QString, recorded);
        QTemporaryDir folder;
        const QString file = folder.filePath("operators.sqlite");
        // The operators' list is stored as a string list; a name is matched whatever its case and
        // recorded as the list writes it, as the "name" row shows.
        useSettings({{"record/file", file}, {"station/operators", QStringList{"Dora", "B-0042=Ed Fox"}}});
        VirtualDriverProcess driver;
        const QString port = started(driver, {"--model", "4102"});
        QVERIFY(!port.isEmpty());
        QProcess process;
        CliProcess::start(process, home.path(),
                          {"batch", "--port", port, "--profile", profileFile("operators.txt", SampleProfiles::model4102()),
                           "--work-order", "WO-3", "--quantity", "1", "--operator", given});
        QVERIFY(process.waitForStarted());
        process.write("SN-0100\n");
        process.closeWriteChannel();
        QVERIFY(process.waitForFinished(kRunMs));
        QCOMPARE(process.exitCode(), exitCode);
        // For the refused operator: the reason is on standard error, and no frame starting with
        // 0302 ever reached the driver.
        if (recorded.isEmpty()) {
            QVERIFY(QString::fromUtf8(process.readAllStandardError())
                        .contains("Mallory is not an operator of this station"));
            QVERIFY(driver.receivedFrames().filter(QRegularExpression("^0302")).isEmpty());
            return;
        }
        // For an accepted operator, the program run is recorded under the list's form of the name.
        QCOMPARE(RecordDatabase(file).column("SELECT operator FROM runs WHERE action = 'program'"), QStringList{recorded});
    }

    // A scanner on a serial port: the serial read from it is the unit's, and rework programs a
    // unit that passed before again, recorded as rework.
    void stationReadsAScannerPortAndRecordsRework()
    {
        QTemporaryDir folder;
        const QString file = folder.filePath("scanner.sqlite");
        useSettings({{"record/file", file}});
        VirtualDriverProcess driver;
        const QString port = started(driver, {"--model", "4102"});
        QVERIFY(!port.isEmpty());
        // posix_openpt gives the master side of a pseudo-terminal; the test writes the scans to
        // it, and the program reads them from the slave side. O_NOCTTY keeps it from becoming the
        // test's controlling terminal.
        const int scanner = ::posix_openpt(O_RDWR | O_NOCTTY);
        // grantpt and unlockpt must both succeed before the slave side can be opened.
        QVERIFY(scanner >= 0 && ::grantpt(scanner) == 0 && ::unlockpt(scanner) == 0);
        // ptsname gives the slave side's path, which is passed as --scanner.
        const QString scannerPath = QString::fromLocal8Bit(::ptsname(scanner));
        const QString recipe = profileFile("scanner.txt", SampleProfiles::model4102());
        // The same unit twice: first a plain run, then a rework run of the unit that has just
        // passed.
        for (const bool rework : {false, true}) {
            QStringList arguments{"batch", "--port", port, "--profile", recipe, "--work-order", "WO-2",
                                  "--quantity", "5", "--operator", "Bo", "--scanner", scannerPath, "--count", "1"};
            if (rework)
                arguments << "--rework";
            QProcess process;
            CliProcess::start(process, home.path(), arguments);
            QVERIFY(process.waitForStarted());
            // The scanner's port is open before the series waits for its first driver.
            QString said;
            QVERIFY(QTest::qWaitFor([&] {
                said += QString::fromUtf8(process.readAllStandardError());
                return said.contains("waiting for the next driver");
            }, kRunMs));
            // The scan ends with CR LF, as a scanner sends it.
            const QByteArray scan = "SN-77\r\n";
            // Writing to the master side is what the program reads on the scanner's port.
            QCOMPARE(::write(scanner, scan.constData(), size_t(scan.size())), ssize_t(scan.size()));
            if (rework)
                QVERIFY(driver.send("swap 300"));
            QVERIFY(process.waitForFinished(kRunMs));
            QCOMPARE(process.exitCode(), 0);
            // Each run has a line for the scanned unit.
            QVERIFY2(QString::fromUtf8(process.readAllStandardOutput()).contains("\tSN-77\t"), "no line of the unit");
        }
        ::close(scanner);
        RecordDatabase record(file);
        // Two program runs of the same serial by the same operator, both ok, with the rework flag
        // 0 on the first and 1 on the second.
        QCOMPARE(record.column("SELECT unit_serial || ' ' || operator || ' ' || result || ' ' || rework FROM runs "
                               "WHERE action = 'program' ORDER BY id"),
                 (QStringList{"SN-77 Bo ok 0", "SN-77 Bo ok 1"}));
    }

    // A unit that passes gets its label on the line's CUPS queue, printed once its run is in the
    // record: the code on it reads back to its serial and model, and a station event says it was
    // printed. A queue that is not there is said before any driver is touched.
    void stationPrintsALabelForEachUnitThatPasses()
    {
        // The test needs a CUPS queue that prints to PDF; without one, it is skipped.
        if (PrintedLabels::queue().isEmpty())
            QSKIP("needs the CUPS server with a PDF queue that scripts/test.sh starts (LEDCONFIG_TEST_LABEL_QUEUE unset)");
        QTemporaryDir folder;
        const QString file = folder.filePath("labels.sqlite");
        useSettings({{"record/file", file}});
        VirtualDriverProcess driver;
        const QString port = started(driver, {"--model", "4102", "--series", "1.5"});
        QVERIFY(!port.isEmpty());
        const QString recipe = profileFile("labels.txt", SampleProfiles::model4102());
        // The PDFs already in the output folder are listed, so that the label of this run can be
        // told apart from them.
        const QStringList earlier = PrintedLabels::pdfsIn(PrintedLabels::outputFolder());
        // One run with the known queue, then one with a queue that does not exist, each
        // programming at most one unit.
        for (const QString &queue : {PrintedLabels::queue(), QStringLiteral("NoSuchQueue")}) {
            const bool known = queue == PrintedLabels::queue();
            QProcess process;
            CliProcess::start(process, home.path(),
                              {"batch", "--port", port, "--profile", recipe, "--work-order", "WO-9", "--quantity", "5",
                               "--operator", "Cy", "--label-queue", queue, "--count", "1"});
            QVERIFY(process.waitForStarted());
            // Each run gets its own serial, so any label found can only be the first run's.
            process.write(known ? "LB-0001\n" : "LB-0002\n");
            process.closeWriteChannel();
            QVERIFY(process.waitForFinished(kRunMs));
            const QString said = QString::fromUtf8(process.readAllStandardError());
            // An unknown queue is refused with the usage code 2.
            QCOMPARE(process.exitCode(), known ? 0 : 2);
            // The "no print queue" message appears for the unknown queue and never for the known
            // one.
            QVERIFY2(known != said.contains("There is no print queue \"NoSuchQueue\""), qPrintable(said));
        }
        QString pdf;
        // Printing through CUPS can take a while, so the wait for a new and complete PDF lasts up
        // to 180 s.
        QVERIFY(PrintedLabels::waitUntil(
            [&] { return !(pdf = PrintedLabels::newWholePdf(PrintedLabels::outputFolder(), earlier)).isEmpty(); },
            180000));
        // The code read from the page, rendered at 300 dpi, gives the serial after "S:" and the
        // model after "P:".
        QCOMPARE(PrintedLabels::codeOnPage(pdf, folder.filePath("page"), 300), QString("S:LB-0001;P:4102"));
        QFile::remove(pdf);
        RecordDatabase record(file);
        // Only the known queue's unit was programmed, and its label is marked queued in the
        // record.
        QCOMPARE(record.column("SELECT unit_serial || ' ' || label FROM runs WHERE action = 'program' ORDER BY id"),
                 QStringList{"LB-0001 queued"});
        // The station event of the printed label names the serial.
        QCOMPARE(record.column("SELECT event || ' ' || detail FROM station_events WHERE event LIKE 'label%'"),
                 QStringList{"label printed LB-0001"});
    }

    // A station of two heads, a tool each: a head's label sends the next unit there, both units
    // are programmed, and standard output holds only JSON, one event a line, the order's end and
    // the summary last; each run records its own tool.
    void stationWithTwoHeadsWritesOneJsonEventALine()
    {
        QTemporaryDir folder;
        const QString file = folder.filePath("heads.sqlite");
        useSettings({{"record/file", file}});
        VirtualDriverProcess first;
        VirtualDriverProcess second;
        // Two drivers of the same model, each on its own port; the batch is given both ports.
        const QString port1 = started(first, {"--model", "4102"});
        const QString port2 = started(second, {"--model", "4102"});
        QVERIFY(!port1.isEmpty() && !port2.isEmpty());
        QProcess process;
        CliProcess::start(process, home.path(),
                          {"batch", "--port", port1, "--port", port2, "--profile",
                           profileFile("heads.txt", SampleProfiles::model4102()), "--work-order", "WO-H", "--quantity",
                           "2", "--operator", "Bo", "--json"});
        QVERIFY(process.waitForStarted());
        // "HEAD-2" as a scan sends the next unit, SN-H1, to the second head; SN-H2 goes to the
        // first head, and SN-H3 comes after the order already has its two units.
        process.write("HEAD-2\nSN-H1\nSN-H2\nSN-H3\n");
        process.closeWriteChannel();
        QVERIFY(process.waitForFinished(kRunMs));
        const QString out = QString::fromUtf8(process.readAllStandardOutput());
        // The order ends complete, hence code 10.
        QCOMPARE(process.exitCode(), 10);
        QStringList events;
        QStringList units;
        // Every line of standard output must parse as JSON; a line of plain text fails the test.
        for (const QString &line : out.split('\n', Qt::SkipEmptyParts)) {
            QJsonParseError error;
            const QJsonObject object = QJsonDocument::fromJson(line.toUtf8(), &error).object();
            QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(line));
            events << object.value("event").toString();
            // Each passed unit must carry the columns checked just below.
            if (object.value("event") == QLatin1String("unit-passed")) {
                units << object.value("head").toString() + " " + object.value("unit_serial").toString();
                // A time, the station, a uid and the tool's serial must each be non-empty.
                for (const char *column : {"time", "station", "uid", "tool_serial"})
                    QVERIFY2(!object.value(QLatin1String(column)).toString().isEmpty(), column);
            }
        }
        // Sorted because the two heads may finish in either order.
        units.sort();
        QCOMPARE(units, (QStringList{"HEAD-1 SN-H2", "HEAD-2 SN-H1"}));
        QCOMPARE(events.count("unit-passed"), 2);
        QCOMPARE(events.count("order-complete"), 1);
        QCOMPARE(events.count("scan-refused"), 1);   // SN-H3: the order had its two
        QCOMPARE(events.last(), QString("summary"));
        QCOMPARE(first.dump().value("outputCurrent"), QString("950"));
        QCOMPARE(second.dump().value("outputCurrent"), QString("950"));
        RecordDatabase record(file);
        // Two different tool serials among the ok program runs show that each run recorded its own
        // tool.
        QCOMPARE(record.value("SELECT COUNT(DISTINCT tool_serial) FROM runs WHERE action = 'program' AND result = 'ok'")
                     .toInt(),
                 2);
    }

    // How a station's batch ends, for a script: refused or failed units, a complete order, a
    // rework of a unit never programmed, a label queue that is not there (before any driver).
    void stationBatchExitCodes_data()
    {
        // extra is added to the station's arguments; said is a text expected on standard error,
        // and an empty one is found in any output.
        QTest::addColumn<QStringList>("extra");
        QTest::addColumn<QByteArray>("scans");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("said");
        // When every scan is refused, nothing is programmed, and the code is 9.
        QTest::newRow("every scan refused") << QStringList{} << QByteArray("no!\nbad serial\n") << 9 << "";
        QTest::newRow("order complete") << QStringList{} << QByteArray("SN-E1\n") << 10
                                        << "Work order WO-E is complete: 1 of 1 units made.";
        QTest::newRow("rework of a unit never programmed")
            << QStringList{"--rework"} << QByteArray("SN-NEVER\n") << 9 << "unit SN-NEVER was never programmed";
        // An unknown label queue is refused with 2 before any driver is touched; the test checks
        // this below.
        QTest::newRow("no such label queue") << QStringList{"--label-queue", "NoSuchQueue"} << QByteArray("SN-E2\n")
                                             << 2 << "There is no print queue \"NoSuchQueue\"";
    }

    void stationBatchExitCodes()
    {
        QFETCH(QStringList, extra);
        QFETCH(QByteArray, scans);
        QFETCH(int, exitCode);
        QFETCH(QString, said);
        QTemporaryDir folder;
        useSettings({{"record/file", folder.filePath("exits.sqlite")}});
        VirtualDriverProcess driver;
        const QString port = started(driver, {"--model", "4102"});
        QVERIFY(!port.isEmpty());
        QProcess process;
        CliProcess::start(process, home.path(),
                          QStringList{"batch", "--port", port, "--profile", profileFile("exits.txt", SampleProfiles::model4102()),
                                      "--work-order", "WO-E", "--quantity", "1", "--operator", "Bo", "--quiet"}
                              + extra);
        QVERIFY(process.waitForStarted());
        // --quiet is given in every row, so standard error holds only what the program says about
        // how it ended.
        process.write(scans);
        process.closeWriteChannel();
        QVERIFY(process.waitForFinished(kRunMs));
        const QString err = QString::fromUtf8(process.readAllStandardError());
        QCOMPARE(process.exitCode(), exitCode);
        // For the row with an empty said, this check always passes.
        QVERIFY2(err.contains(said), qPrintable(err));
        // With a usage error, no frame starting with 03 may ever have reached the driver.
        if (exitCode == 2)
            QVERIFY(driver.receivedFrames().filter(QRegularExpression("^03")).isEmpty());
    }

    // The scanner's port going away ends the series with its own exit code and a word of it.
    void stationScannerGoneEndsWithEleven()
    {
        QTemporaryDir folder;
        useSettings({{"record/file", folder.filePath("scanner-gone.sqlite")}});
        VirtualDriverProcess driver;
        const QString port = started(driver, {"--model", "4102"});
        QVERIFY(!port.isEmpty());
        // Not handed on to the program: its end closed here is the scanner gone.
        const int scanner = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        QVERIFY(scanner >= 0 && ::grantpt(scanner) == 0 && ::unlockpt(scanner) == 0);
        // The slave side's path is given to the program as its scanner.
        const QString scannerPath = QString::fromLocal8Bit(::ptsname(scanner));
        QProcess process;
        // No scan is ever written: the series waits for a driver and a scan until the scanner goes
        // away.
        CliProcess::start(process, home.path(),
                          {"batch", "--port", port, "--profile", profileFile("gone.txt", SampleProfiles::model4102()),
                           "--work-order", "WO-G", "--quantity", "5", "--operator", "Bo", "--scanner", scannerPath});
        QVERIFY(process.waitForStarted());
        QString said;
        // The master side is closed only once the series is waiting, so the loss comes in the
        // middle of the series and not at its start.
        QVERIFY(QTest::qWaitFor([&] {
            said += QString::fromUtf8(process.readAllStandardError());
            return said.contains("waiting for the next driver");
        }, kRunMs));
        ::close(scanner);
        QVERIFY(process.waitForFinished(kRunMs));
        said += QString::fromUtf8(process.readAllStandardError());
        // The scanner's loss has its own code, 11.
        QCOMPARE(process.exitCode(), 11);
        QVERIFY2(said.contains(QStringLiteral("The scanner on %1 is gone").arg(scannerPath)), qPrintable(said));
        // The summary is printed even when the series ends this way.
        QVERIFY2(QString::fromUtf8(process.readAllStandardOutput()).contains("drivers 0, ok 0, failed 0, refused 0"),
                 "no summary");
    }

    // The tool pulled out in the middle of a unit's run: the unit has its line, counted as not
    // passed with why, and the batch ends with the tool gone.
    void stationToolPulledOutMidRunShowsTheUnit()
    {
        QTemporaryDir folder;
        const QString file = folder.filePath("pulled.sqlite");
        useSettings({{"record/file", file}});
        VirtualDriverProcess driver;
        const QString port = started(driver, {"--model", "4102", "--pace", "on"});
        QVERIFY(!port.isEmpty());
        QProcess process;
        CliProcess::start(process, home.path(),
                          {"batch", "--port", port, "--profile", profileFile("pulled.txt", SampleProfiles::model4102()),
                           "--work-order", "WO-P", "--quantity", "3", "--operator", "Bo"});
        QVERIFY(process.waitForStarted());
        // Standard input stays open, so the series does not end for lack of scans before the tool
        // is pulled.
        process.write("SN-P1\n");
        // A frame starting with 03 shows that the unit's run has begun.
        QVERIFY(QTest::qWaitFor([&] { return !driver.receivedFrames().filter(QRegularExpression("^03")).isEmpty(); },
                                kRunMs));
        // Stopping the driver process takes the port away in the middle of the run.
        driver.stop();
        QVERIFY(process.waitForFinished(kRunMs));
        const QString out = QString::fromUtf8(process.readAllStandardOutput());
        QCOMPARE(process.exitCode(), 3);
        // The unit's line gives its serial, the port-error result and the reason.
        QVERIFY2(out.contains("\tSN-P1\t") && out.contains("\tport-error\t") && out.contains("the programming tool is gone"),
                 qPrintable(out));
        QVERIFY2(out.contains("drivers 1, ok 0, failed 1, refused 0"), qPrintable(out));
        RecordDatabase record(file);
        // The record keeps the unit with its port-error result.
        QCOMPARE(record.column("SELECT unit_serial || ' ' || result FROM runs WHERE action = 'program'"),
                 QStringList{"SN-P1 port-error"});
    }

    // A scan that holds a control character is no serial, whatever the pattern takes: it is
    // refused with the reason, and not cut at a NUL into a serial of its first part.
    void scanWithAControlCharacterIsRefused_data()
    {
        QTest::addColumn<QByteArray>("scan");
        QTest::addColumn<QString>("said");
        // The length of 14 keeps the NUL and the "XYZ" after it. The reason escapes the NUL as
        // \x00 and counts from 1: "SN-OK-0009" has 10 characters, so the NUL is character 11.
        QTest::newRow("NUL") << QByteArray("SN-OK-0009\0XYZ", 14)
                             << "\"SN-OK-0009\\x00XYZ\" holds a control character (\\x00 at character 11)";
        // The escape character follows the 5 characters of "SN-OK", so it is character 6.
        QTest::newRow("escape") << QByteArray("SN-OK\x1b[0m-0009")
                                << "\"SN-OK\\x1b[0m-0009\" holds a control character (\\x1b at character 6)";
    }

    void scanWithAControlCharacterIsRefused()
    {
        QFETCH(QByteArray, scan);
        QFETCH(QString, said);
        QTemporaryDir folder;
        const QString file = folder.filePath("scans.sqlite");
        useSettings({{"record/file", file}});
        VirtualDriverProcess driver;
        const QString port = started(driver, {"--model", "4102"});
        QVERIFY(!port.isEmpty());
        QProcess process;
        // The pattern "[^;]+" accepts any text without a semicolon, control characters included,
        // so the refusal can come only from the control-character check.
        CliProcess::start(process, home.path(),
                          {"batch", "--port", port, "--profile", profileFile("scans.txt", SampleProfiles::model4102()),
                           "--work-order", "WO-4", "--quantity", "1", "--operator", "Bo", "--serial-pattern", "[^;]+"});
        QVERIFY(process.waitForStarted());
        // The bad scan comes first and a good one after it; the order of one unit is filled by the
        // good scan.
        process.write(scan + "\nSN-OK-0010\n");
        process.closeWriteChannel();
        QVERIFY(process.waitForFinished(kRunMs));
        const QString out = QString::fromUtf8(process.readAllStandardOutput());
        // One scan refused, so the series ends with 9 even though its unit passed.
        QCOMPARE(process.exitCode(), 9);
        const QStringList lines = out.split('\n', Qt::SkipEmptyParts);
        // The refusal, the good unit's line and the summary.
        QCOMPARE(lines.size(), 3);
        QVERIFY2(lines.at(0).contains("\t-\trefused\t0\t" + said), qPrintable(out));
        QVERIFY2(QRegularExpression("\tSN-OK-0010\t.*\tok\t1$").match(lines.at(1)).hasMatch(), qPrintable(out));
        // The refused scan leaves no run, and in particular no run under the part of the scan
        // before the NUL.
        QCOMPARE(RecordDatabase(file).column("SELECT unit_serial FROM runs WHERE action = 'program'"),
                 QStringList{"SN-OK-0010"});
    }

    // With the broker away, publish goes on trying (the publisher's back-off) until its time is
    // up, and then says why.
    void publishKeepsTryingUntilItsTimeIsUp()
    {
        // As in runsThatWaitForTheServerAreSaid: a port that was free a moment ago, where nothing
        // is listening.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const quint16 brokerPort = closed.serverPort();
        closed.close();
        QTemporaryDir folder;
        {
            // A program run waits for the broker.
            RecordSettings settings;
            settings.file = folder.filePath("publish.sqlite");
            // With the outbox on, the stored run is also kept for the MES broker and waits to be
            // sent.
            settings.mesOutbox = true;
            ProductionRecord record(settings);
            // A single ok run for model 4101, made by the sample helper.
            record.add(SampleRuns::make("waits", SampleRuns::at(3, 9), 4101, "ok"));
            QVERIFY(record.flush(kRunMs));
        }
        // The broker's address uses the dead port; retryMaxSeconds of 1 keeps the back-off steps
        // short, so several attempts fit in the 3 s.
        useSettings({{"record/file", folder.filePath("publish.sqlite")},
                     {"cfx/broker", QString("amqp://127.0.0.1:%1").arg(brokerPort)},
                     {"cfx/retryMaxSeconds", 1}});
        QElapsedTimer clock;
        clock.start();
        // Publishing that cannot finish ends with 8, the code for a record that cannot store runs.
        const CliRun run = cli({"publish", "--timeout", "3"});
        QCOMPARE(run.exitCode, 8);
        // The run must really have kept trying for the whole 3 s and not given up at the first
        // refusal.
        QVERIFY2(clock.elapsed() >= 3000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY2(run.err.contains(QString("Not everything was sent within 3 s: The MES broker amqp://127.0.0.1:%1 "
                                          "cannot be reached")
                                      .arg(brokerPort)),
                 qPrintable(run.err));
    }

    void badUsageIsSaidInOneLine_data()
    {
        // The placeholders SHORT, FULL and FIFO in the arguments are replaced with real paths by
        // the test function.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("said");
        QTest::newRow("unknown command") << QStringList{"flash"} << "Unknown command flash";
        QTest::newRow("unknown option") << QStringList{"read", "--speed", "9600"} << "speed";
        // A file of 40 commas, which the program refuses as no profile.
        QTest::newRow("profile of 40 fields") << QStringList{"program", "--profile", "SHORT"} << "is not a profile";
        QTest::newRow("missing profile") << QStringList{"program", "--profile", "/nonexistent/p.txt"} << "Cannot read the profile";
        QTest::newRow("bad date") << QStringList{"log", "--since", "yesterday"}
                                  << "--since needs a date such as 2026-12-01 or a time such as 2026-12-01T06:00; "
                                     "\"yesterday\" is not one";
        QTest::newRow("bad result") << QStringList{"log", "--result", "great"} << "--result needs one of";
        QTest::newRow("bad action") << QStringList{"log", "--action", "flash"} << "--action needs one of";
        QTest::newRow("empty model") << QStringList{"log", "--model", ""} << "--model needs a model code; it was given empty";
        // Qt's own --help-all is not offered and is refused like any unknown option.
        QTest::newRow("help of Qt's options") << QStringList{"batch", "--help-all", "--profile", "FULL"}
                                              << "Unknown option help-all.";
        QTest::newRow("two formats") << QStringList{"log", "--csv", "--json"}
                                     << "--csv and --json cannot be given together: choose one";
        // 0 drivers is refused, with the given value quoted in the message.
        QTest::newRow("no drivers to count") << QStringList{"batch", "--count", "0", "--profile", "FULL"}
                                             << "--count needs a whole number of drivers, 1 or more; \"0\" is not one";
        QTest::newRow("empty count") << QStringList{"batch", "--count", "", "--profile", "FULL"}
                                     << "--count needs a whole number of drivers, 1 or more; it was given empty";
        QTest::newRow("empty timeout") << QStringList{"publish", "--timeout", ""}
                                       << "--timeout needs a number of seconds, 1 or more; it was given empty";
        // A station command without --quantity, which the rows below complete each in their own
        // way.
        const QStringList station{"batch", "--profile", "FULL", "--work-order", "WO-1", "--operator", "Bo"};
        QTest::newRow("empty quantity") << (station + QStringList{"--quantity", ""})
                                        << "--quantity needs the number of units the work order makes, 1 or more; "
                                           "it was given empty";
        QTest::newRow("quantity of no number") << (station + QStringList{"--quantity", "two"})
                                               << "--quantity needs the number of units the work order makes, 1 or "
                                                  "more; \"two\" is not one";
        QTest::newRow("empty scanner speed") << (station + QStringList{"--quantity", "1", "--scanner-baud", ""})
                                             << "--scanner-baud needs the scanner port's speed in baud, such as 9600; "
                                                "it was given empty";
        QTest::newRow("empty work order") << QStringList{"batch", "--profile", "FULL", "--work-order", "", "--quantity",
                                                         "1", "--operator", "Bo"}
                                          << "The work order number is empty: it takes 1 to 40 letters, digits and . _ / -";
        // mid(0, 5) keeps the command, --profile, the profile and the work order, dropping the
        // operator so that the row can give an empty one.
        QTest::newRow("empty operator") << (station.mid(0, 5) + QStringList{"--quantity", "1", "--operator", ""})
                                        << "--operator needs a name or a badge; it was given empty";
        // The pattern as it was given, without the anchors of the whole-scan match.
        QTest::newRow("serial pattern of no expression")
            << (station + QStringList{"--quantity", "1", "--serial-pattern", "SN-("})
            << "the serial pattern \"SN-(\" is no regular expression (";
        // A FIFO as the layout would hold the batch before its first driver, deaf to Ctrl-C.
        QTest::newRow("label template that is a FIFO")
            << (station + QStringList{"--quantity", "1", "--label-queue", "LedLabels", "--label-template", "FIFO"})
            << "is not usable: it is not a regular file";
        // A label template needs a queue to print on.
        QTest::newRow("label template without a queue")
            << (station + QStringList{"--quantity", "1", "--label-template", "FULL"})
            << "--label-template needs --label-queue QUEUE";
        // A station option given without a work order is refused and named as an option of station
        // mode.
        QTest::newRow("station option without a work order")
            << QStringList{"batch", "--profile", "FULL", "--label-queue", "LedLabels"}
            << "--label-queue needs --work-order NUMBER: it is an option of station mode";
    }

    void badUsageIsSaidInOneLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, said);
        const QString shortProfile = home.filePath("short.txt");
        QFile file(shortProfile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // 40 commas and nothing else.
        file.write(QByteArray(40, ','));
        file.close();
        // replaceInStrings replaces the placeholder inside every argument that holds it.
        arguments.replaceInStrings("SHORT", shortProfile);
        arguments.replaceInStrings("FULL", profileFile("full.txt", SampleProfiles::model4102()));
        // The FIFO lives in home, which lasts for all the rows.
        const QString fifo = home.filePath("layout.fifo");
        // Made only once: home keeps it between rows, and mkfifo fails on a path that already
        // exists.
        if (!QFileInfo::exists(fifo))
            QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
        arguments.replaceInStrings("FIFO", fifo);

        const CliRun run = cli(arguments);
        QCOMPARE(run.exitCode, 2);
        QVERIFY2(run.err.contains(said), qPrintable(run.err));
        // Bad usage writes nothing to standard output.
        QVERIFY(run.out.isEmpty());
    }

    void helpAndVersion()
    {
        const CliRun version = cli({"--version"});
        QCOMPARE(version.exitCode, 0);
        QVERIFY(version.out.startsWith("ledconfig-cli "));
        // command is a QString made from each literal, so it can be passed to arg and into the
        // argument list.
        for (const QString command : {"ports", "read", "program", "batch", "reset-hours", "log", "serve", "publish"}) {
            const CliRun help = cli({command, "--help"});
            QCOMPARE(help.exitCode, 0);
            // The usage line names the program as a user types it, not the path it was started by.
            QCOMPARE(help.out.section('\n', 0, 0), QStringLiteral("Usage: ledconfig-cli %1 [options]").arg(command));
            // The help must not contain the path the test started the program by.
            QVERIFY(!help.out.contains(CliProcess::program()));
            QVERIFY(help.out.contains("Exit codes"));
            QVERIFY(help.out.contains("1 the production record cannot be read"));
            QVERIFY(help.out.contains("8 the production record cannot store runs"));
            QVERIFY(help.out.contains("--quiet"));
        }
        // A command without an NFC option says nothing of one when no tool is found.
        const CliRun reset = cli({"reset-hours", "--port", "/nonexistent/tty", "--yes"});
        QCOMPARE(reset.exitCode, 3);
        QVERIFY2(!reset.err.contains("not defined"), qPrintable(reset.err));
    }

    // The certificate and its CSV, by default in the current folder under a name made of the
    // order; the paths on standard output; another report of the same record, the same bytes.
    void reportWritesTheCertificateAndItsCsv()
    {
        QTemporaryDir folder;
        // The order's number holds a space and a slash, and both become underscores in the default
        // file name.
        const QString file = recordOfOrder(folder, QStringLiteral("W 1/2"));
        QVERIFY(!file.isEmpty());
        useSettings({{"record/file", file}});
        // The run is started in folder, so the default output lands there.
        const CliRun run = CliProcess::run(home.path(), {"report", "--work-order", "W 1/2"}, kRunMs, folder.path());
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        // "W 1/2" gives "certificate-W_1_2" as the name.
        const QString pdf = folder.filePath(QStringLiteral("certificate-W_1_2.pdf"));
        const QString csv = folder.filePath(QStringLiteral("certificate-W_1_2.csv"));
        QVERIFY2(run.out.contains(QStringLiteral("certificate-W_1_2.pdf (3 pages)"))
                     && run.out.contains(QStringLiteral("certificate-W_1_2.csv")),
                 qPrintable(run.out));
        QVERIFY(bytesOf(pdf).startsWith("%PDF-1.4"));
        // The CSV starts with the header the record's CSV export writes.
        QVERIFY(bytesOf(csv).startsWith(CsvExport::headerBytes()));

        // With --output, the CSV is written next to the PDF under the same base name, here
        // again.csv.
        const QString other = folder.filePath(QStringLiteral("again.pdf"));
        const CliRun again = cli({"report", "--work-order", "W 1/2", "--output", other});
        QVERIFY2(again.exitCode == 0, qPrintable(again.err));
        // A second report of the same record gives identical bytes for both files.
        QVERIFY(bytesOf(other) == bytesOf(pdf));
        QVERIFY(bytesOf(folder.filePath(QStringLiteral("again.csv"))) == bytesOf(csv));
    }

    void reportRefuses_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("said");
        // An order with no runs in the record is refused and named.
        QTest::newRow("an order the record does not know")
            << QStringList{"report", "--work-order", "WO-none"} << "holds no run of work order WO-none";
        QTest::newRow("no order") << QStringList{"report"} << "--work-order is needed";
        QTest::newRow("a file that cannot be written")
            << QStringList{"report", "--work-order", "W 1/2", "--output", "/nonexistent-folder/c.pdf"}
            << "/nonexistent-folder/c.pdf cannot be written";
    }

    void reportRefuses()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, said);
        QTemporaryDir folder;
        const QString file = recordOfOrder(folder, QStringLiteral("W 1/2"));
        QVERIFY(!file.isEmpty());
        useSettings({{"record/file", file}});
        // Started in folder, so any file the run wrongly wrote would appear there.
        const CliRun run = CliProcess::run(home.path(), arguments, kRunMs, folder.path());
        QCOMPARE(run.exitCode, 2);
        QVERIFY2(run.err.contains(said), qPrintable(run.err));
        QVERIFY2(run.out.isEmpty(), qPrintable(run.out));
        // No PDF and no CSV are left behind by a refused report.
        QVERIFY(QDir(folder.path()).entryList({"*.pdf", "*.csv"}, QDir::Files).isEmpty());
    }

    // Every command the program lists has its entry in the manual page, and every option a
    // command's --help lists is in that entry (the options of every command in OPTIONS): the
    // page cannot fall behind the program.
    void manualPageHasEveryCommandAndOption()
    {
        // LEDCONFIG_SOURCE_DIR is a macro that must be defined when the test is built; the page's
        // template is read from the source tree.
        QFile file(QStringLiteral(LEDCONFIG_SOURCE_DIR "/packaging/ledconfig-cli.1.in"));
        QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
        const QStringList page = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        // OPTIONS holds the options common to every command, and COMMANDS holds one entry for each
        // command.
        const QStringList commonOptions = manualSection(page, QStringLiteral("OPTIONS"));
        const QStringList commandEntries = manualSection(page, QStringLiteral("COMMANDS"));
        QVERIFY(!commonOptions.isEmpty() && !commandEntries.isEmpty());

        const CliRun usage = cli({"--help"});
        QCOMPARE(usage.exitCode, 0);
        QStringList commands;
        // A command line in the top-level help is two spaces, a lower-case name that may hold
        // hyphens, and two more spaces.
        const QRegularExpression commandLine(QStringLiteral("^  ([a-z][a-z-]*)  "));
        for (const QString &line : usage.out.split(QLatin1Char('\n'))) {
            const QRegularExpressionMatch match = commandLine.match(line);
            if (match.hasMatch())
                commands << match.captured(1);
        }
        // At least eight commands must be found, so a change in the help's layout cannot make the
        // test pass on an empty list.
        QVERIFY2(commands.size() >= 8, qPrintable(usage.out));
        // --version, --trace and --quiet must appear both in the top-level help and in OPTIONS.
        for (const QString common : {"version", "trace", "quiet"})
            QVERIFY2(usage.out.contains("--" + common) && hasOptionEntry(commonOptions, common), qPrintable(common));

        // An option line is two spaces, an optional short form such as "-h, ", and then the long
        // name, which is captured.
        const QRegularExpression optionLine(QStringLiteral("^  (?:-[a-zA-Z], )?--([a-z][a-z0-9-]*)"));
        // These options are listed by every command, so they are looked up in OPTIONS instead of
        // in each command's entry.
        const QStringList everyCommands{"help", "trace", "quiet"};
        for (const QString &command : qAsConst(commands)) {
            // Each command the help lists must have an entry in COMMANDS.
            const QStringList entry = commandEntry(commandEntries, command);
            QVERIFY2(!entry.isEmpty(), qPrintable("no entry for " + command));
            const CliRun help = cli({command, "--help"});
            QCOMPARE(help.exitCode, 0);
            int options = 0;
            for (const QString &line : help.out.split(QLatin1Char('\n'))) {
                const QRegularExpressionMatch match = optionLine.match(line);
                if (!match.hasMatch())
                    continue;
                const QString option = match.captured(1);
                ++options;
                // An option is looked for in OPTIONS when every command lists it, and in the
                // command's own entry otherwise.
                const bool listed = everyCommands.contains(option) ? hasOptionEntry(commonOptions, option)
                                                                   : hasOptionEntry(entry, option);
                QVERIFY2(listed, qPrintable(QStringLiteral("%1 --%2 is not in the manual page").arg(command, option)));
            }
            // Fewer than three option lines means the help's layout no longer matches the pattern.
            QVERIFY2(options >= 3, qPrintable(help.out));   // --help, --trace and --quiet at least
        }
    }

    void progressEndsWithDoneAndQuietHasNone()
    {
        VirtualDriverProcess driver;
        const QString port = started(driver, {"--model", "4102"});
        QVERIFY(!port.isEmpty());
        const CliRun read = cli({"read", "--port", port});
        QCOMPARE(read.exitCode, 0);
        // A read that is not quiet ends its progress with "12/12 done" on standard error.
        QVERIFY2(read.err.contains("12/12 done"), qPrintable(read.err));
        const CliRun quiet = cli({"read", "--port", port, "--quiet"});
        QCOMPARE(quiet.exitCode, 0);
        // --quiet leaves standard error empty, while standard output is the same as without it.
        QCOMPARE(quiet.err, QString());
        QCOMPARE(quiet.out, read.out);
    }
};

// QTEST_GUILESS_MAIN builds a main function with a QCoreApplication and no GUI, and runs every
// private slot of CliTest as a test.
QTEST_GUILESS_MAIN(CliTest)
#include "tst_Cli.moc"

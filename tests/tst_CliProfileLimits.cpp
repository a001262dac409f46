// ledconfig-cli given profiles with values the window would not allow: program and batch refuse
// them with exit code 2, name the field and its range, and write nothing to the virtual driver
// on its pseudo-terminal. A profile at the edges of every range is still programmed.
#include "files/Profile.h"
#include "support/CliProcess.h"
#include "support/SampleProfiles.h"
#include "support/TestPaths.h"
#include "support/VirtualDriverProcess.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Time limit in milliseconds for each command-line run, passed to CliProcess::run through cli()
// unless a caller gives another.
const int kRunMs = 60000;


// Positions of the fields in the text form.
const int kModelCode = 0;
// Zero-based indexes into the comma-split profile line; the expected messages count fields from
// one, so kCurrentValue 2 is "field 3". The eight clo timers fill indexes 8 to 15 ("fields 9 ~
// 16"), so the clo levels begin at 16.
const int kCurrentMode = 1;
const int kCurrentValue = 2;
const int kMtpEnabled = 3;
const int kMtpMinLevel = 6;
const int kCloTimer = 8;
const int kCloLevel = 16;
const int kDimFunction = 24;
const int kStartDimVoltage = 27;
const int kStepDurations = 36;

using Changes = QMap<int, QString>;


// Command codes from 0x02 to 0x0c write to the driver; the others only ask.
QStringList writeFrames(const QStringList &frames)
{
    // Keeps each frame whose two leading characters read as a hex code from 0x02 to 0x0c, such as
    // "05…". It drops "01…" or "0d…". A frame whose start is not hex is kept too, so an unreadable
    // frame counts as a write rather than passing unseen.
    QStringList writes;
    for (const QString &frame : frames) {
        bool ok = false;
        const int code = frame.left(2).toInt(&ok, 16);
        if (!ok || (code >= 0x02 && code <= 0x0c))
            writes << frame;
    }
    return writes;
}
}

// Starts a virtual driver per case and runs ledconfig-cli against its port. It checks the exit
// code, the error text, the driver's dump and the frames the driver received.
class CliProfileLimitsTest : public QObject
{
    Q_OBJECT

private:
    // Serves as the CLI's home directory and holds the generated profile files; each case's file
    // overwrites the last one with the same name.
    QTemporaryDir home;

    // Every run shares the same home directory, so all runs see the same home.
    CliRun cli(const QStringList &arguments, int timeoutMs = kRunMs)
    {
        return CliProcess::run(home.path(), arguments, timeoutMs);
    }

    // The valid profile's line with the fields at the given positions replaced, written to a file.
    QString profileFile(const QString &name, const Changes &changes)
    {
        // Starts from the valid 4102 sample so that each bad row differs from a programmable
        // profile only in the fields it lists.
        QStringList fields = SampleProfiles::model4102().toText().split(QLatin1Char(','));
        for (auto change = changes.cbegin(); change != changes.cend(); ++change)
            fields[change.key()] = change.value();
        const QString path = home.filePath(name);
        QFile file(path);
        // The path is returned even if the file could not be opened, and the CLI is then run on
        // that path.
        if (file.open(QIODevice::WriteOnly))
            file.write(fields.join(QLatin1Char(',')).toUtf8());
        return path;
    }

    // An empty path means the driver did not start. The driver's error text is logged first, so
    // the QVERIFY that follows fails with a reason in the log.
    static QString started(VirtualDriverProcess &driver, const QStringList &arguments)
    {
        const QString path = driver.start(arguments);
        if (path.isEmpty())
            qWarning("virtual driver: %s", qPrintable(driver.errorText()));
        return path;
    }

    // Shared data for the program and batch refusal tests. Each row gives the driver model, the
    // changed fields, and the text expected after "The profile cannot be programmed: ".
    static void badProfiles()
    {
        QTest::addColumn<int>("model");
        QTest::addColumn<Changes>("changes");
        QTest::addColumn<QString>("said");
        // For an out-of-range value, the message also names the model the limits came from.
        QTest::newRow("current 5000 on a 700~1400 model")
            << 4102 << Changes{{kCurrentValue, "5000"}}
            << "currentValue (field 3) is 5000, allowed 700 ~ 1400 mA for SL-060-1400";
        QTest::newRow("current -100") << 4102 << Changes{{kCurrentValue, "-100"}}
                                      << "currentValue (field 3) is -100, allowed 700 ~ 1400 mA";
        QTest::newRow("current abc") << 4102 << Changes{{kCurrentValue, "abc"}}
                                     << "currentValue (field 3) is \"abc\", not a whole number; allowed 700 ~ 1400 mA";
        QTest::newRow("current nan") << 4102 << Changes{{kCurrentValue, "nan"}}
                                     << "currentValue (field 3) is \"nan\", not a whole number";
        QTest::newRow("current 65536") << 4102 << Changes{{kCurrentValue, "65536"}}
                                       << "currentValue (field 3) is 65536, allowed 700 ~ 1400 mA";
        QTest::newRow("current 699") << 4102 << Changes{{kCurrentValue, "699"}}
                                     << "currentValue (field 3) is 699, allowed 700 ~ 1400 mA";
        // With currentMode 0 the value is an index into a preset list of 15 entries, 0 to 14, so
        // 15 is one past the end.
        QTest::newRow("preset past the list") << 4102 << Changes{{kCurrentMode, "0"}, {kCurrentValue, "15"}}
                                              << "currentValue (field 3) is 15, allowed 0 ~ 14";
        QTest::newRow("current mode 2") << 4102 << Changes{{kCurrentMode, "2"}}
                                        << "currentMode (field 2) is 2, allowed 0 ~ 1";
        QTest::newRow("derating minimum 300") << 4102 << Changes{{kMtpMinLevel, "300"}}
                                              << "mtpMinLevel (field 7) is 300, allowed 10 ~ 100 %";
        QTest::newRow("derating minimum 9") << 4102 << Changes{{kMtpMinLevel, "9"}}
                                            << "mtpMinLevel (field 7) is 9, allowed 10 ~ 100 %";
        // kCloLevel + 3 is the fourth level, index 19, which the message calls cloLevel[3] and
        // field 20.
        QTest::newRow("clo level 255") << 4102 << Changes{{kCloLevel + 3, "255"}}
                                       << "cloLevel[3] (field 20) is 255, allowed 50 ~ 100 %";
        // Sets the third timer to 10, the same as the second, so the timer list reads 0,10,10,40
        // and the message names the whole range of timer fields.
        QTest::newRow("clo time twice") << 4102 << Changes{{kCloTimer + 2, "10"}}
                                        << "cloTimer[0] ~ cloTimer[7] (fields 9 ~ 16) are 0,10,10,40";
        QTest::newRow("flag 2") << 4102 << Changes{{kMtpEnabled, "2"}}
                                << "mtpEnabled (field 4) is \"2\", not 0 or 1";
        // 9.2 V is over the 8.5 V top for model 4102; the same value passes on model 4103 in the
        // edge cases below.
        QTest::newRow("wide start dim voltage on a narrow model")
            << 4102 << Changes{{kStartDimVoltage, "9.2"}} << "startDimVoltage (field 28) is 9.2, allowed 5.0 ~ 8.5 V";
        // kStepDurations + 1 is stepDurations[1], index 37 and field 38.
        QTest::newRow("step of no hours") << 4102 << Changes{{kStepDurations + 1, "0"}}
                                          << "stepDurations[1] (field 38) is 0, allowed 0.5 ~ 4.0 h";
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(home.isValid());
    }

    void programRefusesBeforeWriting_data()
    {
        badProfiles();
    }

    void programRefusesBeforeWriting()
    {
        QFETCH(int, model);
        QFETCH(Changes, changes);
        QFETCH(QString, said);
        VirtualDriverProcess driver;
        // Presetting outputCurrent to 800, a value no bad row asks for, lets the dump show that
        // nothing was changed.
        const QString port = started(driver, {"--model", QString::number(model), "--set", "outputCurrent", "800"});
        QVERIFY(!port.isEmpty());

        const CliRun run = cli({"program", "--profile", profileFile("bad.txt", changes), "--port", port});
        QCOMPARE(run.exitCode, 2);
        QVERIFY2(run.err.contains("The profile cannot be programmed: " + said), qPrintable(run.err));
        // " ok " would appear in the output only if a write had been reported as done.
        QVERIFY2(!run.out.contains(" ok "), qPrintable(run.out));
        // The dump's answer comes after every frame line, so the frames are all in once it is.
        QCOMPARE(driver.dump().value("outputCurrent"), QString("800"));
        // The driver was read (its model decides the limits) but not written.
        const QStringList frames = driver.receivedFrames();
        // An empty list would mean the CLI refused without reading the driver's model, which the
        // limits depend on.
        QVERIFY2(!frames.isEmpty(), "the driver was not even read");
        // Reads are allowed, but writeFrames must find no write among them.
        QCOMPARE(writeFrames(frames), QStringList());
    }

    void batchRefusesBeforeWriting_data()
    {
        badProfiles();
    }

    void batchRefusesBeforeWriting()
    {
        QFETCH(int, model);
        QFETCH(Changes, changes);
        QFETCH(QString, said);
        VirtualDriverProcess driver;
        // No outputCurrent preset is needed here, because the check below demands that no frames
        // arrive at all.
        const QString port = started(driver, {"--model", QString::number(model)});
        QVERIFY(!port.isEmpty());

        const CliRun run = cli({"batch", "--count", "1", "--profile", profileFile("bad.txt", changes), "--port", port});
        QCOMPARE(run.exitCode, 2);
        QVERIFY2(run.err.contains("The profile cannot be programmed: " + said), qPrintable(run.err));
        QVERIFY2(!run.out.contains("\tok\t"), qPrintable(run.out));
        // The dump proves the driver is alive and answering, so the empty frame list below is not
        // caused by a dead driver.
        QVERIFY(!driver.dump().isEmpty());
        // Unlike program, batch must refuse before sending even one reading frame.
        QCOMPARE(driver.receivedFrames(), QStringList());
    }

    // The edges are written, which shows the refusals above are no refusal of everything.
    void profileAtTheEdgesIsProgrammed_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("model");
        QTest::addColumn<Changes>("changes");
        QTest::addColumn<QString>("dumpName");
        QTest::addColumn<QString>("dumpValue");
        // Each listed field sits at the bottom of its range, and the second clo timer is 1.
        const Changes lowest{{kCurrentValue, "700"}, {kMtpMinLevel, "10"}, {kCloLevel, "50"}, {kCloTimer + 1, "1"},
                             {kStepDurations + 1, "0.5"}, {kStartDimVoltage, "5"}};
        // Each listed field sits at the top of its range, and the first step duration is 4 h.
        const Changes highest{{kCurrentValue, "1400"}, {kMtpMinLevel, "100"}, {kCloLevel + 3, "100"},
                              {kStepDurations, "4"}, {kStartDimVoltage, "8.5"}};
        QTest::newRow("program, lowest") << "program" << 4102 << lowest << "outputCurrent" << "700";
        QTest::newRow("program, highest") << "program" << 4102 << highest << "outputCurrent" << "1400";
        QTest::newRow("program, lowest derating minimum") << "program" << 4102 << lowest << "mtpMinLevel" << "10";
        // Preset index 14 is the last one, and the dump shows it as 1400 mA.
        QTest::newRow("program, preset last")
            << "program" << 4102 << Changes{{kCurrentMode, "0"}, {kCurrentValue, "14"}} << "outputCurrent" << "1400";
        // The dim voltages are written in 0~10V dimming only.
        QTest::newRow("program, wide start dim voltage on a wide model")
            << "program" << 4103
            << Changes{{kModelCode, "4103"}, {kCurrentValue, "2100"}, {kDimFunction, "0"}, {kStartDimVoltage, "9.2"}}
            << "startDimVoltage" << "9.2";
        // Batch is checked only with the highest values; its lower bound is covered by the program
        // rows.
        QTest::newRow("batch, highest") << "batch" << 4102 << highest << "outputCurrent" << "1400";
    }

    void profileAtTheEdgesIsProgrammed()
    {
        QFETCH(QString, command);
        QFETCH(int, model);
        QFETCH(Changes, changes);
        QFETCH(QString, dumpName);
        QFETCH(QString, dumpValue);
        VirtualDriverProcess driver;
        // Every outputCurrent row expects 700 or 1400, not 800, so a matching dump proves the
        // value was written.
        const QString port = started(driver, {"--model", QString::number(model), "--set", "outputCurrent", "800"});
        QVERIFY(!port.isEmpty());

        QStringList arguments{command, "--profile", profileFile("edges.txt", changes), "--port", port};
        // The refusal test passes --count before --profile, while here it follows --port; both
        // orders are accepted.
        if (command == "batch")
            arguments << "--count" << "1";
        const CliRun run = cli(arguments);
        // QVERIFY2 rather than QCOMPARE, so that a failure prints the CLI's error text.
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        QCOMPARE(driver.dump().value(dumpName), dumpValue);
        // At least one frame with a write code must have arrived.
        QVERIFY(!writeFrames(driver.receivedFrames()).isEmpty());
    }
};

// Builds a main() that runs the test without a GUI application.
QTEST_GUILESS_MAIN(CliProfileLimitsTest)
#include "tst_CliProfileLimits.moc"

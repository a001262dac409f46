// The virtual driver program itself: its help, and the swaps that take a driver off the tool and
// put a fresh one on, once (swap) or once a period (series), as a batch line does.
#include "link/CommandWord.h"
#include "link/DriverAnswer.h"
#include "link/DriverFrames.h"
#include "link/SerialTransport.h"
#include "support/SettingsSandbox.h"
#include "support/TestPaths.h"
#include "support/VirtualDriverProcess.h"

#include <QDir>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

namespace {
const int kExchangeLimitMs = 400;
const int kWaitMs = 10000;

QString program()
{
    return QDir(TestPaths::binDir()).filePath(QStringLiteral("virtual-driver"));
}

struct Ended
{
    int exitCode = -1;
    QString out;
    QString err;
};

Ended runToEnd(const QStringList &arguments)
{
    QProcess process;
    process.start(program(), arguments);
    process.closeWriteChannel();   // a program that opens its device ends with its input
    Ended ended;
    if (!process.waitForFinished(kWaitMs))
        return ended;
    ended.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    ended.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    ended.err = QString::fromLocal8Bit(process.readAllStandardError());
    return ended;
}
}

class VirtualDriverTest : public QObject
{
    Q_OBJECT

private:
    SettingsSandbox settings;
    Ended help;

    // One model query over the real serial stack: the model code answered, or -1 for none.
    static int askModel(SerialTransport &tool, const QString &port)
    {
        QSignalSpy answered(&tool, &DriverTransport::answered);
        QSignalSpy failed(&tool, &DriverTransport::failed);
        tool.sendRequest(port, kExchangeLimitMs, DriverFrames::build(CommandWord::queryDriverSn, DriverSettings()));
        if (!QTest::qWaitFor([&] { return !answered.isEmpty() || !failed.isEmpty(); }, kWaitMs) || answered.isEmpty())
            return -1;
        return DriverAnswer::parse(answered.first().at(0).toByteArray()).modelCode();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(settings.enter());
        help = runToEnd({"--help"});
    }

    void helpListsEveryCommand_data()
    {
        QTest::addColumn<QString>("command");
        for (const char *command : {"model", "silent", "refuse", "split", "garble", "truncate", "corrupt", "forget",
                                    "tail", "pace", "set", "series", "swap", "dump", "help", "quit"})
            QTest::newRow(command) << command;
    }

    // --help prints how to start it and every control command, and ends without opening a device.
    void helpListsEveryCommand()
    {
        QFETCH(QString, command);
        QCOMPARE(help.exitCode, 0);
        QVERIFY2(help.out.startsWith("Usage: virtual-driver"), qPrintable(help.out));
        QVERIFY(!help.out.contains("/dev/"));
        QVERIFY2(help.out.contains("\n  " + command + ' ') || help.out.contains("\n  " + command + '\n'),
                 qPrintable(help.out));
        QVERIFY(help.out.contains("-h, --help"));
    }

    void wrongSwapsAndSeriesAreRefused_data()
    {
        QTest::addColumn<QString>("line");
        QTest::newRow("series without a period") << "series";
        QTest::newRow("series of no time") << "series 0";
        QTest::newRow("series of words") << "series soon";
        QTest::newRow("series without end") << "series inf";
        QTest::newRow("swap as long as the period") << "series 1 1000";
        QTest::newRow("swap of words") << "series 1.5 short";
        QTest::newRow("series with too much") << "series 2 100 7";
        QTest::newRow("swap back in time") << "swap -1";
        QTest::newRow("swap with too much") << "swap 1 2";
    }

    // Wrong lines are answered with ERROR; as a start option the program ends with 2.
    void wrongSwapsAndSeriesAreRefused()
    {
        QFETCH(QString, line);
        VirtualDriverProcess driver;
        QVERIFY2(!driver.start().isEmpty(), qPrintable(driver.errorText()));
        QVERIFY(!driver.send(line));
        QVERIFY(driver.send("series off"));
        const Ended started = runToEnd(("--" + line).split(' '));
        QCOMPARE(started.exitCode, 2);
        QVERIFY2(started.err.startsWith("virtual-driver: "), qPrintable(started.err));
    }

    void swapIsALineOnly()
    {
        const Ended started = runToEnd({"--swap", "100"});
        QCOMPARE(started.exitCode, 2);
        QVERIFY2(started.err.contains("--swap is not a start option"), qPrintable(started.err));
    }

    void freshDriverIsPutOnAfterTheSwap_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("line");
        QTest::newRow("swap") << QStringList() << "swap 1000";
        QTest::newRow("series as a line") << QStringList() << "series 2 1000";
        QTest::newRow("series as a start option") << QStringList{"--series", "2", "1000"} << QString();
    }

    // The driver taken off answers nothing; the one put on after the swap is of the same model and
    // holds what the program started with, not what was set on the one before.
    void freshDriverIsPutOnAfterTheSwap()
    {
        QFETCH(QStringList, options);
        QFETCH(QString, line);
        VirtualDriverProcess driver;
        const QString port = driver.start(QStringList{"--model", "4102", "--set", "outputCurrent", "900"} + options);
        QVERIFY2(!port.isEmpty(), qPrintable(driver.errorText()));
        QVERIFY(driver.send("set outputCurrent 1200"));
        QVERIFY(driver.send("model 4103"));
        SerialTransport tool;
        QCOMPARE(askModel(tool, port), 4103);
        if (!line.isEmpty())
            QVERIFY(driver.send(line));

        QVERIFY(driver.waitForDriverChanges(1, kWaitMs));
        QVERIFY(!driver.driverChanges().first().on);
        QCOMPARE(askModel(tool, port), -1);
        QVERIFY(driver.waitForDriverChanges(2, kWaitMs));
        const QList<VirtualDriverProcess::DriverChange> changes = driver.driverChanges();
        QVERIFY(changes.at(1).on);
        QVERIFY(changes.at(1).milliseconds - changes.at(0).milliseconds >= 1000);
        QCOMPARE(askModel(tool, port), 4103);
        const QMap<QString, QString> fresh = driver.dump();
        QCOMPARE(fresh.value("outputCurrent"), QString("900"));
        QCOMPARE(fresh.value("modelCode"), QString("4103"));
    }
};

QTEST_MAIN(VirtualDriverTest)
#include "tst_VirtualDriver.moc"

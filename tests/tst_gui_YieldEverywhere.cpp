// One work order's yield counted once here, by hand, from its runs, and read back from every
// place that shows it: `ledconfig-cli log`, the Production Log window, the dashboard's
// /api/summary and the work order's certificate. They must all say the same names and numbers.
#include "dialogs/ProductionLog.h"
#include "records/ProductionRecord.h"
#include "records/StationEvent.h"
#include "support/CliProcess.h"
#include "support-gui/Find.h"
#include "support/LineRuns.h"

#include <QDateEdit>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QSettings>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

namespace {
// The one time bound for every wait in these tests: the record flush, the CLI runs, the socket
// connect and reads, the GUI polling, starting and stopping the server, and pdftotext.
const int waitMs = 60000;
// Every run and refused scan is stamped with this work order, so each view is asked for this order
// only.
const QString order = QStringLiteral("WO-YIELD");

// Called twice, to fill the record and to compute the expected figures, so both start from the
// same LineRuns set with the work order overwritten on each run.
QVector<RunRecord> orderRuns()
{
    QVector<RunRecord> runs = LineRuns::runs();
    for (RunRecord &run : runs)
        run.workOrder = order;
    return runs;
}

// The figures as a person counts them: program runs that wrote, oldest first; a unit is a
// serial (or a run without one); its first run decides the first pass.
struct Figures
{
    int units = 0, passed = 0, firstPass = 0, runs = 0, runsPassed = 0;

    // Formats with one decimal and a " %" suffix. For example, 3 of 4 gives "75.0 %". A zero whole
    // gives "-" instead of dividing by zero. The views are compared against this text exactly, so
    // they must format the same way.
    static QString percent(int part, int whole)
    {
        return whole == 0 ? QStringLiteral("-") : QString::number(100.0 * part / whole, 'f', 1) + QStringLiteral(" %");
    }
    QString firstPassYield() const { return percent(firstPass, units); }
    QString finalYield() const { return percent(passed, units); }
};

Figures countedByHand(QVector<RunRecord> runs)
{
    // Sorted by time because the first run met for a unit decides its first pass, and a later run
    // taken first would change firstPass.
    std::sort(runs.begin(), runs.end(), [](const RunRecord &a, const RunRecord &b) { return a.time < b.time; });
    Figures figures;
    QHash<QString, bool> passedOnce;   // each unit seen: whether any of its runs passed
    for (const RunRecord &run : runs) {
        // Any other action, and a program run with zero attempts, is skipped completely. It adds
        // to neither runs nor units.
        if (run.action != QLatin1String("program") || run.attempts == 0)
            continue;
        const bool ok = run.result == QLatin1String("ok");
        ++figures.runs;
        figures.runsPassed += ok ? 1 : 0;
        // Runs without a serial are keyed by uid, so two such runs with the same uid count as one
        // unit.
        const QString unit = run.unitSerial.isEmpty() ? run.uid : run.unitSerial;
        // Only the first run of a unit adds a unit and decides its first pass. For example, fail
        // then ok gives firstPass 0 but passed 1.
        if (!passedOnce.contains(unit)) {
            ++figures.units;
            figures.firstPass += ok ? 1 : 0;
        }
        // Once true, the entry stays true, so any passing run of a unit marks it passed.
        passedOnce[unit] = passedOnce.value(unit) || ok;
    }
    // The final passed count is the number of units with at least one passing run.
    for (bool passed : qAsConst(passedOnce))
        figures.passed += passed ? 1 : 0;
    return figures;
}

// Sends a bare HTTP/1.1 GET with Connection: close and reads until the server closes. A failed
// connect returns an empty object, so the later comparisons fail instead of hanging.
QJsonObject getJson(const QUrl &base, const QString &pathAndQuery)
{
    QTcpSocket socket;
    socket.connectToHost(base.host(), quint16(base.port()));
    if (!socket.waitForConnected(waitMs))
        return QJsonObject();
    socket.write(QStringLiteral("GET /%1 HTTP/1.1\r\nHost: %2:%3\r\nConnection: close\r\n\r\n")
                     .arg(pathAndQuery, base.host())
                     .arg(base.port())
                     .toLatin1());
    QByteArray received;
    // Keeps reading while connected and data keeps arriving. The readAll after the loop picks up
    // bytes that came in together with the close.
    while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(waitMs))
        received += socket.readAll();
    received += socket.readAll();
    // The body starts after the first blank line. A body that is not a JSON object yields an empty
    // object.
    return QJsonDocument::fromJson(received.mid(received.indexOf("\r\n\r\n") + 4)).object();
}
}

// Every slot reads the one record file built in initTestCase, each through a different path: CLI
// log, window, HTTP server and PDF report.
class YieldEverywhereTest : public QObject
{
    Q_OBJECT

private:
    // Passed as the home path to every CLI process. It holds the database, the config file and the
    // generated PDF.
    QTemporaryDir home;
    QString recordFile;
    // Computed once in initTestCase and used as the reference by every check.
    Figures expected;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(home.isValid());
        recordFile = home.filePath(QStringLiteral("line.sqlite"));
        RecordSettings settings;
        settings.file = recordFile;
        {
            // Scoped in braces so this record object is destroyed before any later test opens the
            // same file with its own record.
            ProductionRecord record(settings);
            for (const RunRecord &run : orderRuns())
                record.add(run);
            // Two refused scans, one with a plausible serial and one with junk. The log and the
            // certificate both expect the count 2.
            for (const QString &scan : {QStringLiteral("SN-1"), QStringLiteral("garbage")}) {
                StationEvent refused;
                refused.time = LineRuns::at(11, 0);
                refused.event = StationEvent::scanRefused;
                refused.workOrder = order;
                refused.unitSerial = scan;
                refused.detail = QStringLiteral("refused for the test");
                record.addEvent(refused);
            }
            // Fails the whole test case if the writes are not flushed within waitMs.
            QVERIFY(record.flush(waitMs));
        }
        // Points the CLI processes, which run with home as their home directory, at the record
        // file.
        QSettings conf(home.filePath(QStringLiteral("config/Corvane/ledconfig.conf")), QSettings::IniFormat);
        conf.setValue(QStringLiteral("record/file"), recordFile);
        conf.sync();
        expected = countedByHand(orderRuns());
        // Requires at least one unit that failed first and passed later. Otherwise first-pass and
        // final yield could coincide, and a view that mixed them up would still pass.
        QVERIFY(expected.units > 0 && expected.passed > 0 && expected.firstPass < expected.passed);
    }

    void theLogSaysIt()
    {
        const CliRun log = CliProcess::run(home.path(), {"log", "--work-order", order}, waitMs);
        QCOMPARE(log.exitCode, 0);
        // The two-string arg fills %3 and %4 together. Each single arg replaces the lowest marker
        // left, giving %1 units, %2 passed, %5 runs and %6 runs passed.
        const QString line = QStringLiteral("units %1, passed %2, first-pass yield %3, final yield %4, program runs %5, "
                                             "runs passed %6; scans refused 2")
                                 .arg(expected.units)
                                 .arg(expected.passed)
                                 .arg(expected.firstPassYield(), expected.finalYield())
                                 .arg(expected.runs)
                                 .arg(expected.runsPassed);
        QVERIFY2(log.out.contains(line), qPrintable(log.out + "\nwanted: " + line));
    }

    void theWindowSaysIt()
    {
        RecordSettings settings;
        settings.file = recordFile;
        ProductionRecord record(settings);
        ProductionLog log(&record);
        // The range has to cover every run of LineRuns, or the window's summary would count fewer
        // units than countedByHand.
        Find::child<QDateEdit>(log, "fromDateEdit")->setDate(QDate(2024, 4, 30));
        Find::child<QDateEdit>(log, "toDateEdit")->setDate(QDate(2024, 5, 2));
        log.show();
        const QString summary = QStringLiteral("units %1, passed %2, first-pass yield %3, final yield %4")
                                    .arg(expected.units)
                                    .arg(expected.passed)
                                    .arg(expected.firstPassYield(), expected.finalYield());
        // Polls until the label contains the summary or waitMs passes, because the window may fill
        // its label after show.
        QTRY_VERIFY2_WITH_TIMEOUT(Find::child<QLabel>(log, "summaryLabel")->text().contains(summary),
                                  qPrintable(Find::child<QLabel>(log, "summaryLabel")->text()), waitMs);
        // The chart label puts the same figures in a different order, with runs passed before
        // total runs, and is compared exactly.
        const QString charts = QStringLiteral("First-pass yield %1 · Final yield %2 · Runs passed %3 of %4")
                                   .arg(expected.firstPassYield(), expected.finalYield())
                                   .arg(expected.runsPassed)
                                   .arg(expected.runs);
        QTRY_COMPARE_WITH_TIMEOUT(Find::child<QLabel>(log, "unitsLabel")->text(), charts, waitMs);
    }

    void theDashboardSaysIt()
    {
        QProcess serve;
        // Port 0 lets the system pick a free port. startServe returns the URL with the port
        // actually used, or an invalid URL on failure.
        const QUrl base = CliProcess::startServe(serve, home.path(), QStringLiteral("127.0.0.1:0"), waitMs);
        QVERIFY(base.isValid());
        // period=all asks for the whole record, so no date filter is involved.
        const QJsonObject summary = getJson(base, QStringLiteral("api/summary?period=all"));
        // Stopped before the comparisons, because a failing QCOMPARE returns from the slot at
        // once.
        serve.terminate();
        serve.waitForFinished(waitMs);
        QCOMPARE(summary.value("units").toInt(), expected.units);
        QCOMPARE(summary.value("passed").toInt(), expected.passed);
        QCOMPARE(summary.value("firstPass").toInt(), expected.firstPass);
        QCOMPARE(summary.value("runs").toInt(), expected.runs);
        QCOMPARE(summary.value("runsPassed").toInt(), expected.runsPassed);
        QCOMPARE(summary.value("firstPassYieldText").toString(), expected.firstPassYield());
        QCOMPARE(summary.value("finalYieldText").toString(), expected.finalYield());
    }

    void theCertificateSaysIt()
    {
        const QString pdf = home.filePath(QStringLiteral("certificate.pdf"));
        const CliRun report = CliProcess::run(home.path(), {"report", "--work-order", order, "--output", pdf}, waitMs);
        QVERIFY2(report.exitCode == 0, qPrintable(report.err));
        QProcess text;
        // Needs pdftotext on the PATH. "-" sends the extracted text to standard output.
        text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        QVERIFY(text.waitForFinished(waitMs));
        // simplified collapses line breaks and layout padding to single spaces, so a label and its
        // value split by the layout still read as "Units 5".
        const QString said = QString::fromUtf8(text.readAllStandardOutput()).simplified();
        for (const QString &figure :
             {QStringLiteral("Units %1").arg(expected.units), QStringLiteral("First-pass yield %1").arg(expected.firstPassYield()),
              QStringLiteral("Final yield %1").arg(expected.finalYield()),
              QStringLiteral("Runs passed %1").arg(expected.runsPassed), QStringLiteral("Refused scans 2")})
            QVERIFY2(said.contains(figure), qPrintable(figure + " not in:\n" + said));
    }
};

QTEST_MAIN(YieldEverywhereTest)
#include "tst_gui_YieldEverywhere.moc"

// The work order's certificate: read from the record in one query (SQLite, and the real
// PostgreSQL server when the test command started it), its units, yields and refused scans, the
// PDF checked by qpdf and read back by pdftotext, the CSV against the record's rows, and the
// same bytes from the same record.
#include "records/CsvExport.h"
#include "records/ProductionRecord.h"
#include "records/RecordSchema.h"
#include "records/StationEvent.h"
#include "reports/CertificateDocument.h"
#include "reports/PdfStamp.h"
#include "reports/RecipeSettings.h"
#include "files/SettingsProfile.h"
#include "support/CsvText.h"
#include "support/RecordDatabase.h"
#include "support/SampleProfiles.h"
#include "support/SampleRuns.h"
#include "support/TestServer.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Timeout for record flushes, lookups and the external tools.
const int waitMs = 60000;
// The slash, the space and the non-ASCII letter must pass through the file name, the CSV and the
// PDF text.
const QString order = QStringLiteral("WO-7/ä 1");
// Every unit run records this value, and the certificate must list it as its only recipe hash.
const QString recipeHash = QStringLiteral("9f2c1a7e5b3d4c6a8e0f1b2d3c4a5e6f7a8b9c0d1e2f3a4b5c6d7e8f9a0b1c2d");

// A unit's program run of the order.
RunRecord unitRun(const QString &uid, const QString &serial, int minute, const QString &result, int attempts)
{
    // Each minute adds 60 seconds to the sample start, so a higher minute is a later run.
    RunRecord run = SampleRuns::make(uid, SampleRuns::at(1, 8).addSecs(60 * minute), 4102, result);
    run.unitSerial = serial;
    run.workOrder = order;
    run.recipeHash = recipeHash;
    run.attempts = attempts;
    // Odd minutes get HEAD-A1 and even ones HEAD-B2, so minute 0 makes HEAD-B2 the first head
    // seen; heads() is checked in that order.
    run.toolSerial = minute % 2 ? QStringLiteral("HEAD-A1") : QStringLiteral("HEAD-B2");
    // Minutes 0 to 2 get the first operator and later ones the second, so both appear in the
    // certificate.
    run.operatorName = minute < 3 ? QStringLiteral("Ana") : QStringLiteral("Ben");
    run.station = QStringLiteral("Bench 1");
    run.settingsWritten = SampleProfiles::model4102().toText();
    // Only passing runs carry read-back values and only failing ones a reason naming their uid, so
    // the PDF check can find both.
    run.valuesReadBack = result == QLatin1String("ok") ? run.settingsWritten : QString();
    run.reason = result == QLatin1String("ok") ? QString() : QStringLiteral("value %1 did not read back").arg(uid);
    run.fwVersion = 7;
    return run;
}

// Units: SN-1 first pass; SN-2 failed, then passed; SN-3 failed twice; SN-4 passed as rework.
// Runs beside them that are no units: a driver turned away (nothing written), a read, and a run
// of another order.
QVector<RunRecord> orderRuns()
{
    QVector<RunRecord> runs{unitRun("a", "SN-1", 0, "ok", 1),
                            unitRun("b", "SN-2", 1, "verify-failed", 2),
                            unitRun("c", "SN-2", 2, "ok", 1),
                            unitRun("d", "SN-3", 3, "failed", 11),
                            unitRun("e", "SN-3", 4, "failed", 11),
                            unitRun("f", "SN-4", 5, "ok", 3),
                            unitRun("g", "SN-5", 6, "model-mismatch", 0)};
    // Run f, the only run of SN-4, is marked as rework, which gives reworkUnits() 1.
    runs[5].rework = true;
    // A read of SN-1 belongs to the order but must not count as a program run in the yield.
    RunRecord read = unitRun("h", "SN-1", 7, "ok", 1);
    read.action = QStringLiteral("read");
    runs.append(read);
    return runs;
}

RunRecord otherOrderRun()
{
    // A passing run of another order, which the lookup must leave out by work order.
    RunRecord run = unitRun("x", "SN-9", 8, "ok", 1);
    run.workOrder = QStringLiteral("WO-other");
    return run;
}

StationEvent event(const QString &what, const QString &workOrder, const QString &detail = QString())
{
    StationEvent event;
    event.time = SampleRuns::at(1, 7);
    event.station = QStringLiteral("Bench 1");
    event.operatorName = QStringLiteral("Ana");
    event.event = what;
    event.workOrder = workOrder;
    event.detail = detail;
    return event;
}

QVector<StationEvent> orderEvents()
{
    // Two refused scans belong to the order and one to WO-other, so refusedScans must be 2.
    return {event(StationEvent::orderOpened, order, QStringLiteral("profile /tmp/a, b, 3 units, recipe %1").arg(recipeHash)),
            event(StationEvent::scanRefused, order, QStringLiteral("bad serial")),
            event(StationEvent::scanRefused, order, QStringLiteral("passed before")),
            event(StationEvent::scanRefused, QStringLiteral("WO-other")),
            event(StationEvent::signedIn, order)};
}

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    // An unreadable file gives empty bytes, which then fail the content checks.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A tool's exit code and output; -1 when it could not be run.
int runTool(const QString &program, const QStringList &arguments, QByteArray *output = nullptr)
{
    QProcess process;
    // Merged channels, so qpdf's report can be searched whichever stream it writes to.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(waitMs))
        return -1;
    if (output)
        *output = process.readAll();
    // A crash counts as -1, like a failure to start or a timeout.
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// The record's runs of the order, read back through the record, oldest first.
QVector<RunRecord> recordedRuns(ProductionRecord &record)
{
    RecordFilter filter;
    filter.workOrder = order;
    const RecordLookup lookup = record.lookUp(filter, 0, waitMs);
    QVector<RunRecord> runs = lookup.runs;
    // The lookup's runs are reversed to oldest first, the order of the CSV rows they are checked
    // against.
    std::reverse(runs.begin(), runs.end());
    return runs;
}
}

class CertificateTest : public QObject
{
    Q_OBJECT

private:
    // Each test writes its own record file in this folder, so records never share runs.
    QTemporaryDir folder;

    RecordSettings fileSettings(const QString &name)
    {
        RecordSettings settings;
        settings.file = folder.filePath(name);
        return settings;
    }

    // A record of the order's runs and events (the events in the station's file).
    static void fill(ProductionRecord &record)
    {
        for (const RunRecord &run : orderRuns())
            record.add(run);
        record.add(otherOrderRun());
        for (const StationEvent &stationEvent : orderEvents())
            record.addEvent(stationEvent);
        // Waits until everything added is stored, so the lookups that follow see every run and
        // event.
        QVERIFY(record.flush(waitMs));
    }

    // What every record of the order tells, whatever engine it is on.
    static void checkCertificate(const OrderCertificate &certificate)
    {
        QVERIFY(certificate.known());
        // certificate.runs holds all eight runs of the order, the turned-away run and the read
        // included, but not WO-other's run.
        QCOMPARE(certificate.runs.size(), orderRuns().size());
        QStringList serials;
        for (const OrderCertificate::Unit &unit : certificate.units())
            serials << unit.serial;
        // SN-5 is not a unit, since its only run was turned away with nothing written.
        QCOMPARE(serials, (QStringList{"SN-1", "SN-2", "SN-3", "SN-4"}));
        // Only runs a to f count as runs; of the four units, SN-1 and SN-4 passed on their first
        // run, SN-2 passed later and SN-3 never did.
        Yield expected;
        expected.units = 4;
        expected.passed = 3;      // SN-1, SN-2, SN-4
        expected.firstPass = 2;   // SN-1, SN-4
        expected.runs = 6;
        expected.runsPassed = 3;
        QCOMPARE(certificate.yield(), expected);
        QCOMPARE(certificate.refusedScans, 2);
        // 3 matches both the passed units and the "3 units" in the order's opening event.
        QCOMPARE(certificate.quantity(), 3);
        QCOMPARE(certificate.reworkUnits(), 1);
        QCOMPARE(certificate.recipeHashes(), QStringList{recipeHash});
        // HEAD-B2 comes first because it served minute 0.
        QCOMPARE(certificate.heads(), (QStringList{"HEAD-B2", "HEAD-A1"}));
        QCOMPARE(certificate.operators(), (QStringList{"Ana", "Ben"}));
        QCOMPARE(certificate.firstUnitTime(), orderRuns().first().time);
        // The last unit time is run f at minute 5, not the turned-away run g at minute 6 or the
        // read at minute 7.
        QCOMPARE(certificate.lastUnitTime(), orderRuns().at(5).time);
        // A unit's line is its latest run that passed, else its latest.
        QCOMPARE(certificate.units().at(1).run.uid, QStringLiteral("c"));
        // SN-3 never passed, so its line is e, the later of its two failed runs.
        QCOMPARE(certificate.units().at(2).run.uid, QStringLiteral("e"));
    }

    // The CSV holds the record's rows of the order, oldest first, field by field.
    static void checkCsv(const QByteArray &csv, const QVector<RunRecord> &recorded)
    {
        QList<QStringList> lines;
        QVERIFY(CsvText::parse(csv, &lines));
        // One header line, then one line per recorded run.
        QCOMPARE(lines.size(), recorded.size() + 1);
        const QStringList header = lines.first();
        QCOMPARE(header, CsvExport::header());
        const auto field = [&header, &lines](int row, const char *column) {
            // A column missing from the header gives index -1, and value() then returns an empty
            // string, so the compare fails against a non-empty field.
            return lines.at(row + 1).value(header.indexOf(QLatin1String(column)));
        };
        for (int row = 0; row < recorded.size(); ++row) {
            const RunRecord &run = recorded.at(row);
            QCOMPARE(field(row, "uid"), run.uid);
            QCOMPARE(field(row, "time"), RunRecord::timeText(run.time));
            QCOMPARE(field(row, "unit_serial"), run.unitSerial);
            QCOMPARE(field(row, "work_order"), run.workOrder);
            QCOMPARE(field(row, "recipe_hash"), run.recipeHash);
            QCOMPARE(field(row, "result"), run.result);
            QCOMPARE(field(row, "attempts").toInt(), run.attempts);
            QCOMPARE(field(row, "tool_serial"), run.toolSerial);
            QCOMPARE(field(row, "operator"), run.operatorName);
            QCOMPARE(field(row, "settings_written"), run.settingsWritten);
            QCOMPARE(field(row, "values_read_back"), run.valuesReadBack);
            QCOMPARE(field(row, "reason"), run.reason);
        }
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(folder.isValid());
    }

    void readsTheOrderInOneQuery()
    {
        ProductionRecord record(fileSettings(QStringLiteral("one.sqlite")));
        fill(record);
        const CertificateLookup lookup = record.certificateOf(order, waitMs);
        QVERIFY2(lookup.error.isEmpty(), qPrintable(lookup.error));
        checkCertificate(lookup.certificate);
    }

    void anOrderTheRecordDoesNotKnowHasNoRuns()
    {
        ProductionRecord record(fileSettings(QStringLiteral("unknown.sqlite")));
        fill(record);
        const CertificateLookup lookup = record.certificateOf(QStringLiteral("WO-none"), waitMs);
        QVERIFY2(lookup.error.isEmpty(), qPrintable(lookup.error));
        // A work order with no runs gives no error, only a certificate that is not known.
        QVERIFY(!lookup.certificate.known());
    }

    // The recipe's settings come from the profile line the runs recorded, named as the
    // parameter table names them.
    void recipeRowsFollowTheRecordedLine()
    {
        Profile profile;
        DriverSettings settings;
        QVERIFY(RecipeSettings::read(SampleProfiles::model4102().toText(), &profile, &settings));
        const DriverSettings expected = SettingsProfile::recordedSettings(SampleProfiles::model4102());
        const QVector<RecipeSettings::Row> rows = RecipeSettings::rows(settings);
        QStringList names;
        for (const RecipeSettings::Row &row : rows)
            names << row.name;
        // outputCurrent and cloLevel must be listed, maxDimLevel and scheduleMinutes must not; on
        // failure the message shows every name found.
        QVERIFY2(names.contains("outputCurrent") && names.contains("cloLevel") && !names.contains("maxDimLevel")
                     && !names.contains("scheduleMinutes"),
                 qPrintable(names.join(' ')));
        // The value is the recorded current with its unit, e.g. a current of 700 gives "700 mA".
        QCOMPARE(rows.at(names.indexOf("outputCurrent")).value, QStringLiteral("%1 mA").arg(expected.outputCurrent));
        // A comma-separated line that is not a profile must be refused.
        QVERIFY(!RecipeSettings::read(QStringLiteral("not,a,profile,"), &profile, &settings));
    }

    void documentPassesQpdfAndHoldsEverySerialAndTheHash()
    {
        const QString qpdf = QStandardPaths::findExecutable(QStringLiteral("qpdf"));
        const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
        const QString pdftoppm = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
        if (qpdf.isEmpty() || pdftotext.isEmpty() || pdftoppm.isEmpty())
            QSKIP("needs qpdf and poppler-utils (scripts/install-deps.sh installs them)");
        ProductionRecord record(fileSettings(QStringLiteral("pdf.sqlite")));
        fill(record);
        const CertificateLookup lookup = record.certificateOf(order, waitMs);
        QVERIFY2(lookup.error.isEmpty(), qPrintable(lookup.error));
        const QString path = folder.filePath(CertificateDocument::defaultFileName(order));
        QString error;
        int pages = 0;
        QVERIFY2(CertificateDocument::write(lookup.certificate, path, &error, &pages), qPrintable(error));
        // Eight runs of the order fill three pages, a count the footer check below repeats.
        QCOMPARE(pages, 3);

        QByteArray output;
        QCOMPARE(runTool(qpdf, {"--check", path}, &output), 0);
        QVERIFY2(output.contains("No syntax or stream encoding errors"), output.constData());
        // -layout keeps the table columns on one text line, so serials and values stay beside each
        // other.
        QCOMPARE(runTool(pdftotext, {"-layout", path, folder.filePath("text.txt")}), 0);
        const QString text = QString::fromUtf8(contentOf(folder.filePath("text.txt")));
        for (const OrderCertificate::Unit &unit : lookup.certificate.units())
            QVERIFY2(text.contains(unit.serial), qPrintable(unit.serial));
        QVERIFY2(text.contains(recipeHash), qPrintable(text.left(2000)));
        QVERIFY2(text.contains(order), qPrintable(text.left(2000)));
        // The yield's own text must appear as the document prints it.
        QVERIFY2(text.contains(lookup.certificate.yield().text()), qPrintable(text.left(2000)));
        QVERIFY2(text.contains(QStringLiteral("read back: %1").arg(orderRuns().first().valuesReadBack)),
                 qPrintable(text));
        // Run e's reason, so the text of a unit that never passed reaches the document.
        QVERIFY2(text.contains(orderRuns().at(4).reason), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("Page 3 of 3")));

        // The first page as a picture beside the build, for a person to look at.
        const QString picture = QStringLiteral(LEDCONFIG_BUILD_DIR "/certificate-page1");
        // Renders only page 1 at 60 dpi; -singlefile writes the PNG without a page number in its
        // name.
        QCOMPARE(runTool(pdftoppm, {"-png", "-r", "60", "-f", "1", "-l", "1", "-singlefile", path, picture}), 0);
        QVERIFY(QFile::exists(picture + QStringLiteral(".png")));
    }

    void csvEqualsTheRecordsRows()
    {
        ProductionRecord record(fileSettings(QStringLiteral("csv.sqlite")));
        fill(record);
        const CertificateLookup lookup = record.certificateOf(order, waitMs);
        QVERIFY2(lookup.error.isEmpty(), qPrintable(lookup.error));
        const QString path = folder.filePath(QStringLiteral("csv-check.pdf"));
        QString error;
        QVERIFY2(CertificateDocument::write(lookup.certificate, path, &error), qPrintable(error));
        QCOMPARE(CertificateDocument::csvPathOf(path), folder.filePath(QStringLiteral("csv-check.csv")));
        // The rows are compared with what the record returns, not with orderRuns(), so fields
        // filled by the record are checked too.
        checkCsv(contentOf(folder.filePath(QStringLiteral("csv-check.csv"))), recordedRuns(record));
    }

    // Two writes a second apart give the same bytes; the dates are the record's, not the clock's.
    void theSameRecordGivesTheSameBytes()
    {
        ProductionRecord record(fileSettings(QStringLiteral("same.sqlite")));
        fill(record);
        const CertificateLookup lookup = record.certificateOf(order, waitMs);
        QVERIFY2(lookup.error.isEmpty(), qPrintable(lookup.error));
        QString error;
        const QByteArray first = CertificateDocument::pdf(lookup.certificate, &error);
        QVERIFY2(!first.isEmpty(), qPrintable(error));
        const qint64 second = QDateTime::currentSecsSinceEpoch();
        // Waits until the clock reaches the next second, so any date taken from the clock would
        // differ between the two writes.
        QTRY_VERIFY_WITH_TIMEOUT(QDateTime::currentSecsSinceEpoch() > second, 5000);
        // A fresh lookup, so the second document also shows that reading the record again gives
        // the same input.
        const QByteArray again = CertificateDocument::pdf(record.certificateOf(order, waitMs).certificate, &error);
        QVERIFY(first == again);
        const QDateTime last = orderRuns().at(5).time;
        // The creation date is run f's time, the last unit run, in both the PDF date form and the
        // XMP form.
        QVERIFY(first.contains("/CreationDate (D:" + last.toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1()));
        QVERIFY(first.contains("xmp:CreateDate=\"" + last.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toLatin1()));
        const QByteArray today = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd")).toLatin1();
        // Today's date must not appear anywhere in the document.
        QVERIFY(!first.contains("D:" + today));
    }

    // A date or id in a form the stamp does not know is refused rather than left as Qt wrote it.
    void stampRefusesBytesWithoutItsFields()
    {
        // A PDF with neither a creation date nor an ID, which apply() must refuse.
        QByteArray pdf("%PDF-1.4\n1 0 obj\n<< /Producer (x) >>\nendobj\ntrailer\n<< /Size 2 >>\n%%EOF\n");
        QVERIFY(!PdfStamp::apply(&pdf, SampleRuns::at(1, 8), QByteArray(16, 'x')));
        QByteArray dated("<< /CreationDate (D:20261214023749Z) >>\ntrailer << /ID [ <00112233445566778899aabbccddeeff> "
                         "<00112233445566778899aabbccddeeff> ] >>");
        const int size = dated.size();
        // The 14-digit date and the 32-digit id are replaced by values of the same length, which
        // the size check confirms.
        QVERIFY(PdfStamp::apply(&dated, SampleRuns::at(1, 8), QByteArray::fromHex("0102030405060708090a0b0c0d0e0f10")));
        QCOMPARE(dated.size(), size);
        QVERIFY2(dated.contains("/CreationDate (D:" + SampleRuns::at(1, 8).toString("yyyyMMddHHmmss").toLatin1() + "Z)"),
                 dated.constData());
        QVERIFY2(dated.contains("<0102030405060708090a0b0c0d0e0f10> <0102030405060708090a0b0c0d0e0f10>"), dated.constData());
    }

    void defaultFileName_data()
    {
        QTest::addColumn<QString>("workOrder");
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << "WO-1001" << "certificate-WO-1001.pdf";
        // Characters outside the kept set become '_', and dots stay unless they lead the name, as
        // the rows below show.
        QTest::newRow("slash and space") << "A/B 7" << "certificate-A_B_7.pdf";
        QTest::newRow("dots kept") << "v1.2" << "certificate-v1.2.pdf";
        QTest::newRow("leading dot") << "..x" << "certificate-_.x.pdf";
        QTest::newRow("non-ASCII") << "Ä1" << "certificate-_1.pdf";
    }

    void defaultFileName()
    {
        QFETCH(QString, workOrder);
        QFETCH(QString, name);
        QCOMPARE(CertificateDocument::defaultFileName(workOrder), name);
    }

    // On the line's PostgreSQL server: the runs there, the events in its station_events.
    void readsTheOrderFromTheServer()
    {
        if (!TestServer::isSet())
            QSKIP("needs the PostgreSQL server that scripts/test.sh starts (LEDCONFIG_TEST_PG_* unset)");
        {
            // The block closes this connection before the record opens the server on its own.
            RecordDatabase server(TestServer::settings(QString()));
            QVERIFY2(server.isOpen(), qPrintable(server.errorText()));
            // Drops the record's tables, so runs left from earlier test runs on the shared server
            // cannot change the counts.
            QVERIFY2(server.dropRecordTables(), qPrintable(server.errorText()));
        }
        // The server settings, with a local station file in the test folder.
        ProductionRecord record(TestServer::settings(folder.filePath(QStringLiteral("server-station.sqlite"))));
        for (const RunRecord &run : orderRuns())
            record.add(run);
        record.add(otherOrderRun());
        QVERIFY(record.flush(waitMs));
        {
            RecordDatabase server(TestServer::settings(QString()));
            QVERIFY2(server.isOpen(), qPrintable(server.errorText()));
            // Events go straight into the server's station_events, as the test's own comment says
            // the server keeps them.
            for (const StationEvent &stationEvent : orderEvents()) {
                QSqlError sqlError;
                QVERIFY2(StationEvent::insert(server.db(), stationEvent, &sqlError), qPrintable(sqlError.text()));
            }
        }
        const CertificateLookup lookup = record.certificateOf(order, waitMs);
        QVERIFY2(lookup.error.isEmpty(), qPrintable(lookup.error));
        // The source text must name the server, so the lookup cannot have been answered from the
        // local file alone.
        QVERIFY2(lookup.source.contains(QStringLiteral("server")), qPrintable(lookup.source));
        checkCertificate(lookup.certificate);
        // The CSV is built in memory here rather than beside a written PDF.
        checkCsv(CertificateDocument::csv(lookup.certificate), recordedRuns(record));
    }
};

// QTEST_MAIN creates the application object and runs each private slot as a test.
QTEST_MAIN(CertificateTest)
#include "tst_Certificate.moc"

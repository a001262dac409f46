// Runs as CSV: quoting of commas, quotes and line breaks, the apostrophe before text that a
// spreadsheet would run as a formula, plain numbers and blank unknowns, and a document that
// reads back field by field.
#include "records/CsvExport.h"
#include "support/CsvText.h"

#include <QTemporaryDir>
#include <ctime>
#include <QTest>

namespace {
// Builds one record whose texts each exercise a quoting rule. The station holds a comma and
// quotes, the operator starts with '=', and the model name starts with '-' and holds a line feed.
// The settings lists hold commas, and driverHours is -1 to mark it unknown.
RunRecord sampleRun()
{
    RunRecord run;
    run.id = 42;
    run.uid = QStringLiteral("0b7e5f9c-3d1a-4c55-9a64-2f1f3c3b9e01");
    run.time = QDateTime(QDate(2024, 5, 1), QTime(12, 34, 56, 789), Qt::UTC);
    run.station = QStringLiteral("Line 2, bench \"A\"");
    run.operatorName = QStringLiteral("=HYPERLINK(\"http://example.invalid\")");
    run.interface = QStringLiteral("serial");
    run.toolSerial = QStringLiteral("FT5X2Q");
    run.modelCode = 4101;
    run.modelName = QStringLiteral("-48V\nmodule");
    run.action = QStringLiteral("program");
    run.result = QStringLiteral("ok");
    run.attempts = 2;
    run.settingsWritten = QStringLiteral("4101,1,700,");
    run.valuesReadBack = QStringLiteral("4101,1,700,");
    run.fwVersion = 3;
    run.ledModuleHours = 1000;
    run.driverHours = -1;
    run.appVersion = QStringLiteral("1.1.0");
    return run;
}

// Returns the file's bytes, or a marker that no document equals, so a failed open fails the
// comparison instead of matching empty content.
QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}
}

class CsvExportTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void textField_data()
    {
        // Each row gives the expected field for a text. A text holding a comma, quote or line
        // break is quoted, with inner quotes doubled. A text whose first character is =, +, -, @,
        // tab or carriage return gets an apostrophe in front. A text needing both gets both.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("field");
        QTest::newRow("plain") << "Bench 1" << "Bench 1";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("comma") << "a,b" << "\"a,b\"";
        QTest::newRow("quotes doubled") << "say \"hi\"" << "\"say \"\"hi\"\"\"";
        QTest::newRow("line feed") << "two\nlines" << "\"two\nlines\"";
        QTest::newRow("CRLF") << "two\r\nlines" << "\"two\r\nlines\"";
        QTest::newRow("equals") << "=1+1" << "'=1+1";
        QTest::newRow("plus") << "+1" << "'+1";
        QTest::newRow("minus") << "-1" << "'-1";
        QTest::newRow("at") << "@SUM(A1)" << "'@SUM(A1)";
        QTest::newRow("tab") << "\t=1" << "'\t=1";
        // A leading carriage return gets the apostrophe, and because it is also a line break the
        // field is quoted. The apostrophe therefore sits inside the opening quote.
        QTest::newRow("carriage return first") << "\r=1" << "\"'\r=1\"";
        // The apostrophe is added before quoting, so it lands inside the quotes, and the quotes
        // around x are doubled.
        QTest::newRow("formula with comma and quotes") << "=SUM(A1,\"x\")" << "\"'=SUM(A1,\"\"x\"\")\"";
        // Only the first character decides the apostrophe, so a sign later in the text leaves it
        // as it is.
        QTest::newRow("formula sign later") << "A=1+1" << "A=1+1";
        // A leading apostrophe is no formula sign, so no second one is added.
        QTest::newRow("apostrophe first stays") << "'quoted" << "'quoted";
    }

    void textField()
    {
        QFETCH(QString, text);
        QFETCH(QString, field);
        QCOMPARE(CsvExport::textField(text), field);
    }

    void numbersStayPlainAndUnknownsAreBlank()
    {
        const QStringList fields = CsvExport::line(sampleRun()).split(QLatin1Char(','));
        // header() gives the column names in field order, so indexOf turns a name into its field
        // position in the line.
        const QStringList header = CsvExport::header();
        // The line splits cleanly at these columns: none of the fields before them holds a comma.
        QCOMPARE(fields.at(header.indexOf("id")), QString("42"));
        // The time is written in UTC with milliseconds and a Z suffix.
        QCOMPARE(fields.at(header.indexOf("time")), QString("2024-05-01T12:34:56.789Z"));

        // Clearing every text that holds a comma lets the whole line split into exactly as many
        // fields as the header has.
        RunRecord unknown = sampleRun();
        unknown.station = unknown.operatorName = unknown.modelName = unknown.settingsWritten =
            unknown.valuesReadBack = QString();
        // -1 marks an unknown number, written as an empty field. Attempts keeps its 2, showing
        // that only the unknown columns go blank.
        unknown.modelCode = -1;
        unknown.fwVersion = -1;
        unknown.ledModuleHours = -1;
        const QStringList plain = CsvExport::line(unknown).split(QLatin1Char(','));
        QCOMPARE(plain.size(), header.size());
        QCOMPARE(plain.at(header.indexOf("model_code")), QString());
        QCOMPARE(plain.at(header.indexOf("fw_version")), QString());
        QCOMPARE(plain.at(header.indexOf("led_module_hours")), QString());
        QCOMPARE(plain.at(header.indexOf("driver_hours")), QString());
        QCOMPARE(plain.at(header.indexOf("attempts")), QString("2"));

        // 0 is a real value and is written as 0, not blank. A value past the signed 32-bit range
        // is written in full.
        unknown.modelCode = 0;
        unknown.fwVersion = 0;
        unknown.driverHours = 4294967295LL;
        const QStringList zeros = CsvExport::line(unknown).split(QLatin1Char(','));
        QCOMPARE(zeros.at(header.indexOf("model_code")), QString("0"));
        QCOMPARE(zeros.at(header.indexOf("fw_version")), QString("0"));
        QCOMPARE(zeros.at(header.indexOf("driver_hours")), QString("4294967295"));
    }

    void documentReadsBackFieldByField()
    {
        RunRecord second = sampleRun();
        second.id = 43;
        second.station = QStringLiteral("@station");
        second.modelName = QStringLiteral("Nürnberg – 100 W");
        // The document holds the header followed by one line per record, and it ends with CRLF.
        const QByteArray document = CsvExport::document({sampleRun(), second});
        QVERIFY(document.endsWith("\r\n"));

        QList<QStringList> lines;
        // CsvText::parse undoes the quoting, so each expected field is the text as stored after
        // the apostrophe guard.
        QVERIFY(CsvText::parse(document, &lines));
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines.at(0), CsvExport::header());
        // Quoted texts come back with commas, quotes and line feeds intact. The operator and model
        // name keep their added apostrophe, and driverHours of -1 is empty. The column after the
        // app version and the unit columns are blank, except rework, which is written 0 for false.
        const QStringList expected{"42",
                                   "0b7e5f9c-3d1a-4c55-9a64-2f1f3c3b9e01",
                                   "2024-05-01T12:34:56.789Z",
                                   "Line 2, bench \"A\"",
                                   "'=HYPERLINK(\"http://example.invalid\")",
                                   "serial",
                                   "FT5X2Q",
                                   "4101",
                                   "'-48V\nmodule",
                                   "program",
                                   "ok",
                                   "2",
                                   "4101,1,700,",
                                   "4101,1,700,",
                                   "3",
                                   "1000",
                                   "",
                                   "1.1.0",
                                   "",
                                   "",
                                   "",
                                   "",
                                   "0",
                                   "",
                                   ""};
        QCOMPARE(lines.at(1), expected);
        // A station's unit: its serial guarded as any text, rework as 1.
        RunRecord unit = sampleRun();
        unit.unitSerial = QStringLiteral("+SN,0001");
        unit.workOrder = QStringLiteral("WO-7");
        unit.recipeHash = QStringLiteral("ab12");
        unit.rework = true;
        unit.label = QStringLiteral("printed");
        unit.durationMs = 5120;
        QList<QStringList> unitLines;
        // A one-record document parses to the header plus this record's line at index 1.
        QVERIFY(CsvText::parse(CsvExport::document({unit}), &unitLines));
        // mid from unit_serial takes that column and every one after it, so these six are the last
        // columns of the line.
        QCOMPARE(unitLines.at(1).mid(CsvExport::header().indexOf("unit_serial")),
                 (QStringList{"'+SN,0001", "WO-7", "ab12", "1", "printed", "5120"}));
        // Field 3 is the station. A leading @ gets the apostrophe there too.
        QCOMPARE(lines.at(2).at(3), QString("'@station"));
        // Field 8 is the model name. Its non-ASCII characters come back unchanged after writing
        // and parsing.
        QCOMPARE(lines.at(2).at(8), QString::fromUtf8("Nürnberg – 100 W"));
    }

    void writeReplacesTheFileWhole()
    {
        // The temporary folder and its contents are removed when the test ends.
        QTemporaryDir folder;
        const QString path = folder.filePath("runs.csv");
        QFile earlier(path);
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        // The earlier file is longer than the new document. Equal content afterwards shows that
        // none of the old bytes remain past the new end.
        earlier.write(QByteArray(10000, 'x'));
        earlier.close();

        QString errorText;
        // write reports success through its return value and leaves errorText empty when it
        // succeeds.
        QVERIFY(CsvExport::write(path, {sampleRun()}, &errorText));
        QCOMPARE(contentOf(path), CsvExport::document({sampleRun()}));
        QVERIFY(errorText.isEmpty());
    }

    void writeIntoAMissingFolderReportsIt()
    {
        QTemporaryDir folder;
        QString errorText;
        // The parent folder does not exist, so write fails, fills errorText and leaves no file
        // behind.
        QVERIFY(!CsvExport::write(folder.filePath("missing/runs.csv"), {sampleRun()}, &errorText));
        QVERIFY(!errorText.isEmpty());
        QVERIFY(!QFile::exists(folder.filePath("missing/runs.csv")));
    }

    // Stored times read the same as the general ISO 8601 reader reads them, and shown local
    // times agree with Qt's own conversion, across daylight-saving changes and odd offsets.
    void timesReadAndShownAsTheGeneralFormsDo_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::newRow("Berlin") << QByteArray("Europe/Berlin");
        QTest::newRow("Kolkata") << QByteArray("Asia/Kolkata");
        QTest::newRow("Lord Howe") << QByteArray("Australia/Lord_Howe");
        QTest::newRow("New York") << QByteArray("America/New_York");
    }

    void timesReadAndShownAsTheGeneralFormsDo()
    {
        QFETCH(QByteArray, zone);
        // TZ is saved here and restored at the end. tzset makes the C library reread it, so local
        // conversions follow the row's zone.
        const QByteArray before = qgetenv("TZ");
        qputenv("TZ", zone);
        tzset();
        // Around each year's changes, every seven minutes and a second.
        for (const QDateTime &start : {QDateTime(QDate(2024, 3, 9), QTime(0, 0), Qt::UTC),
                                       QDateTime(QDate(2024, 3, 30), QTime(0, 0), Qt::UTC),
                                       QDateTime(QDate(2024, 4, 6), QTime(0, 0), Qt::UTC),
                                       QDateTime(QDate(2024, 10, 5), QTime(0, 0), Qt::UTC),
                                       QDateTime(QDate(2024, 10, 26), QTime(0, 0), Qt::UTC),
                                       QDateTime(QDate(2024, 11, 2), QTime(0, 0), Qt::UTC)}) {
            // 24 * 60 * 3 / 7 is 617 steps of 421 s (seven minutes and a second), about 72 hours
            // from each start. Adding step % 1000 ms varies the milliseconds as well.
            for (int step = 0; step < 24 * 60 * 3 / 7; ++step) {
                const QDateTime utc = start.addSecs(step * 421).addMSecs(step % 1000);
                const QString stored = RunRecord::timeText(utc);
                // The stored text must read back to the same instant that Qt's ISO reader with
                // milliseconds gives for it.
                QCOMPARE(RunRecord::timeFromText(stored), QDateTime::fromString(stored, Qt::ISODateWithMs).toUTC());
                const QDateTime local = utc.toLocalTime();
                const int minutes = local.offsetFromUtc() / 60;
                // The expected text is the local date and time, then the offset as a sign with
                // two-digit hours and minutes. Kolkata's 330 minutes, for example, gives +05:30.
                const QString expected = local.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss "))
                                         + (minutes < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                                         + QStringLiteral("%1:%2")
                                               .arg(qAbs(minutes) / 60, 2, 10, QLatin1Char('0'))
                                               .arg(qAbs(minutes) % 60, 2, 10, QLatin1Char('0'));
                QCOMPARE(RunRecord::localTimeText(utc), expected);
            }
        }
        // A text without milliseconds is still read.
        QCOMPARE(RunRecord::timeFromText(QStringLiteral("2024-05-01T08:00:00Z")),
                 QDateTime(QDate(2024, 5, 1), QTime(8, 0), Qt::UTC));
        // Month 13 gives an invalid QDateTime rather than a rolled-over date.
        QVERIFY(!RunRecord::timeFromText(QStringLiteral("2024-13-01T08:00:00.000Z")).isValid());
        // An empty saved TZ is treated as unset and removed, not set to empty.
        if (before.isEmpty())
            qunsetenv("TZ");
        else
            qputenv("TZ", before);
        tzset();
    }
};

QTEST_GUILESS_MAIN(CsvExportTest)
#include "tst_CsvExport.moc"

// A listing's runs written straight from their bytes: the CSV line and the JSON object of a run
// are byte for byte what CsvExport and Qt's JSON writer make of it, for awkward values too, and
// runs read from a real SQLite file through SQLite's own interface come out as runs read
// through Qt's driver do, also values of a type the column does not expect.
#include "records/CsvExport.h"
#include "records/ProductionRecord.h"
#include "records/RecordSchema.h"
#include "records/RunColumns.h"
#include "records/RunFields.h"
#include "records/RunsTable.h"
#include "support/RecordDatabase.h"
#include "support/SampleRuns.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

namespace {
// The limit, in milliseconds, that flush gets in this file: sixty seconds.
const int waitMs = 60000;

// The run as one JSON object as the listing wrote it before: a QJsonObject of every column.
QByteArray qtJson(const RunRecord &run)
{
    // QJsonObject keeps its keys sorted, so the reference object comes out in key order, not
    // column order, and RunWriter::jsonObject has to emit that same order to match byte for byte.
    QJsonObject object;
    for (const RunColumn &column : RunColumns::all()) {
        const QVariant value = column.get(run);
        const QString name = QString::fromLatin1(column.name);
        // Each column kind maps to one JSON shape; a kind added to RunColumn without a case here
        // would leave that column out of the reference object.
        switch (column.kind) {
        case RunColumn::Kind::Text:
            object.insert(name, value.toString());
            break;
        case RunColumn::Kind::Time:
            object.insert(name, RunRecord::timeText(value.toDateTime()));
            break;
        case RunColumn::Kind::Number:
        case RunColumn::Kind::RowNumber:
            // Any negative number stands for unknown and becomes JSON null, so -1 and -7 both give
            // null while 0 stays 0.
            object.insert(name, value.toLongLong() < 0 ? QJsonValue() : QJsonValue(value.toLongLong()));
            break;
        }
    }
    // Compact output has no spaces and no trailing newline, so the row test appends its own
    // newline after each object.
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QByteArray csvOf(const RunFields &fields)
{
    QByteArray line;
    // RunWriter appends to the buffer it is given rather than replacing it, which the row test
    // relies on when it gathers every line into one buffer; here the buffer starts empty.
    RunWriter::csvLine(fields, &line);
    return line;
}

QByteArray jsonOf(const RunFields &fields)
{
    QByteArray object;
    RunWriter::jsonObject(fields, &object);
    return object;
}

// Every text column of the run holds the text.
RunRecord withText(const QString &text)
{
    RunRecord run = SampleRuns::make(QStringLiteral("awkward"), SampleRuns::at(2, 9), 4101, QStringLiteral("ok"));
    // A non-zero id keeps the RowNumber column from being written as 0.
    run.id = 7;
    // All text columns share the one value, so a single run checks the escaping of every text
    // field at once.
    for (const RunColumn &column : RunColumns::all())
        if (column.kind == RunColumn::Kind::Text)
            column.set(run, text);
    return run;
}

QVector<int> allColumns()
{
    // Indices 0 to size minus 1 in RunColumns order, which asks eachRow for every column.
    QVector<int> columns;
    for (int i = 0; i < RunColumns::all().size(); ++i)
        columns << i;
    return columns;
}
}

class RunFieldsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void awkwardTextIsWrittenAsBefore_data()
    {
        QTest::addColumn<QString>("text");
        // Quotes, backslashes, control and non-ASCII characters, and leading =, -, @ or tab all
        // exercise CSV quoting and JSON escaping; whatever CsvExport and Qt make of them is the
        // expected output.
        QTest::newRow("plain") << "Bench 1";
        QTest::newRow("empty") << "";
        QTest::newRow("quotes") << "say \"hi\", \"there\"";
        QTest::newRow("backslashes") << "C:\\tools\\\\x \\u0041";
        QTest::newRow("line breaks and tab") << "a\nb\r\nc\td";
        QTest::newRow("other control characters") << QString::fromLatin1("\x01\x08\x0c\x1b\x1f\x7f end");
        QTest::newRow("C1 control") << QString(QChar(0x85)) + QStringLiteral("x");
        QTest::newRow("non-ASCII") << QString::fromUtf8("Stra\xC3\x9F" "e \xE2\x82\xAC 5 \xF0\x9F\x92\xA1");
        QTest::newRow("formula") << "=SUM(A1:A3)";
        QTest::newRow("formula after a tab") << "\t=1";
        QTest::newRow("minus") << "-1";
        QTest::newRow("at") << "@x,y";
        QTest::newRow("only a quote") << "\"";
        QTest::newRow("slash") << "a/b</script>";
    }

    void awkwardTextIsWrittenAsBefore()
    {
        QFETCH(QString, text);
        const RunRecord run = withText(text);
        RunFields fields;
        RunFields::fromRun(run, &fields);
        // Both byte writers work from the same RunFields, filled once from the run.
        QCOMPARE(csvOf(fields), CsvExport::lineBytes(run));
        QCOMPARE(jsonOf(fields), qtJson(run));
    }

    void numbersAreWrittenAsBefore_data()
    {
        QTest::addColumn<qint64>("number");
        QTest::newRow("zero") << qint64(0);
        QTest::newRow("one") << qint64(1);
        QTest::newRow("unknown") << qint64(-1);
        QTest::newRow("below unknown") << qint64(-7);
        QTest::newRow("large") << qint64(4294967296LL);
        // 2^53 and 2^53 + 1 sit on either side of the largest range where a double holds every
        // integer.
        QTest::newRow("exact in a double") << (qint64(1) << 53);
        QTest::newRow("beyond a double") << (qint64(1) << 53) + 1;
    }

    void numbersAreWrittenAsBefore()
    {
        QFETCH(qint64, number);
        RunRecord run = withText(QStringLiteral("x"));
        // Every Number and RowNumber column, the id included, gets the same value.
        for (const RunColumn &column : RunColumns::all())
            if (column.kind == RunColumn::Kind::Number || column.kind == RunColumn::Kind::RowNumber)
                column.set(run, QVariant(number));
        RunFields fields;
        RunFields::fromRun(run, &fields);
        QCOMPARE(csvOf(fields), CsvExport::lineBytes(run));
        QCOMPARE(jsonOf(fields), qtJson(run));
    }

    void anUnknownTimeIsWrittenAsBefore()
    {
        RunRecord run = withText(QStringLiteral("x"));
        // A null QDateTime goes through RunRecord::timeText on the reference side.
        run.time = QDateTime();
        RunFields fields;
        RunFields::fromRun(run, &fields);
        QCOMPARE(csvOf(fields), CsvExport::lineBytes(run));
        QCOMPARE(jsonOf(fields), qtJson(run));
    }

    // Rows of a real file, read as bytes, against the same rows read into runs through Qt's
    // driver: plain runs, awkward text, and values a damaged or hand-edited file may hold (a
    // time in another form or none, a number as text or a fraction, text as a number, NULL,
    // bytes that are no UTF-8).
    void rowsReadFromAFileAreWrittenAsRunsReadThroughQt()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath("rows.sqlite");
        {
            RecordDatabase file(path);
            int version = 0;
            QSqlError error;
            // Outcome::Ready is required before rows are inserted, since the runs table comes from
            // the schema.
            QCOMPARE(RecordSchema::prepare(file.db(), &version, &error), RecordSchema::Outcome::Ready);
            RunsTable table(file.db());
            int n = 0;
            for (const QString &text : {QStringLiteral("plain"), QStringLiteral("a \"quoted\", \\ line\n"),
                                        QString::fromUtf8("\xC3\x9C\x01\xE2\x82\xAC"), QString(), QStringLiteral("=1")}) {
                RunRecord run = withText(text);
                run.uid = QStringLiteral("r%1").arg(++n);
                run.time = SampleRuns::at(1, n);
                // r4 gets -1, the unknown model code, so one row carries an unknown number from
                // the start.
                run.modelCode = n == 4 ? -1 : 4101;
                QVERIFY2(table.insert(run), qPrintable(table.lastError().text()));
            }
            // These edits go around RunsTable: r3 gets a time without milliseconds, r4 text that
            // is no time, r2 numbers given as text and as a fraction and text columns given as
            // numbers, r1 the hex literals, a NULL and a number in rework, r5 a code that needs
            // more than 32 bits.
            const QStringList edits{
                "UPDATE runs SET time = '2024-05-01T03:00:00Z' WHERE uid = 'r3'",
                "UPDATE runs SET time = 'not a time' WHERE uid = 'r4'",
                "UPDATE runs SET attempts = '3', fw_version = 2.5, led_module_hours = 'many', station = 12, "
                "operator = 1.5 WHERE uid = 'r2'",
                "UPDATE runs SET reason = CAST(x'66ff6f' AS TEXT), label = x'6869', driver_hours = NULL, "
                "rework = 5 WHERE uid = 'r1'",
                "UPDATE runs SET model_code = 9876543210 WHERE uid = 'r5'"};
            for (const QString &edit : edits)
                QVERIFY2(file.exec(edit), qPrintable(file.errorText()));
        }
        RecordSettings settings;
        // Only the file is set on these settings.
        settings.file = path;
        ProductionRecord record(settings);
        QByteArray csvBefore;
        QByteArray jsonBefore;
        // Reference pass: each run read through Qt's driver is written by CsvExport and qtJson,
        // one JSON object per line.
        const RecordExport runs = record.eachRun(RecordFilter(), [&](const RunRecord &run) {
            csvBefore += CsvExport::lineBytes(run);
            jsonBefore += qtJson(run) + '\n';
            return true;
        });
        QVERIFY2(runs.error.isEmpty(), qPrintable(runs.error));
        QCOMPARE(runs.runs, 5);
        QByteArray csvNow;
        QByteArray jsonNow;
        // The byte pass uses the same filter and all columns, so its rows must come in the same
        // order and give the same bytes.
        const RecordExport rows = record.eachRow(RecordFilter(), allColumns(), [&](const RunFields &fields) {
            RunWriter::csvLine(fields, &csvNow);
            RunWriter::jsonObject(fields, &jsonNow);
            jsonNow += '\n';
            return true;
        });
        QVERIFY2(rows.error.isEmpty(), qPrintable(rows.error));
        QCOMPARE(rows.runs, runs.runs);
        QCOMPARE(csvNow, csvBefore);
        QCOMPARE(jsonNow, jsonBefore);
    }

    // Only the columns asked for are read; a stop from the sink ends the reading.
    void aRowHoldsTheColumnsAskedForAndCanStopTheReading()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath("few.sqlite");
        RecordSettings settings;
        settings.file = path;
        ProductionRecord record(settings);
        // flush has to finish before eachRow, or the runs may not be in the file yet.
        for (const RunRecord &run : SampleRuns::mixed())
            record.add(run);
        QVERIFY(record.flush(waitMs));
        const int uid = RunColumns::indexOf("uid");
        const int attempts = RunColumns::indexOf("attempts");
        QVERIFY(uid >= 0 && attempts >= 0);
        QStringList uids;
        QList<qint64> counts;
        const RecordExport rows = record.eachRow(RecordFilter(), {uid, attempts}, [&](const RunFields &fields) {
            // A field's text is UTF-8 bytes with a length, read here without any conversion in
            // between.
            uids << QString::fromUtf8(fields[uid].text, fields[uid].size);
            counts << fields[attempts].number;
            // The sink returns false on its fourth row, so exactly four rows are read even though
            // mixed holds more.
            return uids.size() < 4;
        });
        QVERIFY2(rows.error.isEmpty(), qPrintable(rows.error));
        // Rows come newest first, so the first four are the last four of mixed, in reverse.
        QCOMPARE(uids, (QStringList{"f", "e", "d", "c"}));
        const QVector<RunRecord> mixed = SampleRuns::mixed();
        QCOMPARE(counts, (QList<qint64>{mixed.at(5).attempts, mixed.at(4).attempts, mixed.at(3).attempts,
                                        mixed.at(2).attempts}));
        // An unknown column name gives -1 rather than a valid index.
        QCOMPARE(RunColumns::indexOf("no such column"), -1);
    }
};

// The test runs without a GUI, under a QCoreApplication.
QTEST_GUILESS_MAIN(RunFieldsTest)
#include "tst_RunFields.moc"

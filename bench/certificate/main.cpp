// A work order of many units in a record file, written as one transaction; then its certificate
// is written as the command line writes it, timed: the record's one query, the PDF and the CSV.
//   bench-certificate [--units N] [--keep FOLDER]
#include "records/ProductionRecord.h"
#include "records/RunsTable.h"
#include "records/SqlSteps.h"
#include "reports/CertificateDocument.h"

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSqlDatabase>
#include <QTemporaryDir>

#include <cstdio>

namespace {
const QString order = QStringLiteral("WO-BENCH-1");
const QString recipe = QStringLiteral("4102,1,1050,1,20.00,5.00,30,1,0,10,20,30,40,50,60,70,100,95,90,85,80,75,70,"
                                      "65,1,0,20,9.0,1.0,0,18,100,80,60,80,100,2.0,2.0,2.0,2.0,4.0,");
// Recorded as the attempts of each failed run, while a passed run records 1.
const int attemptsLimit = 11;

// One unit in twenty fails its first run and passes the second; one in two hundred never passes.
QVector<RunRecord> unitRuns(int unit, const QDateTime &start)
{
    QVector<RunRecord> runs;
    // Unit 3 gets two tries, the first failing and the second passing. Unit 7 gets two tries and
    // both fail, since passes below excludes unit % 200 == 7. Unit 0 gets one passing try, and
    // unit 203 gets two because 203 % 20 is 3.
    const int tries = unit % 200 == 7 ? 2 : unit % 20 == 3 ? 2 : 1;
    for (int attempt = 0; attempt < tries; ++attempt) {
        RunRecord run;
        run.uid = QStringLiteral("bench-%1-%2").arg(unit).arg(attempt);
        // Units are 6 s apart with 3 s per retry, so runs keep unit order; for example, unit 5's
        // second attempt falls 33 s after start.
        run.time = start.addSecs(unit * 6 + attempt * 3);
        // Stations alternate by unit parity, and tool serials cycle through FT1 to FT4.
        run.station = QStringLiteral("Line 1 station %1").arg(unit % 2 + 1);
        run.operatorName = unit < 5000 ? QStringLiteral("Ana") : QStringLiteral("Ben");
        run.interface = QStringLiteral("serial");
        run.toolSerial = QStringLiteral("FT%1").arg(unit % 4 + 1);
        run.modelCode = 4102;
        run.modelName = QStringLiteral("AXL-150W");
        run.action = QStringLiteral("program");
        const bool passes = unit % 200 != 7 && attempt == tries - 1;
        run.result = passes ? QStringLiteral("ok") : QStringLiteral("verify-failed");
        run.attempts = passes ? 1 : attemptsLimit;
        run.settingsWritten = recipe;
        // Only a passing run has read-back values and no reason.
        run.valuesReadBack = passes ? recipe : QString();
        run.reason = passes ? QString() : QStringLiteral("outputCurrent read back 1049, written 1050");
        run.fwVersion = 12;
        run.appVersion = QStringLiteral("1.1.0");
        run.unitSerial = QStringLiteral("SN%1").arg(100000 + unit);
        run.workOrder = order;
        run.recipeHash = QStringLiteral("3b7e0c52a1f94d6e8c2b1a0f9e8d7c6b5a4f3e2d1c0b9a8f7e6d5c4b3a291807");
        runs.append(run);
    }
    return runs;
}

// The record's tables made by the record itself, then the runs in one transaction.
bool fill(const QString &file, int units, QString *error)
{
    {
        RecordSettings settings;
        settings.file = file;
        ProductionRecord record(settings);
        // A non-empty answer is taken as failure, and the record's lastError becomes the error
        // reported.
        if (!record.storeProblem(60000).isEmpty()) {
            *error = record.lastError();
            return false;
        }
    }
    // The record is destroyed at the end of the block above, before the direct connection opens
    // the same file.
    bool filled = false;
    {
        // A named connection keeps clear of Qt's default one. It is opened in this inner block so
        // the QSqlDatabase object is gone before removeDatabase runs.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench-fill"));
        db.setDatabaseName(file);
        QSqlError sqlError;
        if (db.open() && SqlSteps::begin(db, &sqlError)) {
            RunsTable table(db);
            const QDateTime start(QDate(2026, 12, 1), QTime(6, 0), Qt::UTC);
            filled = true;
            // The && chain stops inserting at the first failed insert, and the loop then ends.
            for (int unit = 0; unit < units && filled; ++unit)
                for (const RunRecord &run : unitRuns(unit, start))
                    filled = filled && table.insert(run);
            // Commits only if every insert succeeded; otherwise the transaction is left
            // uncommitted and the table's and SQL errors are reported together.
            filled = filled && SqlSteps::commit(db, &sqlError);
            if (!filled)
                *error = table.lastError().text() + sqlError.text();
        } else {
            *error = db.lastError().text() + sqlError.text();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench-fill"));
    return filled;
}
}

int main(int argc, char *argv[])
{
    // An explicitly chosen platform is kept, while offscreen lets the bench run with no display.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("units"), QStringLiteral("Units of the order (default 10000)."), QStringLiteral("N"),
                      QStringLiteral("10000")});
    parser.addOption({QStringLiteral("keep"), QStringLiteral("Write the record and the certificate into this folder."),
                      QStringLiteral("FOLDER")});
    parser.process(app);
    // A value that is not a number gives 0, which the units < 1 check below rejects.
    const int units = parser.value(QStringLiteral("units")).toInt();
    QTemporaryDir temporary;
    // The temporary folder goes when the bench exits, while a --keep folder keeps the record and
    // certificate.
    const QString folder = parser.isSet(QStringLiteral("keep")) ? parser.value(QStringLiteral("keep")) : temporary.path();
    const QString file = folder + QStringLiteral("/certificate-bench.sqlite");
    // Removes a record left by an earlier run into the same --keep folder, so the order starts
    // empty.
    QFile::remove(file);

    QString error;
    if (units < 1 || !fill(file, units, &error)) {
        std::fprintf(stderr, "The record could not be filled: %s\n", qPrintable(error));
        return 1;
    }
    RecordSettings settings;
    settings.file = file;
    ProductionRecord record(settings);
    QElapsedTimer timer;
    timer.start();
    const CertificateLookup lookup = record.certificateOf(order, 600000);
    // The timer keeps running, so the total below covers both the read and the writing of the PDF
    // and CSV.
    const double readSeconds = timer.nsecsElapsed() / 1e9;
    if (!lookup.error.isEmpty() || !lookup.certificate.known()) {
        std::fprintf(stderr, "The record could not be read: %s\n", qPrintable(lookup.error));
        return 1;
    }
    const QString pdf = folder + QStringLiteral("/") + CertificateDocument::defaultFileName(order);
    int pages = 0;
    if (!CertificateDocument::write(lookup.certificate, pdf, &error, &pages)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    const double seconds = timer.nsecsElapsed() / 1e9;
    std::printf("units %d, runs %d, pages %d, PDF %.1f MB, CSV %.1f MB\n", lookup.certificate.yield().units,
                int(lookup.certificate.runs.size()), pages, QFileInfo(pdf).size() / 1e6,
                QFileInfo(CertificateDocument::csvPathOf(pdf)).size() / 1e6);
    // Judges the total time against the goal: for example, 8.40 s prints "met" and 10.01 s prints
    // "not met".
    std::printf("read %.2f s, certificate written %.2f s (goal: at most 10 s for 10,000 units): %s\n", readSeconds,
                seconds, seconds <= 10.0 ? "met" : "not met");
    return 0;
}

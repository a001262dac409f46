// The station's checks of a scanned unit on a station's own file: the interlock looks at every
// run of the serial, whatever its work order, and a label's product must be the order's model.
#include "records/ProductionRecord.h"
#include "station/SerialRule.h"
#include "station/UnitCheck.h"
#include "station/WorkOrder.h"
#include "support/SampleProfiles.h"
#include "support/SampleRuns.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Bound, in milliseconds, for the record's flush and for the check; it is long so that a slow
// machine does not fail a row.
const int waitMs = 10000;

// Builds a run of model 4102 timed now, with the unit's serial and work order set; result "ok" is
// what the rows treat as a pass.
RunRecord unitRun(const QString &uid, const QString &serial, const QString &order, const QString &result)
{
    RunRecord run = SampleRuns::make(uid, QDateTime::currentDateTimeUtc(), 4102, result);
    run.unitSerial = serial;
    run.workOrder = order;
    return run;
}
}

class UnitCheckTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs before every row of every test and rewrites recipe.txt with the model 4102 profile,
    // since opening with WriteOnly truncates the file; each row's work order is opened against it.
    void init()
    {
        QVERIFY(folder.isValid());
        recipe = folder.filePath("recipe.txt");
        QFile file(recipe);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(SampleProfiles::model4102().toText().toUtf8());
    }

    // Unit SN-7001 has one earlier run: a pass under passedUnder, or, for the row "failed", only a
    // failed run under WO-1. A pass under any order, or under none, blocks a new programming
    // unless rework is chosen.
    void interlockLooksAtEveryOrder_data()
    {
        QTest::addColumn<QString>("passedUnder");   // the order the unit passed under; empty: it never passed
        QTest::addColumn<QString>("scannedUnder");
        QTest::addColumn<bool>("rework");
        QTest::addColumn<int>("verdict");
        QTest::newRow("passed under this order") << "WO-1" << "WO-1" << false << int(UnitCheck::Verdict::ProgrammedBefore);
        QTest::newRow("passed under another order") << "WO-1" << "WO-2" << false
                                                    << int(UnitCheck::Verdict::ProgrammedBefore);
        QTest::newRow("passed with no order") << "" << "WO-2" << false << int(UnitCheck::Verdict::ProgrammedBefore);
        QTest::newRow("rework under another order") << "WO-1" << "WO-2" << true << int(UnitCheck::Verdict::Accepted);
        QTest::newRow("only failed before") << "failed" << "WO-2" << false << int(UnitCheck::Verdict::Accepted);
    }

    void interlockLooksAtEveryOrder()
    {
        QFETCH(QString, passedUnder);
        QFETCH(QString, scannedUnder);
        QFETCH(bool, rework);
        QFETCH(int, verdict);
        RecordSettings settings;
        // Each row gets its own file, named after its data tag, so the runs of one row never reach
        // the interlock of the next.
        settings.file = folder.filePath(QStringLiteral("%1.sqlite").arg(QLatin1String(QTest::currentDataTag())));
        settings.station = QStringLiteral("Station 1");
        ProductionRecord record(settings);
        // "failed" is a marker of this table, not an order name.
        if (passedUnder == "failed")
            record.add(unitRun("u1", "SN-7001", "WO-1", "verify-failed"));
        else
            record.add(unitRun("u1", "SN-7001", passedUnder, "ok"));
        // Puts a passed run of another serial under the scanned order, so that order has a run of
        // its own on the file.
        record.add(unitRun("u2", "SN-7002", scannedUnder, "ok"));
        // The check reads the file, so the added runs must be written before it runs.
        QVERIFY(record.flush(waitMs));

        WorkOrder order;
        QString problem;
        // Opens the scanned order for 10 units against the recipe; on failure the reason is
        // printed.
        QVERIFY2(WorkOrder::open(scannedUnder, recipe, 10, &order, &problem), qPrintable(problem));
        const UnitCheck::Outcome outcome = UnitCheck::check(record, order, "SN-7001", rework, waitMs);
        QCOMPARE(int(outcome.verdict), verdict);
        // The refusal must name the order of the earlier pass, or "none" when that pass had no
        // order.
        if (outcome.verdict == UnitCheck::Verdict::ProgrammedBefore)
            QVERIFY2(outcome.text.contains(passedUnder.isEmpty() ? "none" : passedUnder), qPrintable(outcome.text));
    }

    void labelsProductMustBeTheOrdersModel_data()
    {
        QTest::addColumn<QString>("scan");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<QString>("serialOrReason");
        QTest::newRow("the order's model") << "P4102-S000123" << true << "S000123";
        QTest::newRow("another model") << "P4103-S000123" << false << "the label is of model 4103, the work order makes 4102";
        QTest::newRow("no match") << "S000123" << false << "is not a serial of this line";
    }

    void labelsProductMustBeTheOrdersModel()
    {
        QFETCH(QString, scan);
        QFETCH(bool, taken);
        QFETCH(QString, serialOrReason);
        // The named groups split a label: "P4102-S000123" gives product 4102 and serial S000123,
        // and the product is then compared with the 4102 passed to serialOf.
        const SerialRule rule(QStringLiteral("P(?<product>\\d{4})-(?<serial>S\\d{6})"));
        QVERIFY(rule.isValid());
        QString serial;
        QString error;
        // serialOf returns whether the label is taken; on success it fills the serial, otherwise
        // the error text.
        QCOMPARE(rule.serialOf(scan, 4102, &serial, &error), taken);
        if (taken)
            QCOMPARE(serial, serialOrReason);
        else
            QVERIFY2(error.contains(serialOrReason), qPrintable(error));
    }

private:
    QTemporaryDir folder;
    QString recipe;
};

QTEST_GUILESS_MAIN(UnitCheckTest)
#include "tst_UnitCheck.moc"

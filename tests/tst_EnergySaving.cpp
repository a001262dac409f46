// The energy-saving figure of the smart dim schedule: truncated total, saved share, label text.
#include "curvepoints/EnergySaving.h"
#include "support-gui/SmartDimSteps.h"

#include <QTest>

namespace {
// Twelve hours in all; with every level at 100 each hour counts 100, so the default schedule's
// total is 1200.
const QList<double> defaultDurations{2.0, 3.0, 2.0, 3.0, 2.0};
}

class EnergySavingTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void text_data()
    {
        QTest::addColumn<QList<int>>("levels");
        QTest::addColumn<QList<double>>("durations");
        QTest::addColumn<QString>("expected");

        // Saved 3 x 20 + 2 x 40 + 3 x 30 = 230 of 1200, which is 19.1666...%, shown with two
        // decimals as 19.17%.
        QTest::newRow("form defaults") << QList<int>{100, 80, 60, 70, 100} << defaultDurations << "19.17%";
        QTest::newRow("all at 100") << QList<int>{100, 100, 100, 100, 100} << defaultDurations << "0.00%";
        // Each hour at 10 saves 90 of 100, so 1080 of 1200 is saved: 90.00%.
        QTest::newRow("all at 10") << QList<int>{10, 10, 10, 10, 10} << defaultDurations << "90.00%";
        // Two hours at 99: total 200, saved 2, so a single point below full output already shows
        // 1.00%.
        QTest::newRow("99 already saves") << QList<int>{99} << QList<double>{2.0} << "1.00%";
        QTest::newRow("one half-hour step") << QList<int>{50} << QList<double>{0.5} << "50.00%";
        // total 229 (truncated), saved 2.3 x 50 = 115: 50.218...%
        QTest::newRow("truncated total raises the share") << QList<int>{50} << QList<double>{2.3} << "50.22%";
        // Total 20 x 100 = 2000, saved 4 x (90 + 80 + 70 + 60 + 50) = 1400: 70.00%.
        QTest::newRow("longest schedule") << QList<int>{10, 20, 30, 40, 50} << QList<double>{4, 4, 4, 4, 4}
                                          << "70.00%";
    }

    void text()
    {
        QFETCH(QList<int>, levels);
        QFETCH(QList<double>, durations);
        QFETCH(QString, expected);
        QCOMPARE(EnergySaving::text(SmartDimSteps::of(levels, durations)), expected);
    }

    void totalTruncatesEachAddition_data()
    {
        QTest::addColumn<QList<double>>("durations");
        QTest::addColumn<int>("expected");

        QTest::newRow("form defaults") << defaultDurations << 1200;
        // 2.3 x 100.0 is 229.99999999999997 in binary floating point: truncated to 229.
        QTest::newRow("2.3 hours adds 229") << QList<double>{2.3} << 229;
        QTest::newRow("2.3 hours, then 1 hour") << QList<double>{2.3, 1.0} << 329;
        // The sum is formed in floating point first: 100 + 229.99999999999997 is exactly 330.
        QTest::newRow("1 hour, then 2.3 hours") << QList<double>{1.0, 2.3} << 330;
        // 229 + 229.99999999999997 lies halfway between two doubles and rounds to exactly 459, so
        // the second addition loses nothing.
        QTest::newRow("2.3 hours twice") << QList<double>{2.3, 2.3} << 459;
        QTest::newRow("half hours") << QList<double>{0.5, 0.5, 0.5} << 150;
    }

    void totalTruncatesEachAddition()
    {
        QFETCH(QList<double>, durations);
        QFETCH(int, expected);
        QList<int> fullLevels;
        // Every level is 100, one per duration, so only the durations differ between rows.
        for (int i = 0; i < durations.size(); ++i)
            fullLevels.append(100);
        QCOMPARE(EnergySaving::total(SmartDimSteps::of(fullLevels, durations)), expected);
    }

    void savedCountsOnlyStepsBelowFullOutput()
    {
        const auto steps = SmartDimSteps::of({100, 80, 60, 70, 100}, defaultDurations);
        QCOMPARE(EnergySaving::saved(steps), 230.0);
        // 230 / 1200 x 100 has no exact binary value, so it is compared within 1e-6.
        QVERIFY(qAbs(EnergySaving::percent(steps) - 19.1666666) < 1e-6);
    }

    void emptyScheduleSavesNothing()
    {
        QCOMPARE(EnergySaving::total({}), 0);
        QCOMPARE(EnergySaving::percent({}), 0.0);
        QCOMPARE(EnergySaving::text({}), QStringLiteral("0.00%"));
    }
};

QTEST_GUILESS_MAIN(EnergySavingTest)
#include "tst_EnergySaving.moc"

// The constant lumen table checks: level range, time range, repeated times and the sorted result.
#include "app/CloTable.h"

#include <QTest>

// Tests CloTable::checkLevels and checkTimes. Each row starts from a full row of held texts and
// replaces one cell with the text under test.
class CloTableTest : public QObject
{
    Q_OBJECT

private:
    // These are the held times, ascending and starting at 0. Each times row edits exactly one of
    // these cells.
    const QList<int> heldTimes{0, 10, 20, 40, 60, 80, 90, 100};
    // The held levels all lie within 50..100, so any rejection in a row comes from the edited cell
    // alone.
    const QList<int> heldLevels{100, 95, 90, 85, 80, 75, 70, 65};

    // Turns numbers into their decimal texts. That is the form the checks take as edits and give
    // back as normalised texts.
    static QStringList texts(const QList<int> &values)
    {
        QStringList result;
        for (int value : values)
            result << QString::number(value);
        return result;
    }

private Q_SLOTS:
    void levels_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("shown");
        // The columns are the cell edited, its new text, whether the row passes, and the text the
        // check leaves in that cell. That text is the held value on rejection and the truncated
        // integer on acceptance, as with 75.6 giving 75.
        QTest::newRow("45 rejected, previous level back") << 3 << "45" << false << "85";
        QTest::newRow("100.9 accepted as 100") << 2 << "100.9" << true << "100";
        QTest::newRow("75.6 truncated to 75") << 5 << "75.6" << true << "75";
        QTest::newRow("empty counts as 0") << 4 << "" << false << "80";
        QTest::newRow("text counts as 0") << 0 << "abc" << false << "100";
        QTest::newRow("101 rejected") << 7 << "101" << false << "65";
        QTest::newRow("50 accepted") << 1 << "50" << true << "50";
        // 1e300 parses as a number far beyond int range. The row expects a plain rejection, not a
        // wrapped or clamped value.
        QTest::newRow("huge exponent rejected without overflow") << 6 << "1e300" << false << "70";
        QTest::newRow("nan rejected") << 6 << "nan" << false << "70";
    }

    void levels()
    {
        QFETCH(int, column);
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        QFETCH(QString, shown);
        QStringList edits = texts(heldLevels);
        edits[column] = typed;
        const CloTable::Pass pass = CloTable::checkLevels(edits, heldLevels);
        QCOMPARE(pass.accepted, accepted);
        // value() gives an empty string when texts is shorter than column + 1, so a cut-short
        // result fails here rather than crashing.
        QCOMPARE(pass.texts.value(column), shown);
        if (accepted) {
            QList<int> expected = heldLevels;
            expected[column] = shown.toInt();
            QCOMPARE(pass.values, expected);
            QVERIFY(pass.error.isEmpty());
        } else {
            QCOMPARE(pass.error, QString("Input should be a number 50 ~ 100"));
            // On rejection the texts stop at the rejected cell: the earlier cells, then the held
            // value put back in that cell.
            QCOMPARE(pass.texts.size(), column + 1);
        }
    }

    // Cell 1 passes as 60 and cell 4 (20) is below 50. So the result ends at cell 4, which holds
    // its held 80, while cell 1 keeps its truncated text.
    void rejectedLevelKeepsEarlierEditsAsNormalised()
    {
        QStringList edits = texts(heldLevels);
        edits[1] = "60.7";
        edits[4] = "20";
        const CloTable::Pass pass = CloTable::checkLevels(edits, heldLevels);
        QVERIFY(!pass.accepted);
        QCOMPARE(pass.texts, (QStringList{"100", "60", "90", "85", "80"}));
    }

    void times_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QList<int>>("times");
        // 30 replaces the held 80 in column 5, and sorting gives 0, 10, 20, 30, 40, 60, 90, 100.
        QTest::newRow("30 sorted into place") << 5 << "30" << QString()
                                             << QList<int>{0, 10, 20, 30, 40, 60, 90, 100};
        QTest::newRow("120 out of range") << 4 << "120" << "Input should be a number 1 ~ 100" << QList<int>{};
        QTest::newRow("-5 out of range") << 3 << "-5" << "Input should be a number 1 ~ 100" << QList<int>{};
        // Column 6 held 90. A 0 typed there is refused even though the held first cell is 0.
        QTest::newRow("0 in another column out of range") << 6 << "0" << "Input should be a number 1 ~ 100" << QList<int>{};
        // 20 already sits in column 2, so typing it into column 5 repeats it.
        QTest::newRow("repeated 20") << 5 << "20" << "The number exist in table" << QList<int>{};
        // Column 4 held 60. 55.9 is truncated to 55, which is already in order between 40 and 80.
        QTest::newRow("55.9 truncated") << 4 << "55.9" << QString() << QList<int>{0, 10, 20, 40, 55, 80, 90, 100};
    }

    void times()
    {
        QFETCH(int, column);
        QFETCH(QString, typed);
        QFETCH(QString, error);
        QFETCH(QList<int>, times);
        QStringList edits = texts(heldTimes);
        edits[column] = typed;
        const CloTable::Pass pass = CloTable::checkTimes(edits, heldTimes);
        // A row passes exactly when it expects no error text.
        QCOMPARE(pass.accepted, error.isEmpty());
        QCOMPARE(pass.error, error);
        if (pass.accepted) {
            QCOMPARE(pass.values, times);
            QCOMPARE(pass.texts, texts(times));
        } else if (error == "The number exist in table") {
            // A repeated time gives back the whole held row unchanged, not a cut-short one.
            QCOMPARE(pass.texts, texts(heldTimes));
        } else {
            // A range error stops at the edited cell as with levels, and that cell shows its held
            // time.
            QCOMPARE(pass.texts.size(), column + 1);
            QCOMPARE(pass.texts.last(), QString::number(heldTimes[column]));
        }
    }
};

QTEST_APPLESS_MAIN(CloTableTest)
#include "tst_CloTable.moc"

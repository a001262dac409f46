// The station's rules on their own: what a scan must be to give a unit's serial, what a serial
// pattern that is no expression is told by, and what a work order refuses.
#include "station/SerialRule.h"
#include "station/WorkOrder.h"
#include "support/SampleProfiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Takes any text without ';', so a refusal in the control-character rows comes from the control
// check, not from the pattern.
const QString kAnyText = QStringLiteral("[^;]+");
}

class StationRulesTest : public QObject
{
    Q_OBJECT

private:
    // Holds the recipe file written by workOrderRefusalsSayWhat_data. It lives with the test
    // object, so the file outlasts each data function.
    QTemporaryDir folder;

private Q_SLOTS:
    void initTestCase() { QVERIFY(folder.isValid()); }

    // serial empty: the scan is refused, and said is the reason.
    void scanGivesItsSerial_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("scan");
        QTest::addColumn<QString>("serial");
        QTest::addColumn<QString>("said");
        const QString standard = SerialRule::defaultPattern();
        // The named groups give the product and the serial. serialOf returns only the serial group
        // and checks the product against model 4102.
        const QString labelled = QStringLiteral("P(?<product>\\d{4});S(?<serial>[0-9A-Z]+)");
        QTest::newRow("plain serial") << standard << "SN-0001" << "SN-0001" << "";
        // Whitespace at the ends is dropped before matching. A tab inside the scan is refused
        // further down.
        QTest::newRow("line end and tab at the ends") << standard << "\tSN-0001\r\n" << "SN-0001" << "";
        QTest::newRow("serial out of a label") << labelled << "P4102;SAB12" << "AB12" << "";
        QTest::newRow("label of another model") << labelled << "P4103;SAB12" << ""
                                                << "the label is of model 4103, the work order makes 4102";
        QTest::newRow("no serial") << standard << "bad serial!" << "" << "\"bad serial!\" is not a serial of this line";
        // A control character is refused whatever the pattern would take.
        QTest::newRow("NUL") << kAnyText << QString::fromUtf8("SN-OK-0009\0XYZ", 14) << ""
                             << "\"SN-OK-0009\\x00XYZ\" holds a control character (\\x00 at character 11): no serial has one";
        QTest::newRow("escape") << kAnyText << "SN\x1b[1m-7" << ""
                                << "\"SN\\x1b[1m-7\" holds a control character (\\x1b at character 3): no serial has one";
        QTest::newRow("tab within") << kAnyText << "SN-1\tX" << ""
                                    << "\"SN-1\\x09X\" holds a control character (\\x09 at character 5): no serial has one";
        QTest::newRow("delete") << kAnyText << "SN-1\x7f" << ""
                                << "\"SN-1\\x7f\" holds a control character (\\x7f at character 5): no serial has one";
    }

    void scanGivesItsSerial()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, scan);
        QFETCH(QString, serial);
        QFETCH(QString, said);
        const SerialRule rule(pattern);
        QVERIFY(rule.isValid());
        QString found;
        QString why;
        // The result must be true exactly when a serial is expected. Because found and why are
        // both compared, a refusal must leave found empty and a pass must leave why empty.
        QCOMPARE(rule.serialOf(scan, 4102, &found, &why), !serial.isEmpty());
        QCOMPARE(found, serial);
        QCOMPARE(why, said);
    }

    // The pattern as it was given, without the anchors the whole-scan match puts around it.
    void patternThatIsNoExpressionIsToldAsWritten()
    {
        // The unclosed parenthesis makes this no regular expression.
        const SerialRule rule(QStringLiteral("SN-("));
        QVERIFY(!rule.isValid());
        const QString said = rule.patternError();
        QVERIFY2(said.startsWith("the serial pattern \"SN-(\" is no regular expression ("), qPrintable(said));
        // The message quotes the pattern as given, so none of the anchoring wrapper may show in
        // it.
        QVERIFY2(!said.contains("\\A") && !said.contains("\\z") && !said.contains("(?:"), qPrintable(said));
    }

    void workOrderRefusalsSayWhat_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("profile");
        QTest::addColumn<QString>("said");
        // A valid model 4102 profile, so the first two rows fail on the number alone.
        const QString recipe = folder.filePath(QStringLiteral("recipe.txt"));
        QFile file(recipe);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(SampleProfiles::model4102().toText().toUtf8());
        file.close();
        // This path is never written, so reading it fails.
        const QString missing = folder.filePath(QStringLiteral("missing.txt"));
        QTest::newRow("no number") << "" << recipe
                                   << "The work order number is empty: it takes 1 to 40 letters, digits and . _ / -";
        QTest::newRow("number with a space") << "WO 1" << recipe
                                             << "\"WO 1\" is not a work order number: it takes 1 to 40 letters, digits "
                                                "and . _ / -, the first a letter or digit";
        // An empty profile path leaves no file name in the message, only the read's error text.
        QTest::newRow("no profile chosen") << "WO-1" << "" << "Cannot read the profile: No file name specified";
        QTest::newRow("missing profile") << "WO-1" << missing
                                         << QStringLiteral("Cannot read the profile %1: No such file or directory").arg(missing);
    }

    void workOrderRefusalsSayWhat()
    {
        QFETCH(QString, number);
        QFETCH(QString, profile);
        QFETCH(QString, said);
        WorkOrder order;
        QString why;
        // Every row must be refused, and the whole reason is compared word for word.
        QVERIFY(!WorkOrder::open(number, profile, 5, &order, &why));
        QCOMPARE(why, said);
    }
};

QTEST_GUILESS_MAIN(StationRulesTest)
#include "tst_StationRules.moc"

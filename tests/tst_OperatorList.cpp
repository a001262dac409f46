// Who may sign in at a station: the list of names and badges the settings give.
#include "station/OperatorList.h"

#include <QtTest>

class OperatorListTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void signIn_data()
    {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("name");   // empty: refused
        const QStringList line{"Dora", " B-0042 = Ed Fox ", ""};
        QTest::newRow("a name") << line << "Dora" << "Dora";
        QTest::newRow("a name in other letters") << line << " dora " << "Dora";
        QTest::newRow("a badge") << line << "B-0042" << "Ed Fox";
        QTest::newRow("the name of a badge") << line << "ed fox" << "Ed Fox";
        QTest::newRow("a stranger") << line << "Mallory" << "";
        QTest::newRow("nobody") << line << "  " << "";
        QTest::newRow("no list: anyone") << QStringList{" ", ""} << " Mallory " << "Mallory";
        // A badge the list gives no name signs nobody in, and the list stays closed.
        QTest::newRow("a badge without a name") << QStringList{"\xEF\xBF\xBD="} << "\xEF\xBF\xBD" << "";
        QTest::newRow("a badge without a name, another one") << QStringList{"B-1 = "} << "Mallory" << "";
    }

    void signIn()
    {
        QFETCH(QStringList, entries);
        QFETCH(QString, given);
        QFETCH(QString, name);
        QString signedIn;
        QString error;
        const bool taken = OperatorList(entries).signIn(given, &signedIn, &error);
        QCOMPARE(taken, !name.isEmpty());
        if (taken)
            QCOMPARE(signedIn, name);
        else
            QVERIFY2(!error.isEmpty(), "refused without a reason");
    }
};

QTEST_GUILESS_MAIN(OperatorListTest)
#include "tst_OperatorList.moc"

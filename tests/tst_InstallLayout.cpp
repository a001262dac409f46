// Where the installed tool looks for its own files: the folders follow from the executable's.
#include "base/InstallLayout.h"
#include "support/TemporaryLayout.h"

#include <QCoreApplication>
#include <QDir>
#include <QTest>

class InstallLayoutTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // As in the package: /usr/bin/ledconfig reads /usr/share/ledconfig and /usr/lib/ledconfig.
    void foldersSitUnderThePrefixAboveTheExecutable_data()
    {
        // Each row gives the executable's folder and the data and library folders expected one
        // level above it, under share/ledconfig and lib/ledconfig.
        QTest::addColumn<QString>("executableDir");
        QTest::addColumn<QString>("dataDir");
        QTest::addColumn<QString>("libraryDir");
        QTest::newRow("package") << "/usr/bin" << "/usr/share/ledconfig" << "/usr/lib/ledconfig";
        QTest::newRow("local install") << "/usr/local/bin" << "/usr/local/share/ledconfig"
                                       << "/usr/local/lib/ledconfig";
        QTest::newRow("own prefix") << "/opt/tools/bin" << "/opt/tools/share/ledconfig"
                                    << "/opt/tools/lib/ledconfig";
    }

    void foldersSitUnderThePrefixAboveTheExecutable()
    {
        QFETCH(QString, executableDir);
        // The override is cleared before QTEST, because a failing QTEST returns at once and would
        // leave the folder set for the tests that follow.
        InstallLayout::setExecutableDirForTesting(executableDir);
        const QString dataDir = InstallLayout::dataDir();
        const QString libraryDir = InstallLayout::libraryDir();
        InstallLayout::setExecutableDirForTesting(QString());
        QTEST(dataDir, "dataDir");
        QTEST(libraryDir, "libraryDir");
    }

    void temporaryTreeHoldsTheFoldersTheLookupsUse()
    {
        // While the layout object lives, every lookup points into its temporary tree.
        TemporaryLayout layout;
        QVERIFY(layout.isValid());
        QCOMPARE(InstallLayout::executableDir(), layout.executableDir());
        QCOMPARE(InstallLayout::dataDir(), layout.dataDir());
        QCOMPARE(InstallLayout::libraryDir(), layout.libraryDir());
    }

    void withoutATestFolderTheExecutablesOwnFolderIsUsed()
    {
        {
            // Destroyed at the closing brace, so the lookups below run after the tree is gone.
            TemporaryLayout layout;
        }
        QCOMPARE(InstallLayout::executableDir(), QCoreApplication::applicationDirPath());
        // From /usr/bin this is /usr/bin/../share/ledconfig, cleaned to /usr/share/ledconfig.
        QCOMPARE(InstallLayout::dataDir(),
                 QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/ledconfig")));
    }
};

QTEST_GUILESS_MAIN(InstallLayoutTest)
#include "tst_InstallLayout.moc"

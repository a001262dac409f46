// The reader library wrapper with real dynamic loading of the stand-in library beside the tests.
#include "nfc/NfcAnswer.h"
#include "nfc/NfcReaderLibrary.h"
#include "support/NfcStateFile.h"
#include "support/TemporaryLayout.h"
#include "support/TestPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

// Each test sets up its NfcStateFile before it builds a fresh NfcReaderLibrary and calls into the
// library found beside the tests. What the calls return then follows the lines of that file.
// Results are compared both as the call's own result and as the decoded NfcAnswer.
class NfcReaderLibraryTest : public QObject
{
    Q_OBJECT

private:
    // The library file in the test binary folder. initTestCase checks that it exists and that this
    // folder is the application folder, so default-constructed libraries find it.
    static QString standinPath() { return QDir(TestPaths::binDir()).filePath(NfcReaderLibrary::fileName()); }

    // What the process has mapped: shows which library files were really opened.
    static QByteArray mappedFiles()
    {
        // Only readable on Linux, so every caller sits under Q_OS_LINUX. A path in this text means
        // the file was really mapped, not just named.
        QFile maps(QStringLiteral("/proc/self/maps"));
        return maps.open(QIODevice::ReadOnly) ? maps.readAll() : QByteArray();
    }

    // The six calls must each report unresolved, unsuccessful and with an empty answer. The
    // library must still not count as loaded after all of them, so a failed load leaves no partly
    // loaded state behind.
    static void verifyNothingResolves(NfcReaderLibrary &library)
    {
        const QList<NfcReaderLibrary::Call> calls{library.usbConnect(), library.getInterfacePinState(),
                                                  library.idn(), library.select(NfcAnswer::selectProtocolCommand()),
                                                  library.sendReceive(NfcAnswer::readBlockCommand(0)),
                                                  library.usbHandleCheck()};
        for (const NfcReaderLibrary::Call &call : calls) {
            QVERIFY(!call.resolved);
            QVERIFY(!call.succeeded());
            QVERIFY(call.answer.isEmpty());
        }
        QVERIFY(!library.isLoaded());
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(QFile::exists(standinPath()), qPrintable(standinPath()));
        // The paths are canonical on both sides so that symbolic links or relative parts cannot
        // cause a false mismatch.
        QCOMPARE(QDir(QCoreApplication::applicationDirPath()).canonicalPath(),
                 QDir(TestPaths::binDir()).canonicalPath());
    }

    void cleanup()
    {
        // Runs after every test. A test that builds no NfcStateFile, such as the connect failure
        // test, therefore starts without the variable even when an earlier test set it.
        NfcStateFile::unsetVariable();
    }

    void namesTheLibraryBesideTheApplicationWithoutLoadingIt()
    {
        NfcReaderLibrary library;
        // The path is only computed here: the application folder plus the fixed library file name.
        // Constructing the object must not load anything.
        QCOMPARE(library.filePath(), QCoreApplication::applicationDirPath() + QStringLiteral("/CR95HF.dll"));
        QVERIFY(!library.isLoaded());
    }

    void firstCallLoadsTheLibrary()
    {
        NfcStateFile state;
        NfcReaderLibrary library;
        // Loading is deferred to the first call, so isLoaded turns true only here.
        QVERIFY(library.usbConnect().resolved);
        QVERIFY(library.isLoaded());
    }

    void connectFailsWithoutTheStateVariable()
    {
        NfcReaderLibrary library;
        const NfcReaderLibrary::Call call = library.usbConnect();
        QVERIFY(call.resolved);
        // The library is loaded and the function resolves, yet it reports failure when no state
        // variable is set.
        QVERIFY(call.result != 0);
    }

    void connectFollowsTheStateFile_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<bool>("connected");
        // A state file with no lines counts as a present reader, so most tests only list the keys
        // they change.
        QTest::newRow("empty file: reader present") << QStringList() << true;
        QTest::newRow("reader present") << QStringList{"reader=present"} << true;
        QTest::newRow("reader absent") << QStringList{"reader=absent"} << false;
        QTest::newRow("connect fails") << QStringList{"connect_result=1"} << false;
    }

    void connectFollowsTheStateFile()
    {
        QFETCH(QStringList, lines);
        NfcStateFile state(lines);
        NfcReaderLibrary library;
        const NfcReaderLibrary::Call call = library.usbConnect();
        QVERIFY(call.resolved);
        // A result of 0 means connected; connect_result passes any other value through.
        QTEST(call.result == 0, "connected");
    }

    void interfacePinState_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<int>("result");
        QTest::addColumn<bool>("errorBits");
        QTest::addColumn<bool>("spi");
        QTest::newRow("UART by default") << QStringList() << 0 << false << false;
        QTest::newRow("UART") << QStringList{"mode=uart"} << 0 << false << false;
        QTest::newRow("SPI") << QStringList{"mode=spi"} << 0 << false << true;
        // The 87 becomes the answer's first byte, 0x87, which sets the error flag while the call's
        // own result stays 0. Only reader=absent changes the result itself, to 5.
        QTest::newRow("error result code") << QStringList{"pinstate_code=87"} << 0 << true << false;
        QTest::newRow("board not connected") << QStringList{"reader=absent"} << 5 << false << false;
    }

    void interfacePinState()
    {
        QFETCH(QStringList, lines);
        NfcStateFile state(lines);
        NfcReaderLibrary library;
        const NfcReaderLibrary::Call call = library.getInterfacePinState();
        QVERIFY(call.resolved);
        QTEST(call.result, "result");
        QTEST(call.decoded().hasErrorBits(), "errorBits");
        QTEST(call.decoded().interfaceIsSpi(), "spi");
    }

    void identificationShowsTheConfiguredText_data()
    {
        QTest::addColumn<QString>("configured");
        QTest::addColumn<QString>("shown");
        QTest::newRow("thirteen characters") << "NFC READER 01" << "NFC READER 01";
        QTest::newRow("one character") << "X" << "X";
        QTest::newRow("longest that fits") << "ABCDEFGHIJKLMNOPQRST" << "ABCDEFGHIJKLMNOPQRST";
        // 20 characters is the longest text that comes back whole, and a 200-character text is cut
        // to those first 20.
        QTest::newRow("longer text is cut to fit the buffer") << QString(200, QLatin1Char('Z'))
                                                               << QString(20, QLatin1Char('Z'));
    }

    void identificationShowsTheConfiguredText()
    {
        QFETCH(QString, configured);
        NfcStateFile state({"idn=" + configured});
        NfcReaderLibrary library;
        const NfcReaderLibrary::Call call = library.idn();
        QVERIFY(call.succeeded());
        // Whatever text is configured, the raw answer stays within 49 characters.
        QVERIFY(call.answer.size() <= 49);
        const NfcAnswer answer = call.decoded();
        QCOMPARE(int(answer.resultCode()), 0);
        QTEST(answer.identification(), "shown");
        // The length byte counts the two header bytes plus the text, so 13 characters give 15, as
        // in the NfcAnswer identification rows.
        QCOMPARE(answer.length(), answer.identification().size() + 2);
    }

    void identificationFailures_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("resultCode");
        QTest::newRow("board not connected") << QStringList{"reader=absent"} << 5 << 0;
        // idn_code changes only the answer's result code and leaves the call result at 0. An
        // absent reader gives result 5, and its decoded result code reads 0.
        QTest::newRow("result code not 0") << QStringList{"idn_code=86"} << 0 << 0x86;
    }

    void identificationFailures()
    {
        QFETCH(QStringList, lines);
        NfcStateFile state(lines);
        NfcReaderLibrary library;
        const NfcReaderLibrary::Call call = library.idn();
        QVERIFY(call.resolved);
        QTEST(call.result, "result");
        QTEST(int(call.decoded().resultCode()), "resultCode");
    }

    void selectProtocol_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QByteArray>("command");
        QTest::addColumn<int>("result");
        // Only the select protocol command gives 0. An empty argument gives 2, digits that are not
        // hex or another protocol give 3, and a configured select_result or an absent reader
        // overrides even the valid command.
        QTest::newRow("ISO/IEC 15693") << QStringList() << NfcAnswer::selectProtocolCommand() << 0;
        QTest::newRow("empty argument") << QStringList() << QByteArray() << 2;
        QTest::newRow("not hex") << QStringList() << QByteArray("01XY") << 3;
        QTest::newRow("other protocol") << QStringList() << QByteArray("0200") << 3;
        QTest::newRow("configured parameter error") << QStringList{"select_result=3"}
                                                    << NfcAnswer::selectProtocolCommand() << 3;
        QTest::newRow("board not connected") << QStringList{"reader=absent"} << NfcAnswer::selectProtocolCommand()
                                             << 5;
    }

    void selectProtocol()
    {
        QFETCH(QStringList, lines);
        QFETCH(QByteArray, command);
        NfcStateFile state(lines);
        NfcReaderLibrary library;
        const NfcReaderLibrary::Call call = library.select(command);
        QVERIFY(call.resolved);
        QTEST(call.result, "result");
    }

    void readsTheTagBlocks_data()
    {
        QTest::addColumn<int>("block");
        QTest::addColumn<int>("value");
        QTest::newRow("model code block 22") << 22 << 0x1005;
        QTest::newRow("output current block 0") << 0 << 350;
        QTest::newRow("negative value in block 3") << 3 << -2;
        QTest::newRow("block never written") << 9 << 0;
    }

    void readsTheTagBlocks()
    {
        QFETCH(int, block);
        // Block values are stored as four bytes, low byte first: 5e010000 is 350, and feff0000 is
        // 0xFFFE, which is -2 signed. Block 9 has no key and reads as 0.
        NfcStateFile state({"block_0=5e010000", "block_22=05100000", "block_3=feff0000"});
        NfcReaderLibrary library;
        const NfcReaderLibrary::Call call = library.sendReceive(NfcAnswer::readBlockCommand(block));
        QVERIFY(call.succeeded());
        const NfcAnswer answer = call.decoded();
        QCOMPARE(int(answer.resultCode()), 0x80);
        QVERIFY(!answer.hasErrorBits());
        // A read answer is 9 bytes: result code 0x80, length 7, a zero byte, then the block's four
        // bytes from byte 3 on, followed by two more bytes.
        QCOMPARE(answer.bytes().size(), 9);
        QCOMPARE(answer.length(), 7);
        QCOMPARE(int(answer.bytes().at(2)), 0);
        QTEST(answer.blockValue(), "value");
    }

    void writing350MilliampereStoresBlock0AndKeepsTheOtherKeys()
    {
        // The write must change only the value of block_0 in place. The comment line, the other
        // keys and their order come back unchanged.
        NfcStateFile state({"# virtual reader", "idn=NFC READER 01", "block_0=00000000", "block_22=05100000"});
        NfcReaderLibrary library;
        const NfcReaderLibrary::Call write = library.sendReceive(NfcAnswer::writeCurrentCommand(350));
        QVERIFY(write.succeeded());
        QVERIFY(!write.decoded().hasErrorBits());
        QCOMPARE(write.decoded().length(), 3);
        QCOMPARE(state.value("block_0"), QStringLiteral("5e010000"));
        QCOMPARE(state.lines(), (QStringList{"# virtual reader", "idn=NFC READER 01", "block_0=5e010000",
                                             "block_22=05100000"}));
        // Reading back through the same object shows that the write reached the state file, which
        // the next call rereads.
        QCOMPARE(library.sendReceive(NfcAnswer::readBlockCommand(0)).decoded().blockValue(), 350);
    }

    void writingAddsAMissingBlockKey()
    {
        NfcStateFile state({"mode=spi"});
        NfcReaderLibrary library;
        // 0x8001 is stored low byte first as 01800000 and appended after the existing line. Read
        // back signed it gives 0x8001 - 65536 = -32767.
        QVERIFY(library.sendReceive(NfcAnswer::writeCurrentCommand(0x8001)).succeeded());
        QCOMPARE(state.lines(), (QStringList{"mode=spi", "block_0=01800000"}));
        QCOMPARE(library.sendReceive(NfcAnswer::readBlockCommand(0)).decoded().blockValue(), -32767);
    }

    void errorResultCodeIsReportedAndNothingIsWritten()
    {
        // The call itself still succeeds, but both answers carry result code 0x87. The failing
        // write must leave the file exactly as it was.
        const QStringList lines{"result_code=87", "block_0=5e010000"};
        NfcStateFile state(lines);
        NfcReaderLibrary library;
        const NfcReaderLibrary::Call read = library.sendReceive(NfcAnswer::readBlockCommand(0));
        QVERIFY(read.succeeded());
        QVERIFY(read.decoded().hasErrorBits());
        QCOMPARE(int(read.decoded().resultCode()), 0x87);
        const NfcReaderLibrary::Call write = library.sendReceive(NfcAnswer::writeCurrentCommand(700));
        QVERIFY(write.decoded().hasErrorBits());
        QCOMPARE(state.lines(), lines);
    }

    void exchangeFailures_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<int>("result");
        // These failures show up only in the call result, 4 or 5, and the answer stays empty in
        // every row.
        QTest::newRow("tag out of range") << QStringList{"tag=absent"} << 4;
        QTest::newRow("configured communication error") << QStringList{"sendreceive_result=4"} << 4;
        QTest::newRow("board not connected") << QStringList{"reader=absent"} << 5;
        QTest::newRow("configured board not connected") << QStringList{"sendreceive_result=5"} << 5;
    }

    void exchangeFailures()
    {
        QFETCH(QStringList, lines);
        NfcStateFile state(lines);
        NfcReaderLibrary library;
        const NfcReaderLibrary::Call call = library.sendReceive(NfcAnswer::readBlockCommand(22));
        QVERIFY(call.resolved);
        QTEST(call.result, "result");
        QVERIFY(call.answer.isEmpty());
    }

    void handleCheck_data()
    {
        QTest::addColumn<bool>("withState");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<int>("result");
        // Without the variable the check returns 1, the same as an unplugged reader. A configured
        // handlecheck_result is returned as it is.
        QTest::newRow("no reader without the variable") << false << QStringList() << 1;
        QTest::newRow("handle valid") << true << QStringList() << 0;
        QTest::newRow("reader unplugged") << true << QStringList{"reader=absent"} << 1;
        QTest::newRow("configured result") << true << QStringList{"handlecheck_result=7"} << 7;
    }

    void handleCheck()
    {
        QFETCH(bool, withState);
        QFETCH(QStringList, lines);
        // For the first row no state object exists, so the variable stays unset, as cleanup left
        // it.
        QScopedPointer<NfcStateFile> state(withState ? new NfcStateFile(lines) : nullptr);
        NfcReaderLibrary library;
        const NfcReaderLibrary::Call call = library.usbHandleCheck();
        QVERIFY(call.resolved);
        QTEST(call.result, "result");
    }

    // The same library object answers differently after each rewrite. The state is therefore read
    // on every call, not once at load.
    void stateChangesAreSeenOnTheNextCall()
    {
        NfcStateFile state;
        NfcReaderLibrary library;
        QCOMPARE(library.usbHandleCheck().result, 0);
        state.write({"reader=absent"});
        QVERIFY(library.usbHandleCheck().result != 0);
        state.write({"reader=present", "mode=spi"});
        QVERIFY(library.getInterfacePinState().decoded().interfaceIsSpi());
    }

    void missingLibraryReportsUnresolvedFunctions()
    {
        QTemporaryDir emptyFolder;
        QVERIFY(emptyFolder.isValid());
        NfcStateFile state;
        NfcReaderLibrary library(emptyFolder.path());
        verifyNothingResolves(library);
    }

    void fileThatIsNoLibraryReportsUnresolvedFunctions()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        // The file has the right name but is not a library, so loading fails and nothing resolves.
        QFile bogus(folder.filePath(NfcReaderLibrary::fileName()));
        QVERIFY(bogus.open(QIODevice::WriteOnly));
        bogus.write("not a library");
        bogus.close();
        NfcReaderLibrary library(folder.path());
        verifyNothingResolves(library);
    }

    // The working folder holds a real, loadable copy, but the application folder is empty. The
    // library must not fall back to the working folder, and the mapping check confirms the copy
    // was never opened.
    void libraryInTheWorkingFolderIsNotLoaded()
    {
        QTemporaryDir workingFolder;
        QTemporaryDir applicationFolder;
        QVERIFY(workingFolder.isValid() && applicationFolder.isValid());
        const QString planted = workingFolder.filePath(NfcReaderLibrary::fileName());
        QVERIFY(QFile::copy(standinPath(), planted));
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(workingFolder.path()));
        NfcStateFile state;
        NfcReaderLibrary library(applicationFolder.path());
        verifyNothingResolves(library);
        QVERIFY(QDir::setCurrent(previous));
#ifdef Q_OS_LINUX
        QVERIFY(!mappedFiles().contains(QFile::encodeName(planted)));
#endif
    }

    void otherFileNamesBesideTheApplicationAreNotLoaded_data()
    {
        QTest::addColumn<QString>("name");
        // Only the exact file name counts: copies under these names alone must leave every call
        // unresolved.
        QTest::newRow("lib prefix and so suffix") << "libCR95HF.dll.so";
        QTest::newRow("so suffix") << "CR95HF.dll.so";
        QTest::newRow("lib prefix") << "libCR95HF.dll";
    }

    void otherFileNamesBesideTheApplicationAreNotLoaded()
    {
        QFETCH(QString, name);
        QTemporaryDir applicationFolder;
        QVERIFY(applicationFolder.isValid());
        QVERIFY(QFile::copy(standinPath(), applicationFolder.filePath(name)));
        NfcStateFile state;
        NfcReaderLibrary library(applicationFolder.path());
        verifyNothingResolves(library);
    }

    void loadsExactlyTheFileInTheNamedFolder()
    {
        QTemporaryDir applicationFolder;
        QVERIFY(applicationFolder.isValid());
        const QString copy = applicationFolder.filePath(NfcReaderLibrary::fileName());
        QVERIFY(QFile::copy(standinPath(), copy));
        NfcStateFile state;
        NfcReaderLibrary library(applicationFolder.path());
        // With an explicit folder the path is exactly that folder plus the file name, and the
        // mapping check proves this copy is the one that was opened.
        QCOMPARE(library.filePath(), copy);
        QCOMPARE(library.usbConnect().result, 0);
        QVERIFY(library.isLoaded());
#ifdef Q_OS_LINUX
        QVERIFY(mappedFiles().contains(QFile::encodeName(copy)));
#endif
    }

    // Beside the executable first, then the package's library folder (<prefix>/lib/ledconfig
    // beside <prefix>/bin), never the working folder, in a temporary installed tree.
    void defaultLookupLoadsTheFirstFolderThatHoldsTheLibrary_data()
    {
        QTest::addColumn<bool>("inExecutable");
        QTest::addColumn<bool>("inLibraryFolder");
        QTest::addColumn<QString>("loaded");
        QTest::newRow("both") << true << true << "executable";
        QTest::newRow("beside the executable only") << true << false << "executable";
        QTest::newRow("library folder only") << false << true << "library";
        QTest::newRow("working folder only") << false << false << "none";
    }

    void defaultLookupLoadsTheFirstFolderThatHoldsTheLibrary()
    {
        QFETCH(bool, inExecutable);
        QFETCH(bool, inLibraryFolder);
        QFETCH(QString, loaded);
        TemporaryLayout layout;
        QTemporaryDir working;
        QVERIFY(layout.isValid() && working.isValid());
        // The working folder always gets a copy. The "none" row therefore proves that the working
        // folder is skipped, not merely that it is empty.
        const QMap<QString, QString> copies{
            {"executable", QDir(layout.executableDir()).filePath(NfcReaderLibrary::fileName())},
            {"library", QDir(layout.libraryDir()).filePath(NfcReaderLibrary::fileName())},
            {"working", working.filePath(NfcReaderLibrary::fileName())}};
        if (inExecutable)
            QVERIFY(QFile::copy(standinPath(), copies["executable"]));
        if (inLibraryFolder)
            QVERIFY(QFile::copy(standinPath(), copies["library"]));
        QVERIFY(QFile::copy(standinPath(), copies["working"]));
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(working.path()));
        // Restores the current folder even when a QVERIFY or QCOMPARE below returns early, so
        // later tests do not run inside the temporary folder.
        const auto restore = qScopeGuard([previous] { QDir::setCurrent(previous); });

        NfcStateFile state;
        NfcReaderLibrary library;
        if (loaded == QLatin1String("none")) {
            // When no folder holds the library, filePath still names the copy beside the
            // executable, not the library folder.
            QCOMPARE(library.filePath(), copies["executable"]);
            verifyNothingResolves(library);
        } else {
            QCOMPARE(library.filePath(), copies[loaded]);
            QCOMPARE(library.usbConnect().result, 0);
#ifdef Q_OS_LINUX
            QVERIFY(mappedFiles().contains(QFile::encodeName(copies[loaded])));
#endif
        }
#ifdef Q_OS_LINUX
        QVERIFY(!mappedFiles().contains(QFile::encodeName(copies["working"])));
#endif
    }

    // A failed first call does not fix the lookup. After the copy appears in the library folder,
    // filePath points there and the next call loads it.
    void libraryPutIntoTheLibraryFolderLaterIsLoadedOnTheNextCall()
    {
        TemporaryLayout layout;
        QVERIFY(layout.isValid());
        NfcStateFile state;
        NfcReaderLibrary library;
        QVERIFY(!library.usbConnect().resolved);
        const QString copy = QDir(layout.libraryDir()).filePath(NfcReaderLibrary::fileName());
        QVERIFY(QFile::copy(standinPath(), copy));
        QCOMPARE(library.filePath(), copy);
        QCOMPARE(library.usbConnect().result, 0);
        QVERIFY(library.isLoaded());
    }
};

QTEST_GUILESS_MAIN(NfcReaderLibraryTest)
#include "tst_NfcReaderLibrary.moc"

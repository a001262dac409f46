// The stand-in reader library called directly: buffer bounds, tag commands and its state file.
#include "nfc/NfcLibraryExports.h"
#include "support/NfcStateFile.h"
#include "support/TestPaths.h"

#include <QDir>
#include <QLibrary>
#include <QTest>

#include <cstring>
#include <functional>

// Loads the reader library once and calls its exports directly through function(). Each test that
// writes a state file relies on cleanup to unset the state-file variable, so no test reads another
// test's reader.
class NfcStandinTest : public QObject
{
    Q_OBJECT

private:
    // This must exceed NFC_LIBRARY_ANSWER_SIZE for any canary bytes to sit past the answer area.
    // Otherwise verifyBufferBounds compares an empty tail and catches nothing.
    static const int BufferSize = 64;
    // This is a non-zero fill for the bytes past the answer area. A write past the area changes
    // them unless it happens to write this exact value.
    static const char Canary = char(0xA5);

    // Loaded in initTestCase and shared by every test. function() resolves a symbol from it on
    // each call.
    QLibrary library;

    template<typename Function>
    Function function(const char *name)
    {
        // A missing export aborts the whole run rather than failing one test, since every later
        // call through it would be meaningless.
        auto resolved = reinterpret_cast<Function>(library.resolve(name));
        if (!resolved)
            qFatal("%s not exported", name);
        return resolved;
    }

    // A zeroed answer area of the library's size followed by a canary.
    static QByteArray canaryBuffer()
    {
        QByteArray buffer(BufferSize, Canary);
        // Zeroing only the answer area means an answer the library never writes still reads as an
        // empty C string. The tail keeps its canary.
        std::memset(buffer.data(), 0, NFC_LIBRARY_ANSWER_SIZE);
        return buffer;
    }

    static void verifyBufferBounds(const QByteArray &buffer)
    {
        // Every byte past the answer area must still be the canary, or the library wrote beyond
        // NFC_LIBRARY_ANSWER_SIZE.
        QCOMPARE(buffer.mid(NFC_LIBRARY_ANSWER_SIZE), QByteArray(BufferSize - NFC_LIBRARY_ANSWER_SIZE, Canary));
        // qstrnlen stops at NFC_LIBRARY_ANSWER_SIZE. A result equal to it means no terminator was
        // written inside the area.
        QVERIFY(qstrnlen(buffer.constData(), NFC_LIBRARY_ANSWER_SIZE) < size_t(NFC_LIBRARY_ANSWER_SIZE));
    }

    // Passes a NUL-terminated copy of command to SendReceive and stores its return code in
    // *result. Returns the answer up to its first NUL; the bounds are not checked here.
    QByteArray exchange(const QByteArray &command, int *result)
    {
        QByteArray commandText = command + '\0';
        QByteArray answer = canaryBuffer();
        *result = function<NfcSendReceiveFunction>("CR95HFDll_SendReceive")(commandText.data(), answer.data());
        // The copy stops at the first NUL. An answer that filled the whole area would run on into
        // the canary bytes.
        return QByteArray(answer.constData());
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Loads by full path from the test binaries folder, so another library of the same name
        // elsewhere on the search path is not used.
        library.setFileName(QDir(TestPaths::binDir()).filePath(QStringLiteral("CR95HF.dll")));
        // A failed load ends the test case with the loader's own message.
        QVERIFY2(library.load(), qPrintable(library.errorString()));
    }

    void cleanup()
    {
        // Unsets the state-file variable, including the path missingStateFileMeansNoReader sets by
        // hand, so the next test starts without a reader state.
        NfcStateFile::unsetVariable();
    }

    // Every row shares the same oversized idn and block values plus mode=spi. Each pairs them with
    // a command that is oversized, malformed, or reads one of the long blocks, so each export has
    // a chance to produce a long answer.
    void answersNeverPassTheBuffer_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QByteArray>("command");
        const QString longIdn = "idn=" + QString(300, QLatin1Char('W'));
        const QString longBlock = "block_0=" + QString(400, QLatin1Char('f'));
        // 401 digits is an odd count, so this block cannot be split into whole hex byte pairs.
        const QString longBlock22 = "block_22=" + QString(401, QLatin1Char('1'));
        const QStringList everything{longIdn, longBlock, longBlock22, "mode=spi"};
        QTest::newRow("long hex command") << everything << QByteArray(600, 'a');
        QTest::newRow("long text command") << everything << QByteArray(3000, 'Q');
        QTest::newRow("long read") << everything << QByteArray("0220" + QByteArray(200, '0'));
        QTest::newRow("long write") << everything << QByteArray("022100" + QByteArray(300, 'e'));
        QTest::newRow("read of a long block") << everything << QByteArray("022000");
        // 022016 reads block 0x16, which is 22, the odd-length block.
        QTest::newRow("read of an odd long block") << everything << QByteArray("022016");
        QTest::newRow("unknown tag command") << everything << QByteArray("02ff00");
        // This is the same read of block 0 with result_code=87 added, a code the tag transfer
        // tests treat as a failure.
        QTest::newRow("error result code") << (everything + QStringList{"result_code=87"}) << QByteArray("022000");
        QTest::newRow("long select") << everything << QByteArray("010D" + QByteArray(100, '0'));
    }

    void answersNeverPassTheBuffer()
    {
        QFETCH(QStringList, lines);
        QFETCH(QByteArray, command);
        NfcStateFile state(lines);
        QByteArray commandText = command + '\0';
        // The lambdas share commandText by reference, so Select and SendReceive get the very
        // buffer that is checked for writes afterwards.
        const QList<std::function<void(char *)>> calls{
            [&](char *answer) { function<NfcGetInterfacePinStateFunction>("CR95HFDLL_getInterfacePinState")(answer); },
            [&](char *answer) { function<NfcIdnFunction>("CR95HFDll_Idn")(answer); },
            [&](char *answer) { function<NfcSelectFunction>("CR95HFDll_Select")(commandText.data(), answer); },
            [&](char *answer) {
                function<NfcSendReceiveFunction>("CR95HFDll_SendReceive")(commandText.data(), answer);
            }};
        for (const auto &call : calls) {
            QByteArray buffer = canaryBuffer();
            call(buffer.data());
            verifyBufferBounds(buffer);
            // A failing QCOMPARE inside verifyBufferBounds returns only from that helper. The
            // check here stops at the first export that overran.
            if (QTest::currentTestFailed())
                return;
        }
        // Neither Select nor SendReceive may write into the command text they are handed.
        QCOMPARE(commandText, command + '\0');
    }

    // A null in any pointer argument of any export gives result 2, the same code the empty command
    // row in tagExchanges expects.
    void nullArgumentsAreEmptyArgumentErrors()
    {
        // A default state file is present, so the result reflects the null argument and not a
        // missing reader, which gives 5 below.
        NfcStateFile state;
        char command[] = "022000";
        char answer[NFC_LIBRARY_ANSWER_SIZE] = {};
        QCOMPARE(function<NfcGetInterfacePinStateFunction>("CR95HFDLL_getInterfacePinState")(nullptr), 2);
        QCOMPARE(function<NfcIdnFunction>("CR95HFDll_Idn")(nullptr), 2);
        QCOMPARE(function<NfcSelectFunction>("CR95HFDll_Select")(nullptr, answer), 2);
        QCOMPARE(function<NfcSelectFunction>("CR95HFDll_Select")(command, nullptr), 2);
        QCOMPARE(function<NfcSendReceiveFunction>("CR95HFDll_SendReceive")(nullptr, answer), 2);
        QCOMPARE(function<NfcSendReceiveFunction>("CR95HFDll_SendReceive")(command, nullptr), 2);
    }

    // answerStart holds the first hex digits of the answer: result code 80, a length byte, then
    // the tag's bytes. Rows with result 3 are commands refused without an answer.
    void tagExchanges_data()
    {
        QTest::addColumn<QByteArray>("command");
        QTest::addColumn<int>("result");
        QTest::addColumn<QByteArray>("answerStart");
        QTest::newRow("read block 22") << QByteArray("022016") << 0 << QByteArray("80070005100102");
        // 0A is block 10, given in upper case, and the answer carries block_10's value.
        QTest::newRow("read in upper case") << QByteArray("02200A") << 0 << QByteArray("800700aabbccdd");
        QTest::newRow("read of an unknown block is zero") << QByteArray("022001") << 0 << QByteArray("80070000000000");
        QTest::newRow("write block 5") << QByteArray("02210501020304") << 0 << QByteArray("800300");
        // The library call itself still returns 0, so the failure shows only inside the answer.
        QTest::newRow("unsupported command flags an error") << QByteArray("022b") << 0 << QByteArray("80040101");
        QTest::newRow("read without block") << QByteArray("0220") << 3 << QByteArray();
        // A write needs exactly four data bytes; both three and five are refused.
        QTest::newRow("write with 3 data bytes") << QByteArray("022100010203") << 3 << QByteArray();
        QTest::newRow("write with 5 data bytes") << QByteArray("0221000102030405") << 3 << QByteArray();
        QTest::newRow("one byte") << QByteArray("02") << 3 << QByteArray();
        QTest::newRow("odd hex") << QByteArray("02200") << 3 << QByteArray();
        QTest::newRow("not hex") << QByteArray("0220xx") << 3 << QByteArray();
        QTest::newRow("empty") << QByteArray() << 2 << QByteArray();
    }

    void tagExchanges()
    {
        QFETCH(QByteArray, command);
        QFETCH(QByteArray, answerStart);
        NfcStateFile state({"block_22=05100102", "block_10=aabbccdd"});
        // Starts at -1 so that an export which never sets result fails the QTEST comparison.
        int result = -1;
        const QByteArray answer = exchange(command, &result);
        QTEST(result, "result");
        QVERIFY2(answer.startsWith(answerStart), answer.constData());
        // Everything after the result code and length byte: as many bytes as the length says.
        if (!answer.isEmpty())
            QCOMPARE(answer.size(), 4 + 2 * int(QByteArray::fromHex(answer.mid(2, 2)).at(0)));
    }

    // The written data is stored in the state file under block_22, and the next read of block 0x16
    // returns it. Writes therefore persist across calls through that file.
    void writeThenReadReturnsTheData()
    {
        NfcStateFile state;
        int result = -1;
        exchange("022116deadbeef", &result);
        QCOMPARE(result, 0);
        QCOMPARE(state.value("block_22"), QStringLiteral("deadbeef"));
        QVERIFY(exchange("022016", &result).startsWith("800700deadbeef"));
    }

    void missingStateFileMeansNoReader()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        // The file named here does not exist in the empty folder; cleanup unsets the variable
        // again.
        qputenv("LEDCONFIG_NFC_STATE", QFile::encodeName(folder.filePath(QStringLiteral("none.txt"))));
        // Without a state file, connecting and the handle check both return non-zero. An exchange
        // then returns 5.
        QVERIFY(function<NfcUsbConnectFunction>("CR95HFDLL_USBconnect")() != 0);
        QVERIFY(function<NfcUsbHandleCheckFunction>("CR95HFDLL_USBhandlecheck")() != 0);
        int result = -1;
        exchange("022000", &result);
        QCOMPARE(result, 5);
    }

    // Comment lines and blank lines are skipped, and spaces around keys and values are trimmed.
    // mode is given three times, with spi first and last.
    void spacesAndCommentsInTheStateFileAreAllowed()
    {
        NfcStateFile state({"# the reader", "  mode = spi  ", "", "idn = A B", "mode=uart", "mode=spi"});
        QByteArray pins = canaryBuffer();
        QCOMPARE(function<NfcGetInterfacePinStateFunction>("CR95HFDLL_getInterfacePinState")(pins.data()), 0);
        QCOMPARE(QByteArray(pins.constData()), QByteArray("000101"));
        QByteArray idn = canaryBuffer();
        QCOMPARE(function<NfcIdnFunction>("CR95HFDll_Idn")(idn.data()), 0);
        // Only outer spaces are trimmed: the answer carries all three bytes of "A B", its inner
        // space included, in hex.
        QVERIFY(QByteArray(idn.constData()).startsWith("0005" + QByteArray("A B").toHex()));
    }
};

QTEST_GUILESS_MAIN(NfcStandinTest)
#include "tst_NfcStandin.moc"

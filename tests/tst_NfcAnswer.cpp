// Decoding of the reader library's answer texts and the tag command texts.
#include "nfc/NfcAnswer.h"

#include <QTest>

class NfcAnswerTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row pairs a command text built by NfcAnswer with the exact text it must equal, so the
    // byte order and the letter case of the hex digits are fixed here. For example, block 22 is
    // 0x16, so the read command is the prefix 0220 followed by 16.
    void commandTexts_data()
    {
        QTest::addColumn<QByteArray>("command");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("read model code block 22") << NfcAnswer::readBlockCommand(22) << QByteArray("022016");
        QTest::newRow("read output current block 0") << NfcAnswer::readBlockCommand(0) << QByteArray("022000");
        // 255 must come out as lower-case ff, while the select command in the last row keeps an
        // upper-case D. The comparison is exact, so a change of case in either builder breaks
        // these rows.
        QTest::newRow("read block 255 in lower case") << NfcAnswer::readBlockCommand(255) << QByteArray("0220ff");
        // 350 is 0x015E. Written low byte first it gives 5e and then 01, after the prefix 022100
        // and before two zero bytes, which yields 0221005e010000.
        QTest::newRow("write 350 mA, low byte first") << NfcAnswer::writeCurrentCommand(350)
                                                      << QByteArray("0221005e010000");
        QTest::newRow("write 0 mA") << NfcAnswer::writeCurrentCommand(0) << QByteArray("02210000000000");
        // 0xABCD shows the swap plainly: cd comes before ab in the text.
        QTest::newRow("write 0xABCD") << NfcAnswer::writeCurrentCommand(0xABCD) << QByteArray("022100cdab0000");
        QTest::newRow("write 0xFFFF") << NfcAnswer::writeCurrentCommand(0xFFFF) << QByteArray("022100ffff0000");
        QTest::newRow("select ISO/IEC 15693") << NfcAnswer::selectProtocolCommand() << QByteArray("010D");
    }

    void commandTexts()
    {
        QFETCH(QByteArray, command);
        QFETCH(QByteArray, expected);
        QCOMPARE(command, expected);
    }

    // The columns give what decode must produce for one answer text: the raw bytes, the first byte
    // as result code, the second as a length, the error flag, a 16-bit block value and the
    // interface flag.
    void decodedFields_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("resultCode");
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("errorBits");
        QTest::addColumn<int>("blockValue");
        QTest::addColumn<bool>("spi");

        QTest::newRow("empty") << QByteArray() << QByteArray() << 0 << 0 << false << 0 << false;
        // With an odd count of digits the pairs are taken from the end, so 801 becomes 08 01.
        // Result code 0x08 is neither 0x80 nor 0x00, so the error flag is set.
        QTest::newRow("odd hex pairs from the end") << QByteArray("801") << QByteArray("\x08\x01", 2)
                                                   << 0x08 << 1 << true << 0 << false;
        // A single byte still gives a result code, but the length reads as 0 because there is no
        // second byte.
        QTest::newRow("one byte has no length") << QByteArray("80") << QByteArray("\x80", 1)
                                                << 0x80 << 0 << false << 0 << false;
        // The text is built with its size 9, so the NUL and the digits after it are really in the
        // array. Decoding must stop at the NUL and keep only 80 00.
        QTest::newRow("text after the NUL is ignored") << QByteArray("8000\0ffff", 9) << QByteArray("\x80\x00", 2)
                                                       << 0x80 << 0 << false << 0 << false;
        // The value comes from bytes 3 and 4, 5e and 01, read low byte first: 0x015E is 350. The
        // trailing aabb does not change it.
        QTest::newRow("0x80 is success") << QByteArray("8007005e010000aabb")
                                         << QByteArray::fromHex("8007005e010000aabb")
                                         << 0x80 << 7 << false << 350 << false;
        // Only 0x80 and 0x00 leave the error flag clear in these rows; 0x87 and 0x01 both set it.
        QTest::newRow("0x87 is an error") << QByteArray("8700") << QByteArray("\x87\x00", 2)
                                          << 0x87 << 0 << true << 0 << false;
        QTest::newRow("0x01 is an error") << QByteArray("0100") << QByteArray("\x01\x00", 2)
                                          << 0x01 << 0 << true << 0 << false;
        QTest::newRow("upper-case digits") << QByteArray("8007005E01") << QByteArray::fromHex("8007005e01")
                                           << 0x80 << 7 << false << 350 << false;
        // Bytes 3 and 4 are 00 and 80, so the value is 0x8000 read as a signed 16-bit number,
        // which is -32768.
        QTest::newRow("0x8000 reads negative") << QByteArray("800700008000aabb") << QByteArray::fromHex("800700008000aabb")
                                               << 0x80 << 7 << false << -32768 << false;
        QTest::newRow("0xFFFF reads -1") << QByteArray("800700ffff0000") << QByteArray::fromHex("800700ffff0000")
                                         << 0x80 << 7 << false << -1 << false;
        // Bytes 3 and 4 are 05 and 10, giving 0x1005.
        QTest::newRow("model code block") << QByteArray("8007000510000012ab")
                                          << QByteArray::fromHex("8007000510000012ab")
                                          << 0x80 << 7 << false << 0x1005 << false;
        // With exactly four bytes there is no byte 4, so the value is byte 3 alone. 0xF5 stays 245
        // and is not sign-extended.
        QTest::newRow("exactly 4 bytes take byte 3") << QByteArray("800300f5") << QByteArray::fromHex("800300f5")
                                                     << 0x80 << 3 << false << 0xF5 << false;
        QTest::newRow("3 bytes give 0") << QByteArray("800300") << QByteArray::fromHex("800300")
                                        << 0x80 << 3 << false << 0 << false;
        // The length byte is read as signed, so ff gives -1 rather than 255.
        QTest::newRow("negative length byte") << QByteArray("00ff") << QByteArray::fromHex("00ff")
                                              << 0x00 << -1 << false << 0 << false;
        // The third byte selects the interface: 01 means SPI, and 00 or a missing byte means UART.
        QTest::newRow("UART interface") << QByteArray("000100") << QByteArray::fromHex("000100")
                                        << 0x00 << 1 << false << 0 << false;
        QTest::newRow("SPI interface") << QByteArray("000101") << QByteArray::fromHex("000101")
                                       << 0x00 << 1 << false << 0 << true;
        QTest::newRow("two bytes are UART") << QByteArray("0001") << QByteArray::fromHex("0001")
                                            << 0x00 << 1 << false << 0 << false;
    }

    void decodedFields()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, bytes);
        const NfcAnswer answer = NfcAnswer::decode(text);
        // isEmpty must agree with the decoded bytes, so an empty text and a text that decodes to
        // nothing are treated alike.
        QCOMPARE(answer.bytes(), bytes);
        QCOMPARE(answer.isEmpty(), bytes.isEmpty());
        // resultCode is cast to int to match the int column.
        QTEST(int(answer.resultCode()), "resultCode");
        QTEST(answer.length(), "length");
        QTEST(answer.hasErrorBits(), "errorBits");
        QTEST(answer.blockValue(), "blockValue");
        QTEST(answer.interfaceIsSpi(), "spi");
    }

    // The text starts at byte 2, and its size is the length byte minus 2. A length of 2 or less,
    // or a negative one, gives an empty string.
    void identification_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("identification");

        const QByteArray thirteen("NFC READER 01");
        // 0x0F is 15, which selects bytes 2 to 14, that is the 13 characters. The trailing c0de
        // lies past the length and is dropped.
        QTest::newRow("length 15 gives bytes 2 to 14") << QByteArray("000f" + thirteen.toHex() + "c0de")
                                                      << QString::fromLatin1(thirteen);
        // A length of 3 gives only byte 2, 0x41, so the second and third 5a are left out.
        QTest::newRow("length 3 gives one character") << QByteArray("0003415a5a") << QStringLiteral("A");
        QTest::newRow("length 2 gives nothing") << QByteArray("0002aabb") << QString();
        QTest::newRow("negative length gives nothing") << QByteArray("00f0414243") << QString();
        QTest::newRow("empty answer gives nothing") << QByteArray() << QString();
        // A length of 6 asks for bytes 2 to 5, but the answer ends after byte 4. The missing byte
        // is read as the character 0 instead of shortening the string.
        QTest::newRow("beyond the end gives the character 0") << QByteArray("0006414243")
                                                              << QString::fromLatin1("ABC\0", 4);
        // Bytes are mapped one to one as Latin-1, so e9 and ff are not treated as UTF-8.
        QTest::newRow("bytes above 0x7F are Latin-1") << QByteArray("0004e9ff") << QString::fromLatin1("\xe9\xff", 2);
    }

    void identification()
    {
        QFETCH(QByteArray, text);
        QTEST(NfcAnswer::decode(text).identification(), "identification");
    }
};

QTEST_GUILESS_MAIN(NfcAnswerTest)
#include "tst_NfcAnswer.moc"

// The driver command table byte by byte: each command's request frame, answer key, trace text and
// kind, and how answers are recognised by their key. Every expected byte is written out here.
#include "link/CommandWord.h"
#include "link/Crc16.h"
#include "link/DriverAnswer.h"
#include "link/DriverValues.h"
#include "link/DriverCommands.h"
#include "link/DriverFrames.h"
#include "link/DriverSettings.h"

#include <QTest>

namespace {
// One settings value for every write command; the frames below were worked out from it by hand.
DriverSettings fixedSettings()
{
    DriverSettings settings;
    settings.outputCurrent = 1400;                 // 78 05
    settings.dimMode = 1;
    settings.minDimLevel = 20;                     // 14, then the constant 100 (64)
    settings.startDimVoltage = 8.0;                // 50
    settings.endDimVoltage = 1.5;                  // 0F
    settings.minDimMode = false;                   // 00: dim to off
    settings.mtpMinLevel = 50;                     // 32, then 64
    settings.deratingStart = 10.0;                 // 512 counts: 00 02
    settings.deratingEnd = 5.0;                    // 342 counts: 56 01
    settings.mtpEnabled = true;
    settings.cloEnabled = false;
    settings.eolEnabled = true;
    settings.otpEnabled = false;
    settings.cloTimer = {0, 10, 20, 40, 60, 80, 90, 100};
    settings.cloLevel = {100, 98, 95, 92, 88, 84, 80, 75};
    settings.scheduleHours = {1.0, 2.5, 4.0, 1.5, 3.0};   // 60, 150, 240, 90, 180 minutes
    settings.scheduleLevels = {100, 80, 60, 70, 100};
    return settings;
}

// One row per command: request frame built from fixedSettings(), answer key, trace text, writes.
struct ExpectedCommand
{
    // Data-row tag and the expected DriverCommand::name; byName must find the command by this
    // exact string.
    const char *name;
    int word;
    // Whole request frame as hex; the lookup test takes its first byte as the command code and its
    // second as the request length.
    const char *frameHex;
    // High byte is the answer's payload length and low byte its code, as completeAnswer builds it:
    // 0x0514 means code 0x14 followed by five payload bytes.
    int answerKey;
    // Text expected for both the command and its answer; the reset command expects an empty
    // string.
    const char *traceText;
    // For write commands, a complete answer filled with 0x7E must also report isAccepted.
    bool writes;
};

// Order matters: tableHoldsExactlyTheTestedCommands compares these names, in this order, with
// DriverCommands::all().
const ExpectedCommand expectedCommands[] = {
    {"queryDriverSn", CommandWord::queryDriverSn, "01002000", 0x0201, "Query Driver S/N", false},
    {"setDimMode", CommandWord::setDimMode, "0201015010", 0x0102, "setDimMode", true},
    {"setOutputCurrent", CommandWord::setOutputCurrent, "03027805a343", 0x0103, "Setting Output Current", true},
    {"setDimFunction", CommandWord::setDimFunction, "04051464500f004774", 0x0104, "setDimFunction", true},
    {"setModuleThermalDerating", CommandWord::setModuleThermalDerating, "06063264000256015b8c", 0x0106,
     "setModuleThermalDerating", true},
    {"setFunctionEnable", CommandWord::setFunctionEnable, "07040100010000f0", 0x0107, "setFunctionEnable", true},
    {"setConstantLumenTimmer", CommandWord::setConstantLumenTimmer, "0808000a14283c505a643568", 0x0108,
     "setConstantLumenTimmer", true},
    {"setConstantLumenLevel", CommandWord::setConstantLumenLevel, "090864625f5c5854504bd071", 0x0109,
     "setConstantLumenLevel", true},
    {"setScheduleDimTimmer", CommandWord::setScheduleDimTimmer, "0a053c96f05ab43cf6", 0x010A, "setScheduleDimTimmer",
     true},
    {"setScheduleDimLevel", CommandWord::setScheduleDimLevel, "0b0564503c4664da32", 0x010B, "setScheduleDimLevel", true},
    {"resetOperationTime", CommandWord::resetOperationTime, "0c00b004", 0x010C, "", true},
    {"queryDimmingMode", CommandWord::queryDimmingMode, "1200100d", 0x0112, "queryDimmingMode", false},
    {"queryOutputCurrent", CommandWord::queryOutputCurrent, "1300800c", 0x0213, "Query Output Current", false},
    {"queryDimFunction", CommandWord::queryDimFunction, "1400b00e", 0x0514, "queryDimFunction", false},
    {"queryModuleThermalDerating", CommandWord::queryModuleThermalDerating, "1600d00f", 0x0616,
     "queryModuleThermalDerating", false},
    {"queryFunctionEnable", CommandWord::queryFunctionEnable, "1700400e", 0x0417, "queryFunctionEnable", false},
    {"queryConstantLumenTimmer", CommandWord::queryConstantLumenTimmer, "1800b00b", 0x0818, "queryConstantLumenTimmer",
     false},
    {"queryConstantLumenLevel", CommandWord::queryConstantLumenLevel, "1900200a", 0x0819, "queryConstantLumenLevel",
     false},
    {"queryScheduleDimTimmer", CommandWord::queryScheduleDimTimmer, "1a00d00a", 0x051A, "queryScheduleDimTimmer", false},
    {"queryScheduleDimLevel", CommandWord::queryScheduleDimLevel, "1b00400b", 0x051B, "queryScheduleDimLevel", false},
    {"queryOperationTime", CommandWord::queryOperationTime, "1c007009", 0x061C, "queryOperationTime", false},
    {"queryFwVersion", CommandWord::queryFwVersion, "1e001008", 0x011E, "queryFwVersion", false},
};

// Shared data function for the three per-command tests, with one row per table entry tagged by the
// command name; frames are turned from hex into bytes here.
void addCommandRows()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("commandWord");
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<int>("answerKey");
    QTest::addColumn<QString>("traceText");
    QTest::addColumn<bool>("writes");
    for (const ExpectedCommand &expected : expectedCommands)
        QTest::newRow(expected.name) << QString::fromLatin1(expected.name) << expected.word
                                     << QByteArray::fromHex(expected.frameHex) << expected.answerKey
                                     << QString::fromLatin1(expected.traceText) << expected.writes;
}

// An answer with the key's code and length and that many bytes of 0x7E (an acceptance for writes).
QByteArray withCrc(const char *hex)
{
    // Builds the bytes from hex and appends the CRC high byte first, which is what the decoding
    // test needs for a recognised answer.
    QByteArray frame = QByteArray::fromHex(hex);
    Crc16::appendHighFirst(frame);
    return frame;
}

QByteArray completeAnswer(int answerKey)
{
    // Code and length both come from the key: 0x0201 gives code 0x01, length 2, so the frame is 01
    // 02 7E 7E plus two CRC bytes, six bytes in all.
    const int length = answerKey >> 8;
    QByteArray frame = QByteArray(1, char(answerKey & 0xFF)) + char(length) + QByteArray(length, '\x7e');
    Crc16::appendHighFirst(frame);
    return frame;
}
}

class DriverCommandsTest : public QObject
{
    Q_OBJECT

private slots:
    void buildsTheRequestFrame_data() { addCommandRows(); }
    void buildsTheRequestFrame();
    void everyLookupFindsTheRow_data() { addCommandRows(); }
    void everyLookupFindsTheRow();
    void recognisesTheAnswerByItsKey_data() { addCommandRows(); }
    void recognisesTheAnswerByItsKey();
    void tableHoldsExactlyTheTestedCommands();
    void lookupsOfUnknownValuesFindNothing();
    void recognisesAnswers_data();
    void recognisesAnswers();
    void decodesTheDocumentedAnswers();
};

void DriverCommandsTest::buildsTheRequestFrame()
{
    QFETCH(int, commandWord);
    QFETCH(QByteArray, frame);
    QVERIFY(DriverFrames::isKnownCommand(commandWord));
    // Comparing space-separated hex makes a mismatch readable byte by byte in the failure message.
    QCOMPARE(DriverFrames::build(commandWord, fixedSettings()).toHex(' '), frame.toHex(' '));
}

void DriverCommandsTest::everyLookupFindsTheRow()
{
    QFETCH(QString, name);
    QFETCH(int, commandWord);
    QFETCH(QByteArray, frame);
    QFETCH(int, answerKey);
    QFETCH(QString, traceText);
    QFETCH(bool, writes);
    // Each lookup (by word, name, answer key and code) must return the same table entry, and that
    // entry's code and request length must match the frame's first two bytes.
    const DriverCommand *command = DriverCommands::byWord(commandWord);
    QVERIFY(command);
    QCOMPARE(QString::fromLatin1(command->name), name);
    QCOMPARE(command->answerKey, answerKey);
    QCOMPARE(QString::fromLatin1(command->traceText), traceText);
    QCOMPARE(command->writes, writes);
    QCOMPARE(command->code(), int(quint8(frame.at(0))));
    QCOMPARE(command->requestLength(), int(quint8(frame.at(1))));
    QCOMPARE(DriverCommands::byName(name), command);
    QCOMPARE(DriverCommands::byAnswerKey(answerKey), command);
    QCOMPARE(DriverCommands::byCode(quint8(frame.at(0))), command);
}

void DriverCommandsTest::recognisesTheAnswerByItsKey()
{
    QFETCH(int, commandWord);
    QFETCH(int, answerKey);
    QFETCH(QString, traceText);
    QFETCH(bool, writes);
    const QByteArray complete = completeAnswer(answerKey);
    const DriverAnswer answer = DriverAnswer::parse(complete);
    QVERIFY(answer.isRecognised());
    QCOMPARE(answer.commandWord(), commandWord);
    QCOMPARE(answer.key(), answerKey);
    // The payload holds exactly the number of bytes that the key's high byte announces.
    QCOMPARE(answer.payload().size(), answerKey >> 8);
    QCOMPARE(answer.traceText(), traceText);
    QCOMPARE(DriverAnswer::traceTextFor(answerKey), traceText);
    QVERIFY(DriverAnswer::isKnownKey(answerKey));
    // Acceptance is checked only for write commands; query answers built with 0x7E are not checked
    // for it.
    if (writes)
        QVERIFY(answer.isAccepted());
    // Without a checksum, or with its bytes low first: the same answer.
    const QByteArray payloadEnd = complete.left(complete.size() - 2);
    // Swapping the last two bytes turns the high-first CRC into the low-first order.
    const QByteArray lowFirst = payloadEnd + complete.right(1) + complete.mid(complete.size() - 2, 1);
    for (const QByteArray &bytes : {payloadEnd, lowFirst}) {
        const DriverAnswer same = DriverAnswer::parse(bytes);
        QVERIFY2(same.isRecognised(), bytes.toHex().constData());
        QCOMPARE(same.payload(), answer.payload());
    }
    // Short of what the key announces, a checksum cut short, or spoilt on the line: not
    // recognised, no command, no trace text.
    QByteArray spoilt = complete;
    // Flipping bit 4 of the first payload byte changes the data under the CRC, so the trailing CRC
    // should match neither byte order. Every key in the table announces at least one byte, so
    // index 2 is always payload.
    spoilt[2] = char(spoilt.at(2) ^ 0x10);
    // One payload byte short (for key 0x0201 that is 2 + 2 - 1 = 3 bytes), a complete answer
    // missing its last CRC byte, and the spoilt copy.
    const QList<QByteArray> unrecognised{complete.left(2 + (answerKey >> 8) - 1), complete.left(complete.size() - 1),
                                         spoilt};
    for (const QByteArray &bytes : unrecognised) {
        const DriverAnswer cut = DriverAnswer::parse(bytes);
        QVERIFY2(!cut.isRecognised(), bytes.toHex().constData());
        QCOMPARE(cut.commandWord(), 0);
        QVERIFY(cut.traceText().isEmpty());
    }
    // Bytes after a whole answer do not spoil it.
    QVERIFY(DriverAnswer::parse(complete + QByteArray::fromHex("00ff")).isRecognised());
}

// This fails if the library table gains, loses or reorders a command that expectedCommands does
// not match.
void DriverCommandsTest::tableHoldsExactlyTheTestedCommands()
{
    QStringList tested;
    for (const ExpectedCommand &expected : expectedCommands)
        tested << QString::fromLatin1(expected.name);
    QStringList inTable;
    for (const DriverCommand &command : DriverCommands::all())
        inTable << QString::fromLatin1(command.name);
    QCOMPARE(inTable, tested);
}

void DriverCommandsTest::lookupsOfUnknownValuesFindNothing()
{
    QVERIFY(!DriverCommands::byWord(0x0303));        // a known code with another length
    QVERIFY(!DriverCommands::byWord(0x0005));        // an unused code
    // Code 0x02 with two payload bytes; setDimMode's answer announces one.
    QVERIFY(!DriverCommands::byAnswerKey(0x0202));
    QVERIFY(!DriverCommands::byAnswerKey(0x0013));   // the request's key, not the answer's
    // Name lookup distinguishes case: the table name is queryDriverSn.
    QVERIFY(!DriverCommands::byName(QStringLiteral("QueryDriverSn")));
    QVERIFY(!DriverCommands::byName(QString()));
    // 0x0D falls in the gap after 0x0C, and 0x1F lies past the highest code in the table, 0x1E.
    QVERIFY(!DriverCommands::byCode(0x0D));
    QVERIFY(!DriverCommands::byCode(0x1F));
    QVERIFY(!DriverAnswer::isKnownKey(0x0202));
    QVERIFY(DriverAnswer::traceTextFor(0x0202).isEmpty());
}

void DriverCommandsTest::recognisesAnswers_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("commandWord");
    QTest::addColumn<int>("key");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<bool>("accepted");

    // A recognised answer is followed by its CRC, which the row adds.
    auto row = [](const char *tag, const char *hex, int word, int key, const char *payloadHex, bool accepted) {
        QByteArray bytes = QByteArray::fromHex(hex);
        if (word != 0)
            Crc16::appendHighFirst(bytes);
        QTest::newRow(tag) << bytes << word << key << QByteArray::fromHex(payloadHex) << accepted;
    };
    row("setDimMode accepted", "02017e", CommandWord::setDimMode, 0x0102, "7e", true);
    // b051 is the CRC that belongs to 02017e, followed by two stray bytes that parsing must
    // ignore.
    QTest::newRow("accepted, bytes after its CRC") << QByteArray::fromHex("02017e" "b051" "1234")
                                                   << int(CommandWord::setDimMode) << 0x0102 << QByteArray::fromHex("7e")
                                                   << true;
    QTest::newRow("no CRC: ends at its payload") << QByteArray::fromHex("02017e") << int(CommandWord::setDimMode)
                                                 << 0x0102 << QByteArray::fromHex("7e") << true;
    QTest::newRow("CRC low byte first") << QByteArray::fromHex("02017e" "51b0") << int(CommandWord::setDimMode)
                                        << 0x0102 << QByteArray::fromHex("7e") << true;
    // When the two bytes after the payload match in neither order, nothing is recognised. The key
    // is still 0x0102, read from the first two bytes.
    QTest::newRow("CRC in neither byte order") << QByteArray::fromHex("02017e" "1234") << 0 << 0x0102 << QByteArray()
                                               << false;
    // A single trailing byte counts as a broken CRC, not as extra data, unlike an answer that
    // stops right after its payload.
    QTest::newRow("one byte of a CRC") << QByteArray::fromHex("02017e" "b0") << 0 << 0x0102 << QByteArray() << false;
    QTest::newRow("model code, CRC low first")
        << QByteArray::fromHex("0102002a" "21c7") << int(CommandWord::queryDriverSn) << 0x0201
        << QByteArray::fromHex("002a") << false;
    row("CRC of another payload", "0102002a" "0000", 0, 0x0201, "", false);
    // A write answer counts as accepted only when its payload byte is 0x7E; 00 is recognised but
    // refused.
    row("setDimMode refused", "020100", CommandWord::setDimMode, 0x0102, "00", false);
    row("key 0x0202 not in the table", "02027e", 0, 0x0202, "", false);
    row("model code", "0102002a", CommandWord::queryDriverSn, 0x0201, "002a", false);
    row("output current", "13022a00", CommandWord::queryOutputCurrent, 0x0213, "2a00", false);
    row("operation time", "1c06e80300102700", CommandWord::queryOperationTime, 0x061C, "e80300102700", false);
    row("reset acknowledged", "0c017e", CommandWord::resetOperationTime, 0x010C, "7e", true);
    // With fewer than two bytes there is no key, so the key is 0. From two bytes on, the key is
    // length << 8 | code even when the answer is not recognised, for example 0201 gives 0x0102.
    row("empty", "", 0, 0, "", false);
    row("one byte", "02", 0, 0, "", false);
    row("key without its ack", "0201", 0, 0x0102, "", false);
    // Key 0x061C announces six payload bytes, but only three follow.
    row("key with short payload", "1c06e80300", 0, 0x061C, "", false);
    // Code 0x82 has no table entry; the key keeps the top bit and is 0x0182.
    row("code with its top bit set", "82017e", 0, 0x0182, "", false);
    row("foreign frame", "ffff01020304", 0, 0xFFFF, "", false);
}

void DriverCommandsTest::recognisesAnswers()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, commandWord);
    QFETCH(int, key);
    QFETCH(QByteArray, payload);
    QFETCH(bool, accepted);
    const DriverAnswer answer = DriverAnswer::parse(bytes);
    // A command word of 0 in the row means "not recognised", so it also sets the expected
    // isRecognised.
    QCOMPARE(answer.isRecognised(), commandWord != 0);
    QCOMPARE(answer.commandWord(), commandWord);
    QCOMPARE(answer.key(), key);
    QCOMPARE(answer.payload().toHex(), payload.toHex());
    QCOMPARE(answer.isAccepted(), accepted);
}

void DriverCommandsTest::decodesTheDocumentedAnswers()
{
    // The model code reads the payload 00 2A high byte first: 0x002A = 42.
    QCOMPARE(int(DriverAnswer::parse(QByteArray::fromHex("0102002a" "c721")).modelCode()), 42);
    DriverValues current;
    // take reports whether it used the answer and stores the value in its settings. The current
    // reads 2A 00 low byte first, which again gives 42.
    QVERIFY(current.take(DriverAnswer::parse(withCrc("13022a00"))));
    QCOMPARE(int(current.settings.outputCurrent), 42);
    // The six payload bytes split into two three-byte counts read low byte first: E8 03 00 = 1000
    // LED-module hours and 10 27 00 = 10000 driver hours.
    const DriverAnswer hours = DriverAnswer::parse(withCrc("1c06e80300102700"));
    QCOMPARE(qint64(hours.ledModuleHours()), qint64(1000));
    QCOMPARE(qint64(hours.driverHours()), qint64(10000));
}

// QTEST_APPLESS_MAIN runs the tests without creating any application object.
QTEST_APPLESS_MAIN(DriverCommandsTest)
#include "tst_DriverCommands.moc"

// The driver command frames: checksum, the encoding of payload values in requests and the decoding
// of answer payloads. Each command's own frame and answer key are in tst_DriverCommands.
#include "link/CommandWord.h"
#include "link/Crc16.h"
#include "link/DriverAnswer.h"
#include "link/DriverFrames.h"
#include "link/DriverSettings.h"
#include "link/DriverValues.h"

#include <QTest>
#include <cmath>

// Lets DriverSettings be a column type in QTest's data tables, as buildsFrames_data uses it.
Q_DECLARE_METATYPE(DriverSettings)

namespace {
// An answer as the driver sends it: the hex bytes and their CRC-16, high byte first.
QByteArray answerFrame(const char *hex)
{
    QByteArray frame = QByteArray::fromHex(hex);
    Crc16::appendHighFirst(frame);
    return frame;
}

// Each of these helpers changes only the named fields of a default DriverSettings, so every other
// byte of a built frame comes from the defaults.
DriverSettings withCurrent(quint16 milliAmpere)
{
    DriverSettings settings;
    settings.outputCurrent = milliAmpere;
    return settings;
}

DriverSettings withDimMode(int mode)
{
    DriverSettings settings;
    settings.dimMode = mode;
    return settings;
}

DriverSettings withFlags(bool mtp, bool clo, bool eol, bool otp)
{
    DriverSettings settings;
    settings.mtpEnabled = mtp;
    settings.cloEnabled = clo;
    settings.eolEnabled = eol;
    settings.otpEnabled = otp;
    return settings;
}

DriverSettings withDimFunction(int level, double start, double end, bool minDim)
{
    DriverSettings settings;
    settings.minDimLevel = level;
    settings.startDimVoltage = start;
    settings.endDimVoltage = end;
    settings.minDimMode = minDim;
    return settings;
}

DriverSettings withCloLevels(const QList<int> &levels)
{
    DriverSettings settings;
    settings.cloLevel = levels;
    return settings;
}

DriverSettings withSchedule(const QList<double> &hours, const QList<int> &levels)
{
    DriverSettings settings;
    settings.scheduleHours = hours;
    settings.scheduleLevels = levels;
    return settings;
}

// What a read takes from one answer frame (hex bytes, CRC appended).
DriverValues read(const char *hex)
{
    // take returns false for an answer that is not recognised or carries nothing it reads; the
    // warning marks it, and the values come back unchanged, so the caller's compare fails against
    // the default.
    DriverValues values;
    const bool taken = values.take(DriverAnswer::parse(answerFrame(hex)));
    if (!taken)
        qWarning("answer %s carried no values", hex);
    return values;
}

bool near(double actual, double expected)
{
    // The kOhm values decoded from counts are compared to four decimals.
    return std::fabs(actual - expected) < 1e-4;
}
}

class DriverFramesTest : public QObject
{
    Q_OBJECT

private slots:
    void computesCrc_data();
    void computesCrc();
    void buildsFrames_data();
    void buildsFrames();
    void decodesNumbers();
    void decodesDimFunction();
    void decodesSchedule();
    void decodesFunctionFlags();
    void decodesDerating();
    void decodesConstantLumenValues();
    void decodersOfAnUnrecognisedAnswerReadNothing();
};

void DriverFramesTest::computesCrc_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("crc");
    // 0x4B37 is the standard check value of CRC-16/MODBUS for the nine ASCII digits.
    QTest::newRow("check value") << QByteArray("123456789") << 0x4B37;
    // With no bytes the CRC stays at its starting value 0xFFFF.
    QTest::newRow("zero bytes") << QByteArray() << 0xFFFF;
    QTest::newRow("queryDriverSn head") << QByteArray::fromHex("0100") << 0x2000;
    QTest::newRow("one zero byte") << QByteArray::fromHex("00") << 0x40BF;
    QTest::newRow("0xff bytes") << QByteArray::fromHex("ffff") << 0x0000;
}

void DriverFramesTest::computesCrc()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, crc);
    QCOMPARE(int(Crc16::modbus(bytes)), crc);
    // appendHighFirst adds two bytes, high then low: 0x4B37 ends the frame as 4b 37.
    Crc16::appendHighFirst(bytes);
    QCOMPARE(int(quint8(bytes.at(bytes.size() - 2))), crc >> 8);
    QCOMPARE(int(quint8(bytes.at(bytes.size() - 1))), crc & 0xFF);
}

void DriverFramesTest::buildsFrames_data()
{
    QTest::addColumn<int>("commandWord");
    QTest::addColumn<DriverSettings>("settings");
    QTest::addColumn<QByteArray>("frame");

    // A frame is the code, the payload length, the payload and the CRC high first: setDimMode 2 is
    // 02 01 02, then 51 50.
    QTest::newRow("setDimMode 2") << int(CommandWord::setDimMode) << withDimMode(2)
                                  << QByteArray::fromHex("0201025150");
    QTest::newRow("setFunctionEnable all") << int(CommandWord::setFunctionEnable) << withFlags(true, true, true, true)
                                           << QByteArray::fromHex("0704010101010060");
    QTest::newRow("setDimFunction min-dim") << int(CommandWord::setDimFunction)
                                            << withDimFunction(10, 8.5, 1.2, true)
                                            << QByteArray::fromHex("04050a64550c01740d");
    // Nine levels given, eight sent, each cut to its low 8 bits: 300 is 0x12c and goes out as 2c,
    // -1 as ff, and the ninth, 40, is dropped.
    QTest::newRow("setConstantLumenLevel low 8 bits") << int(CommandWord::setConstantLumenLevel)
                                                      << withCloLevels({100, 300, -1, 90, 80, 70, 60, 50, 40})
                                                      << QByteArray::fromHex("0908642cff5a50463c32f301");
    // One level given and the rest of the five bytes are zeros: 32 00 00 00 00.
    QTest::newRow("short schedule padded to five") << int(CommandWord::setScheduleDimLevel)
                                                   << withSchedule({}, {50})
                                                   << QByteArray::fromHex("0b0532000000005198");
    // A word goes out low byte first, 0x0305 as 05 03; matching no command, it gets no payload,
    // only the CRC.
    QTest::newRow("unknown word: two bytes and CRC") << 0x0305 << withCurrent(1400) << QByteArray::fromHex("0503e142");
    // Code 03 is a known command, but with 03 as its second byte the word matches none, so the
    // current 1400 is not sent.
    QTest::newRow("known code with another length") << 0x0303 << withCurrent(1400)
                                                    << QByteArray::fromHex("03034141");
}

void DriverFramesTest::buildsFrames()
{
    QFETCH(int, commandWord);
    QFETCH(DriverSettings, settings);
    QFETCH(QByteArray, frame);
    QCOMPARE(DriverFrames::build(commandWord, settings).toHex(), frame.toHex());
}

void DriverFramesTest::decodesNumbers()
{
    // The model code is read high byte first, 01 02 as 0x0102, while the current is read low byte
    // first, 02 01 as 0x0102.
    QCOMPARE(int(DriverAnswer::parse(answerFrame("01020102")).modelCode()), 0x0102);
    QCOMPARE(int(read("13020201").settings.outputCurrent), 0x0102);
    // ffff is 65535 in the quint16 field; the cast shows it as -1.
    QCOMPARE(int(qint16(read("1302ffff").settings.outputCurrent)), -1);
    QCOMPARE(read("120103").settings.dimMode, 3);
    // dimMode is read signed, ff as -1, while fwVersion is read unsigned, c8 as 200.
    QCOMPARE(read("1201ff").settings.dimMode, -1);
    QCOMPARE(read("1e01c8").fwVersion, 200);
    // Two 3-byte counters, low byte first: 56 34 12 is 0x123456 = 1193046, and ff ff ff stays
    // 16777215, unsigned.
    QCOMPARE(qint64(read("1c06563412ffffff").ledModuleHours), qint64(1193046));
    QCOMPARE(qint64(read("1c06563412ffffff").driverHours), qint64(0xFFFFFF));
}

void DriverFramesTest::decodesDimFunction()
{
    // Bytes 0a 64 55 0c 01: level 10, then 85 and 12 tenths of a volt, then the mode on.
    const DriverSettings dim = read("14050a64550c01").settings;
    QCOMPARE(dim.minDimLevel, 10);
    QCOMPARE(dim.startDimVoltage, 8.5);
    QCOMPARE(dim.endDimVoltage, 1.2);
    QCOMPARE(dim.minDimMode, true);
    // These bytes are signed: ff is level -1 and f1, -15 tenths, is -1.5 V; a mode byte of 02 also
    // reads as on.
    const DriverSettings negative = read("1405ff64f10f02").settings;
    QCOMPARE(negative.minDimLevel, -1);
    QCOMPARE(negative.startDimVoltage, -1.5);
    QCOMPARE(negative.endDimVoltage, 1.5);
    QCOMPARE(negative.minDimMode, true);
    QCOMPARE(read("14050a64550c00").settings.minDimMode, false);
}

void DriverFramesTest::decodesSchedule()
{
    // One byte of minutes per step, given in hours: 3c 96 f0 5a b4 are 60, 150, 240, 90 and 180
    // minutes.
    QCOMPARE(read("1a053c96f05ab4").settings.scheduleHours, (QList<double>{1.0, 2.5, 4.0, 1.5, 3.0}));
    // Schedule levels are unsigned: c8 is 200 and ff is 255.
    QCOMPARE(read("1b0564503cc8ff").settings.scheduleLevels, (QList<int>{100, 80, 60, 200, 255}));
}

void DriverFramesTest::decodesFunctionFlags()
{
    // One byte per flag in the order mtp, clo, eol, otp; any nonzero byte reads as on, as 02, 80
    // and 7e show.
    const DriverSettings flags = read("170401000200").settings;
    QVERIFY(flags.mtpEnabled);
    QVERIFY(!flags.cloEnabled);
    QVERIFY(flags.eolEnabled);
    QVERIFY(!flags.otpEnabled);
    const DriverSettings others = read("17040080007e").settings;
    QVERIFY(!others.mtpEnabled);
    QVERIFY(others.cloEnabled);
    QVERIFY(!others.eolEnabled);
    QVERIFY(others.otpEnabled);
}

void DriverFramesTest::decodesDerating()
{
    // 0x32 gives mtpMinLevel 50; the two 16-bit counts after 0x64 convert to kOhm.
    const DriverSettings derating = read("1606326400025601").settings;
    QCOMPARE(derating.mtpMinLevel, 50);
    QVERIFY2(near(derating.deratingStart, 9.9885), qPrintable(QString::number(derating.deratingStart)));
    QVERIFY2(near(derating.deratingEnd, 5.0103), qPrintable(QString::number(derating.deratingEnd)));
    // The level byte is signed: f6 is -10.
    QCOMPARE(read("1606f6640000ffff").settings.mtpMinLevel, -10);
}

void DriverFramesTest::decodesConstantLumenValues()
{
    QCOMPARE(read("1808000a14283c505a64").settings.cloTimer, (QList<int>{0, 10, 20, 40, 60, 80, 90, 100}));
    // Constant lumen levels are signed, unlike schedule levels: ff is -1 and 80 is -128.
    QCOMPARE(read("1908ff80646464646464").settings.cloLevel, (QList<int>{-1, -128, 100, 100, 100, 100, 100, 100}));
}

void DriverFramesTest::decodersOfAnUnrecognisedAnswerReadNothing()
{
    // The length byte says six bytes, but two follow and no CRC, so the answer is not recognised
    // and its accessors give zero.
    const DriverAnswer answer = DriverAnswer::parse(QByteArray::fromHex("1c06e803"));
    QVERIFY(!answer.isRecognised());
    QCOMPARE(qint64(answer.ledModuleHours()), qint64(0));
    QCOMPARE(qint64(answer.driverHours()), qint64(0));
    QVERIFY(!answer.isAccepted());
    DriverValues values;
    QVERIFY(!values.take(answer));
    // A CRC of 0000 does not check, so that answer is not taken either.
    QVERIFY(!values.take(DriverAnswer::parse(QByteArray::fromHex("1b0564503cc8ff" "0000"))));   // a CRC that fails
    // Neither answer changed a setting or stored a payload.
    QCOMPARE(values.settings.scheduleLevels, DriverSettings().scheduleLevels);
    QVERIFY(values.payloads.isEmpty());
}

QTEST_APPLESS_MAIN(DriverFramesTest)
#include "tst_DriverFrames.moc"

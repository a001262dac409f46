// The driver command frames: checksum, the encoding of payload values in requests and the decoding
// of answer payloads. Each command's own frame and answer key are in tst_DriverCommands.
#include "link/CommandWord.h"
#include "link/Crc16.h"
#include "link/DriverAnswer.h"
#include "link/DriverFrames.h"
#include "link/DriverSettings.h"

#include <QTest>
#include <cmath>

Q_DECLARE_METATYPE(DriverSettings)

namespace {
// An answer as the driver sends it: the hex bytes and their CRC-16, high byte first.
QByteArray answerFrame(const char *hex)
{
    QByteArray frame = QByteArray::fromHex(hex);
    Crc16::appendHighFirst(frame);
    return frame;
}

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

bool near(double actual, double expected)
{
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
    QTest::newRow("check value") << QByteArray("123456789") << 0x4B37;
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
    Crc16::appendHighFirst(bytes);
    QCOMPARE(int(quint8(bytes.at(bytes.size() - 2))), crc >> 8);
    QCOMPARE(int(quint8(bytes.at(bytes.size() - 1))), crc & 0xFF);
}

void DriverFramesTest::buildsFrames_data()
{
    QTest::addColumn<int>("commandWord");
    QTest::addColumn<DriverSettings>("settings");
    QTest::addColumn<QByteArray>("frame");

    QTest::newRow("setDimMode 2") << int(CommandWord::setDimMode) << withDimMode(2)
                                  << QByteArray::fromHex("0201025150");
    QTest::newRow("setFunctionEnable all") << int(CommandWord::setFunctionEnable) << withFlags(true, true, true, true)
                                           << QByteArray::fromHex("0704010101010060");
    QTest::newRow("setDimFunction min-dim") << int(CommandWord::setDimFunction)
                                            << withDimFunction(10, 8.5, 1.2, true)
                                            << QByteArray::fromHex("04050a64550c01740d");
    QTest::newRow("setConstantLumenLevel low 8 bits") << int(CommandWord::setConstantLumenLevel)
                                                      << withCloLevels({100, 300, -1, 90, 80, 70, 60, 50, 40})
                                                      << QByteArray::fromHex("0908642cff5a50463c32f301");
    QTest::newRow("short schedule padded to five") << int(CommandWord::setScheduleDimLevel)
                                                   << withSchedule({}, {50})
                                                   << QByteArray::fromHex("0b0532000000005198");
    QTest::newRow("unknown word: two bytes and CRC") << 0x0305 << withCurrent(1400) << QByteArray::fromHex("0503e142");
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
    QCOMPARE(int(DriverAnswer::parse(answerFrame("01020102")).modelCode()), 0x0102);
    QCOMPARE(int(DriverAnswer::parse(answerFrame("13020201")).outputCurrent()), 0x0102);
    QCOMPARE(int(DriverAnswer::parse(answerFrame("1302ffff")).outputCurrent()), -1);
    QCOMPARE(int(DriverAnswer::parse(answerFrame("120103")).dimMode()), 3);
    QCOMPARE(int(DriverAnswer::parse(answerFrame("1201ff")).dimMode()), -1);
    QCOMPARE(int(DriverAnswer::parse(answerFrame("1e01c8")).fwVersion()), 200);
    QCOMPARE(qint64(DriverAnswer::parse(answerFrame("1c06563412ffffff")).ledModuleHours()), qint64(1193046));
    QCOMPARE(qint64(DriverAnswer::parse(answerFrame("1c06563412ffffff")).driverHours()), qint64(0xFFFFFF));
}

void DriverFramesTest::decodesDimFunction()
{
    const DriverAnswer::DimFunction dim = DriverAnswer::parse(answerFrame("14050a64550c01")).dimFunction();
    QCOMPARE(dim.minDimLevel, 10);
    QCOMPARE(dim.startDimVoltage, 8.5);
    QCOMPARE(dim.endDimVoltage, 1.2);
    QCOMPARE(dim.minDimMode, 1);
    const DriverAnswer::DimFunction negative = DriverAnswer::parse(answerFrame("1405ff64f10f02")).dimFunction();
    QCOMPARE(negative.minDimLevel, -1);
    QCOMPARE(negative.startDimVoltage, -1.5);
    QCOMPARE(negative.endDimVoltage, 1.5);
    QCOMPARE(negative.minDimMode, 2);
}

void DriverFramesTest::decodesSchedule()
{
    const QList<double> hours = DriverAnswer::parse(answerFrame("1a053c96f05ab4")).scheduleHours();
    QCOMPARE(hours, (QList<double>{1.0, 2.5, 4.0, 1.5, 3.0}));
    const QList<int> levels = DriverAnswer::parse(answerFrame("1b0564503cc8ff")).scheduleLevels();
    QCOMPARE(levels, (QList<int>{100, 80, 60, 200, 255}));
}

void DriverFramesTest::decodesFunctionFlags()
{
    const DriverAnswer::FunctionFlags flags = DriverAnswer::parse(answerFrame("170401000200")).functionEnable();
    QVERIFY(flags.mtp);
    QVERIFY(!flags.clo);
    QVERIFY(flags.eol);
    QVERIFY(!flags.otp);
    const DriverAnswer::FunctionFlags others = DriverAnswer::parse(answerFrame("17040080007e")).functionEnable();
    QVERIFY(!others.mtp);
    QVERIFY(others.clo);
    QVERIFY(!others.eol);
    QVERIFY(others.otp);
}

void DriverFramesTest::decodesDerating()
{
    const DriverAnswer::Derating derating = DriverAnswer::parse(answerFrame("1606326400025601")).derating();
    QCOMPARE(derating.minLevel, 50);
    QVERIFY2(near(derating.deratingStart, 9.9885), qPrintable(QString::number(derating.deratingStart)));
    QVERIFY2(near(derating.deratingEnd, 5.0103), qPrintable(QString::number(derating.deratingEnd)));
    QCOMPARE(DriverAnswer::parse(answerFrame("1606f6640000ffff")).derating().minLevel, -10);
}

void DriverFramesTest::decodesConstantLumenValues()
{
    QCOMPARE(DriverAnswer::parse(answerFrame("1808000a14283c505a64")).cloValues(),
             (QList<int>{0, 10, 20, 40, 60, 80, 90, 100}));
    QCOMPARE(DriverAnswer::parse(answerFrame("1908ff80646464646464")).cloValues(),
             (QList<int>{-1, -128, 100, 100, 100, 100, 100, 100}));
}

void DriverFramesTest::decodersOfAnUnrecognisedAnswerReadNothing()
{
    const DriverAnswer answer = DriverAnswer::parse(QByteArray::fromHex("1c06e803"));
    QVERIFY(!answer.isRecognised());
    QCOMPARE(qint64(answer.ledModuleHours()), qint64(0));
    QCOMPARE(qint64(answer.driverHours()), qint64(0));
    QCOMPARE(answer.scheduleLevels(), (QList<int>{0, 0, 0, 0, 0}));
    QCOMPARE(answer.cloValues().size(), 8);
    QVERIFY(!answer.isAccepted());
}

QTEST_APPLESS_MAIN(DriverFramesTest)
#include "tst_DriverFrames.moc"

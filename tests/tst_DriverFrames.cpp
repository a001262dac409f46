// The driver command frames: checksum, request layouts and the recognition of answers.
#include "link/AnswerKey.h"
#include "link/CommandWord.h"
#include "link/Crc16.h"
#include "link/DriverAnswer.h"
#include "link/DriverFrames.h"
#include "link/DriverSettings.h"

#include <QtTest>
#include <cmath>

Q_DECLARE_METATYPE(DriverSettings)

namespace {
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

DriverSettings withDerating(int level, double start, double end)
{
    DriverSettings settings;
    settings.mtpMinLevel = level;
    settings.deratingStart = start;
    settings.deratingEnd = end;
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
    void recognisesAnswers_data();
    void recognisesAnswers();
    void recognisesEveryKeyWithItsTraceText_data();
    void recognisesEveryKeyWithItsTraceText();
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

    const DriverSettings defaults;
    QTest::newRow("queryDriverSn") << int(CommandWord::queryDriverSn) << defaults << QByteArray::fromHex("01002000");
    QTest::newRow("queryOutputCurrent") << int(CommandWord::queryOutputCurrent) << defaults
                                        << QByteArray::fromHex("1300800c");
    QTest::newRow("resetOperationTime") << int(CommandWord::resetOperationTime) << defaults
                                        << QByteArray::fromHex("0c00b004");
    QTest::newRow("queryFwVersion") << int(CommandWord::queryFwVersion) << defaults << QByteArray::fromHex("1e001008");
    QTest::newRow("queryDimmingMode") << int(CommandWord::queryDimmingMode) << defaults
                                      << QByteArray::fromHex("1200100d");
    QTest::newRow("queryDimFunction") << int(CommandWord::queryDimFunction) << defaults
                                      << QByteArray::fromHex("1400b00e");
    QTest::newRow("queryModuleThermalDerating") << int(CommandWord::queryModuleThermalDerating) << defaults
                                                << QByteArray::fromHex("1600d00f");
    QTest::newRow("queryFunctionEnable") << int(CommandWord::queryFunctionEnable) << defaults
                                         << QByteArray::fromHex("1700400e");
    QTest::newRow("queryConstantLumenTimmer") << int(CommandWord::queryConstantLumenTimmer) << defaults
                                              << QByteArray::fromHex("1800b00b");
    QTest::newRow("queryConstantLumenLevel") << int(CommandWord::queryConstantLumenLevel) << defaults
                                             << QByteArray::fromHex("1900200a");
    QTest::newRow("queryScheduleDimTimmer") << int(CommandWord::queryScheduleDimTimmer) << defaults
                                            << QByteArray::fromHex("1a00d00a");
    QTest::newRow("queryScheduleDimLevel") << int(CommandWord::queryScheduleDimLevel) << defaults
                                           << QByteArray::fromHex("1b00400b");
    QTest::newRow("queryOperationTime") << int(CommandWord::queryOperationTime) << defaults
                                        << QByteArray::fromHex("1c007009");

    QTest::newRow("setOutputCurrent 1400 mA") << int(CommandWord::setOutputCurrent) << withCurrent(1400)
                                              << QByteArray::fromHex("03027805a343");
    QTest::newRow("setDimMode 1") << int(CommandWord::setDimMode) << withDimMode(1)
                                  << QByteArray::fromHex("0201015010");
    QTest::newRow("setDimMode 2") << int(CommandWord::setDimMode) << withDimMode(2)
                                  << QByteArray::fromHex("0201025150");
    QTest::newRow("setFunctionEnable MTP and EOL") << int(CommandWord::setFunctionEnable)
                                                   << withFlags(true, false, true, false)
                                                   << QByteArray::fromHex("070401000100" "00f0");
    QTest::newRow("setFunctionEnable all") << int(CommandWord::setFunctionEnable) << withFlags(true, true, true, true)
                                           << QByteArray::fromHex("0704010101010060");
    QTest::newRow("setDimFunction min-dim") << int(CommandWord::setDimFunction)
                                            << withDimFunction(10, 8.5, 1.2, true)
                                            << QByteArray::fromHex("04050a64550c01740d");
    QTest::newRow("setDimFunction dim to off") << int(CommandWord::setDimFunction)
                                               << withDimFunction(20, 8.0, 1.5, false)
                                               << QByteArray::fromHex("04051464500f004774");
    QTest::newRow("setModuleThermalDerating") << int(CommandWord::setModuleThermalDerating)
                                              << withDerating(50, 10.0, 5.0)
                                              << QByteArray::fromHex("06063264000256015b8c");
    QTest::newRow("setConstantLumenTimmer defaults") << int(CommandWord::setConstantLumenTimmer) << defaults
                                                     << QByteArray::fromHex("0808000a14283c505a643568");
    QTest::newRow("setConstantLumenLevel low 8 bits") << int(CommandWord::setConstantLumenLevel)
                                                      << withCloLevels({100, 300, -1, 90, 80, 70, 60, 50, 40})
                                                      << QByteArray::fromHex("0908642cff5a50463c32f301");
    QTest::newRow("setScheduleDimTimmer") << int(CommandWord::setScheduleDimTimmer)
                                          << withSchedule({1.0, 2.5, 4.0, 1.5, 3.0}, {})
                                          << QByteArray::fromHex("0a053c96f05ab43cf6");
    QTest::newRow("setScheduleDimLevel") << int(CommandWord::setScheduleDimLevel)
                                         << withSchedule({}, {100, 80, 60, 70, 100})
                                         << QByteArray::fromHex("0b0564503c4664da32");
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

void DriverFramesTest::recognisesAnswers_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("recognised");
    QTest::addColumn<int>("key");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("setDimMode accepted") << QByteArray::fromHex("02017e") << true << 0x0102 << QByteArray("~") << true;
    QTest::newRow("accepted with CRC after it") << QByteArray::fromHex("02017e1234") << true << 0x0102
                                                << QByteArray("~") << true;
    QTest::newRow("setDimMode refused") << QByteArray::fromHex("020100") << true << 0x0102
                                        << QByteArray::fromHex("00") << false;
    QTest::newRow("key 0x0202 not in table") << QByteArray::fromHex("02027e") << false << 0x0202 << QByteArray()
                                             << false;
    QTest::newRow("model code") << QByteArray::fromHex("0102002a") << true << 0x0201 << QByteArray::fromHex("002a")
                                << false;
    QTest::newRow("output current") << QByteArray::fromHex("13022a00") << true << 0x0213
                                    << QByteArray::fromHex("2a00") << false;
    QTest::newRow("operation time") << QByteArray::fromHex("1c06e80300102700") << true << 0x061C
                                    << QByteArray::fromHex("e80300102700") << false;
    QTest::newRow("empty") << QByteArray() << false << 0 << QByteArray() << false;
    QTest::newRow("one byte") << QByteArray::fromHex("02") << false << 0 << QByteArray() << false;
    QTest::newRow("key without its ack") << QByteArray::fromHex("0201") << false << 0x0102 << QByteArray() << false;
    QTest::newRow("key with short payload") << QByteArray::fromHex("1c06e80300") << false << 0x061C << QByteArray()
                                            << false;
    QTest::newRow("foreign frame") << QByteArray::fromHex("ffff01020304") << false << 0xFFFF << QByteArray() << false;
}

void DriverFramesTest::recognisesAnswers()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, recognised);
    QFETCH(int, key);
    QFETCH(QByteArray, payload);
    QFETCH(bool, accepted);
    const DriverAnswer answer = DriverAnswer::parse(bytes);
    QCOMPARE(answer.isRecognised(), recognised);
    QCOMPARE(answer.key(), key);
    QCOMPARE(answer.payload().toHex(), payload.toHex());
    QCOMPARE(answer.isAccepted(), accepted);
}

void DriverFramesTest::recognisesEveryKeyWithItsTraceText_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("traceText");
    const QList<QPair<int, QString>> table = {
        {AnswerKey::queryDriverSn, "Query Driver S/N"},
        {AnswerKey::setDimMode, "setDimMode"},
        {AnswerKey::setOutputCurrent, "Setting Output Current"},
        {AnswerKey::setDimFunction, "setDimFunction"},
        {AnswerKey::setModuleThermalDerating, "setModuleThermalDerating"},
        {AnswerKey::setFunctionEnable, "setFunctionEnable"},
        {AnswerKey::setConstantLumenTimmer, "setConstantLumenTimmer"},
        {AnswerKey::setConstantLumenLevel, "setConstantLumenLevel"},
        {AnswerKey::setScheduleDimTimmer, "setScheduleDimTimmer"},
        {AnswerKey::setScheduleDimLevel, "setScheduleDimLevel"},
        {AnswerKey::resetOperationTime, ""},
        {AnswerKey::queryDimmingMode, "queryDimmingMode"},
        {AnswerKey::queryOutputCurrent, "Query Output Current"},
        {AnswerKey::queryDimFunction, "queryDimFunction"},
        {AnswerKey::queryModuleThermalDerating, "queryModuleThermalDerating"},
        {AnswerKey::queryFunctionEnable, "queryFunctionEnable"},
        {AnswerKey::queryConstantLumenTimmer, "queryConstantLumenTimmer"},
        {AnswerKey::queryConstantLumenLevel, "queryConstantLumenLevel"},
        {AnswerKey::queryScheduleDimTimmer, "queryScheduleDimTimmer"},
        {AnswerKey::queryScheduleDimLevel, "queryScheduleDimLevel"},
        {AnswerKey::queryOperationTime, "queryOperationTime"},
        {AnswerKey::queryFwVersion, "queryFwVersion"},
    };
    for (const auto &entry : table)
        QTest::newRow(qPrintable(QStringLiteral("key %1").arg(entry.first, 4, 16, QLatin1Char('0'))))
            << entry.first << entry.second;
}

void DriverFramesTest::recognisesEveryKeyWithItsTraceText()
{
    QFETCH(int, key);
    QFETCH(QString, traceText);
    const int length = AnswerKey::payloadLength(key);
    QByteArray bytes;
    bytes.append(char(AnswerKey::code(key)));
    bytes.append(char(length));
    const QByteArray complete = bytes + QByteArray(length, '\x7e');
    const DriverAnswer answer = DriverAnswer::parse(complete);
    QVERIFY(answer.isRecognised());
    QCOMPARE(answer.key(), key);
    QCOMPARE(answer.payload().size(), length);
    QCOMPARE(answer.traceText(), traceText);
    // One payload byte short of what the key announces: not recognised, no trace text.
    const DriverAnswer cut = DriverAnswer::parse(complete.left(complete.size() - 1));
    QVERIFY(!cut.isRecognised());
    QVERIFY(cut.traceText().isEmpty());
}

void DriverFramesTest::decodesNumbers()
{
    QCOMPARE(int(DriverAnswer::parse(QByteArray::fromHex("0102002a")).modelCode()), 42);
    QCOMPARE(int(DriverAnswer::parse(QByteArray::fromHex("01020102")).modelCode()), 0x0102);
    QCOMPARE(int(DriverAnswer::parse(QByteArray::fromHex("13022a00")).outputCurrent()), 42);
    QCOMPARE(int(DriverAnswer::parse(QByteArray::fromHex("13020201")).outputCurrent()), 0x0102);
    QCOMPARE(int(DriverAnswer::parse(QByteArray::fromHex("1302ffff")).outputCurrent()), -1);
    QCOMPARE(int(DriverAnswer::parse(QByteArray::fromHex("120103")).dimMode()), 3);
    QCOMPARE(int(DriverAnswer::parse(QByteArray::fromHex("1201ff")).dimMode()), -1);
    QCOMPARE(int(DriverAnswer::parse(QByteArray::fromHex("1e01c8")).fwVersion()), 200);
    const DriverAnswer hours = DriverAnswer::parse(QByteArray::fromHex("1c06e80300102700"));
    QCOMPARE(qint64(hours.ledModuleHours()), qint64(1000));
    QCOMPARE(qint64(hours.driverHours()), qint64(10000));
    QCOMPARE(qint64(DriverAnswer::parse(QByteArray::fromHex("1c06563412ffffff")).ledModuleHours()), qint64(1193046));
    QCOMPARE(qint64(DriverAnswer::parse(QByteArray::fromHex("1c06563412ffffff")).driverHours()), qint64(0xFFFFFF));
}

void DriverFramesTest::decodesDimFunction()
{
    const DriverAnswer::DimFunction dim = DriverAnswer::parse(QByteArray::fromHex("14050a64550c01")).dimFunction();
    QCOMPARE(dim.minDimLevel, 10);
    QCOMPARE(dim.startDimVoltage, 8.5);
    QCOMPARE(dim.endDimVoltage, 1.2);
    QCOMPARE(dim.minDimMode, 1);
    const DriverAnswer::DimFunction negative = DriverAnswer::parse(QByteArray::fromHex("1405ff64f10f02")).dimFunction();
    QCOMPARE(negative.minDimLevel, -1);
    QCOMPARE(negative.startDimVoltage, -1.5);
    QCOMPARE(negative.endDimVoltage, 1.5);
    QCOMPARE(negative.minDimMode, 2);
}

void DriverFramesTest::decodesSchedule()
{
    const QList<double> hours = DriverAnswer::parse(QByteArray::fromHex("1a053c96f05ab4")).scheduleHours();
    QCOMPARE(hours, (QList<double>{1.0, 2.5, 4.0, 1.5, 3.0}));
    const QList<int> levels = DriverAnswer::parse(QByteArray::fromHex("1b0564503cc8ff")).scheduleLevels();
    QCOMPARE(levels, (QList<int>{100, 80, 60, 200, 255}));
}

void DriverFramesTest::decodesFunctionFlags()
{
    const DriverAnswer::FunctionFlags flags = DriverAnswer::parse(QByteArray::fromHex("170401000200")).functionEnable();
    QVERIFY(flags.mtp);
    QVERIFY(!flags.clo);
    QVERIFY(flags.eol);
    QVERIFY(!flags.otp);
    const DriverAnswer::FunctionFlags others = DriverAnswer::parse(QByteArray::fromHex("17040080007e")).functionEnable();
    QVERIFY(!others.mtp);
    QVERIFY(others.clo);
    QVERIFY(!others.eol);
    QVERIFY(others.otp);
}

void DriverFramesTest::decodesDerating()
{
    const DriverAnswer::Derating derating = DriverAnswer::parse(QByteArray::fromHex("16063264000256019999")).derating();
    QCOMPARE(derating.minLevel, 50);
    QVERIFY2(near(derating.deratingStart, 9.9885), qPrintable(QString::number(derating.deratingStart)));
    QVERIFY2(near(derating.deratingEnd, 5.0103), qPrintable(QString::number(derating.deratingEnd)));
    QCOMPARE(DriverAnswer::parse(QByteArray::fromHex("1606f6640000ffff")).derating().minLevel, -10);
}

void DriverFramesTest::decodesConstantLumenValues()
{
    QCOMPARE(DriverAnswer::parse(QByteArray::fromHex("1808000a14283c505a64")).cloValues(),
             (QList<int>{0, 10, 20, 40, 60, 80, 90, 100}));
    QCOMPARE(DriverAnswer::parse(QByteArray::fromHex("1908ff80646464646464")).cloValues(),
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

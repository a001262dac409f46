// The value encodings of the driver parameter set: rounding, scaling and byte order.
#include "link/ParameterCodec.h"

#include <QTest>
#include <cmath>
#include <limits>

class ParameterCodecTest : public QObject
{
    Q_OBJECT

private slots:
    void roundsHalfAwayFromZero_data();
    void roundsHalfAwayFromZero();
    void encodesVoltage_data();
    void encodesVoltage();
    void decodesVoltage_data();
    void decodesVoltage();
    void encodesHours_data();
    void encodesHours();
    void decodesHoursUnsigned_data();
    void decodesHoursUnsigned();
    void convertsResistance_data();
    void convertsResistance();
    void readsMultiByteValues_data();
    void readsMultiByteValues();
    void appendsLowByteFirst();
    void readersStopAtTheEnd();
};

// Halves round away from zero in both signs. NaN gives 0, and values beyond int range are held at
// its limits instead of overflowing.
void ParameterCodecTest::roundsHalfAwayFromZero_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("rounded");
    QTest::newRow("2.5 up") << 2.5 << 3;
    QTest::newRow("-2.5 down") << -2.5 << -3;
    QTest::newRow("2.49 down") << 2.49 << 2;
    QTest::newRow("-2.49 up") << -2.49 << -2;
    QTest::newRow("0.5") << 0.5 << 1;
    QTest::newRow("zero") << 0.0 << 0;
    QTest::newRow("not a number") << std::nan("") << 0;
    QTest::newRow("huge held at max") << 1e300 << std::numeric_limits<int>::max();
    QTest::newRow("huge negative held at min") << -1e300 << std::numeric_limits<int>::min();
}

void ParameterCodecTest::roundsHalfAwayFromZero()
{
    QFETCH(double, value);
    QFETCH(int, rounded);
    QCOMPARE(ParameterCodec::roundHalfAway(value), rounded);
}

// Volts are scaled by 10 and rounded to one byte: 1.5 V gives 15.
void ParameterCodecTest::encodesVoltage_data()
{
    QTest::addColumn<double>("volts");
    QTest::addColumn<int>("raw");
    QTest::newRow("1.5 V") << 1.5 << 15;
    QTest::newRow("8.0 V") << 8.0 << 80;
    QTest::newRow("8.5 V") << 8.5 << 85;
    // 1.2 has no exact double, and rounding rather than truncating still gives 12.
    QTest::newRow("1.2 V, inexact double") << 1.2 << 12;
    // 0.25 V times 10 is 2.5, which rounds away from zero to 3.
    QTest::newRow("0.25 V rounds half away") << 0.25 << 3;
    // -15 as a two's complement byte is 256 - 15 = 241 = 0xF1.
    QTest::newRow("-1.5 V as signed byte") << -1.5 << 0xF1;
    // 25.6 V gives 256, whose low 8 bits are 0.
    QTest::newRow("25.6 V keeps low 8 bits") << 25.6 << 0;
}

void ParameterCodecTest::encodesVoltage()
{
    QFETCH(double, volts);
    QFETCH(int, raw);
    QCOMPARE(int(ParameterCodec::voltageToByte(volts)), raw);
}

// The byte is read as signed before dividing by 10: 0xF1 is -15, giving -1.5 V, and 0x80 is -128,
// giving -12.8 V.
void ParameterCodecTest::decodesVoltage_data()
{
    QTest::addColumn<int>("raw");
    QTest::addColumn<double>("volts");
    QTest::newRow("15 -> 1.5 V") << 15 << 1.5;
    QTest::newRow("80 -> 8.0 V") << 80 << 8.0;
    QTest::newRow("0xF1 signed -> -1.5 V") << 0xF1 << -1.5;
    QTest::newRow("0x80 -> -12.8 V") << 0x80 << -12.8;
}

void ParameterCodecTest::decodesVoltage()
{
    QFETCH(int, raw);
    QFETCH(double, volts);
    QCOMPARE(ParameterCodec::byteToVoltage(quint8(raw)), volts);
}

// Hours are multiplied by 60 and rounded to one byte. 0.00833 h is about 0.4998 min and becomes 0;
// 5.0 h is 300 min and keeps 300 & 0xFF = 44.
void ParameterCodecTest::encodesHours_data()
{
    QTest::addColumn<double>("hours");
    QTest::addColumn<int>("minutes");
    QTest::newRow("1.0 h") << 1.0 << 60;
    QTest::newRow("2.5 h") << 2.5 << 150;
    QTest::newRow("4.0 h") << 4.0 << 240;
    QTest::newRow("0.00833 h rounds to 0") << 0.00833 << 0;
    QTest::newRow("5.0 h keeps low 8 bits") << 5.0 << (300 & 0xFF);
}

void ParameterCodecTest::encodesHours()
{
    QFETCH(double, hours);
    QFETCH(int, minutes);
    QCOMPARE(int(ParameterCodec::hoursToMinutes(hours)), minutes);
}

// Minutes are read unsigned: 240 as a signed byte would be -16, but it gives 4.0 h.
void ParameterCodecTest::decodesHoursUnsigned_data()
{
    QTest::addColumn<int>("minutes");
    QTest::addColumn<double>("hours");
    QTest::newRow("150 -> 2.5 h") << 150 << 2.5;
    QTest::newRow("240 -> 4.0 h, not negative") << 240 << 4.0;
    QTest::newRow("60 -> 1.0 h") << 60 << 1.0;
}

void ParameterCodecTest::decodesHoursUnsigned()
{
    QFETCH(int, minutes);
    QFETCH(double, hours);
    QCOMPARE(ParameterCodec::minutesToHours(quint8(minutes)), hours);
}

// Encoding and decoding are not exact inverses: 10.0 kOhm gives 512 counts, which read back as
// 9.9885.
void ParameterCodecTest::convertsResistance_data()
{
    QTest::addColumn<double>("kiloOhm");
    QTest::addColumn<int>("counts");
    QTest::addColumn<double>("readBack");
    QTest::newRow("10.0 kOhm") << 10.0 << 512 << 9.9885;
    QTest::newRow("6.5 kOhm") << 6.5 << 404 << 6.5099;
    QTest::newRow("5.0 kOhm") << 5.0 << 342 << 5.0103;
    QTest::newRow("0 kOhm") << 0.0 << 0 << 0.0;
}

void ParameterCodecTest::convertsResistance()
{
    QFETCH(double, kiloOhm);
    QFETCH(int, counts);
    QFETCH(double, readBack);
    QCOMPARE(int(ParameterCodec::resistanceToCounts(kiloOhm)), counts);
    // The read-back is compared within 1e-4, and the decoded value is printed to six places on
    // failure.
    QVERIFY2(std::fabs(ParameterCodec::countsToResistance(quint16(counts)) - readBack) < 1e-4,
             qPrintable(QString::number(ParameterCodec::countsToResistance(quint16(counts)), 'f', 6)));
}

void ParameterCodecTest::readsMultiByteValues_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("le16");
    QTest::addColumn<int>("be16");
    QTest::addColumn<int>("le24");
    QTest::newRow("01 02: big-endian 0x0102") << QByteArray::fromHex("0102") << 0 << 0x0201 << 0x0102 << 0x0201;
    QTest::newRow("02 01: little-endian 0x0102") << QByteArray::fromHex("0201") << 0 << 0x0102 << 0x0201 << 0x0102;
    // Read little-endian as 24 bits, 56 34 12 is 0x123456 = 1193046.
    QTest::newRow("56 34 12: 1 193 046") << QByteArray::fromHex("563412") << 0 << 0x3456 << 0x5634 << 1193046;
    // Offset 1 skips the leading ff, so the results match the row above.
    QTest::newRow("at an offset") << QByteArray::fromHex("ff563412") << 1 << 0x3456 << 0x5634 << 1193046;
    QTest::newRow("all ones") << QByteArray::fromHex("ffffff") << 0 << 0xFFFF << 0xFFFF << 0xFFFFFF;
}

void ParameterCodecTest::readsMultiByteValues()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, offset);
    QFETCH(int, le16);
    QFETCH(int, be16);
    QFETCH(int, le24);
    QCOMPARE(int(ParameterCodec::readLe16(bytes, offset)), le16);
    QCOMPARE(int(ParameterCodec::readBe16(bytes, offset)), be16);
    QCOMPARE(qint64(ParameterCodec::readLe24(bytes, offset)), qint64(le24));
}

// 1400 is 0x0578 and goes in as 78 05, then 0x0102 as 02 01. The existing "x" stays in front.
void ParameterCodecTest::appendsLowByteFirst()
{
    QByteArray bytes("x");
    ParameterCodec::appendLe16(bytes, 1400);
    ParameterCodec::appendLe16(bytes, 0x0102);
    QCOMPARE(bytes, QByteArray("x") + QByteArray::fromHex("78050201"));
}

// Indexes past the end or below zero read as 0, so a one-byte buffer gives 0x7F little-endian but
// 0x7F00 big-endian. An offset of INT_MAX also reads 0.
void ParameterCodecTest::readersStopAtTheEnd()
{
    const QByteArray one = QByteArray::fromHex("7f");
    QCOMPARE(int(ParameterCodec::byteAt(one, 1)), 0);
    QCOMPARE(int(ParameterCodec::byteAt(one, -1)), 0);
    QCOMPARE(int(ParameterCodec::readLe16(one, 0)), 0x7F);
    QCOMPARE(int(ParameterCodec::readBe16(one, 0)), 0x7F00);
    QCOMPARE(qint64(ParameterCodec::readLe24(one, 0)), qint64(0x7F));
    QCOMPARE(qint64(ParameterCodec::readLe24(QByteArray(), 0)), qint64(0));
    QCOMPARE(int(ParameterCodec::readLe16(one, std::numeric_limits<int>::max())), 0);
}

// No application object is created; the tests call only static ParameterCodec functions.
QTEST_APPLESS_MAIN(ParameterCodecTest)
#include "tst_ParameterCodec.moc"

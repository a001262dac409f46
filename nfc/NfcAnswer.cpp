/*
 * Turns the reader library's hex answers into bytes read by position, and builds the command texts
 * as lowercase hex. Every accessor tolerates short answers by reading missing bytes as 0.
 */
#include "nfc/NfcAnswer.h"

namespace {
// Keeps only the low byte and pads it to two digits: 5 gives "05", and 300 gives 0x2C, "2c".
QByteArray twoHexDigits(int value)
{
    return QByteArray::number(value & 0xFF, 16).rightJustified(2, '0');
}
}

NfcAnswer::NfcAnswer(const QByteArray &bytes)
    : decoded(bytes)
{
}

NfcAnswer NfcAnswer::decode(const QByteArray &hexText)
{
    const int end = hexText.indexOf('\0');
    return NfcAnswer(QByteArray::fromHex(end < 0 ? hexText : hexText.left(end)));
}

QByteArray NfcAnswer::readBlockCommand(int block)
{
    return QByteArrayLiteral("0220") + twoHexDigits(block);
}

QByteArray NfcAnswer::writeCurrentCommand(quint16 milliampere)
{
    // For 500 mA (0x01F4) the parts are "0221", "00", "f4", "01" and "0000", giving
    // "022100f4010000".
    return QByteArrayLiteral("0221") + twoHexDigits(0) + twoHexDigits(milliampere & 0xFF)
        + twoHexDigits(milliampere >> 8) + QByteArrayLiteral("0000");
}

QByteArray NfcAnswer::selectProtocolCommand()
{
    return QByteArrayLiteral("010D");
}

quint8 NfcAnswer::byteAt(int index) const
{
    return index < decoded.size() ? quint8(decoded.at(index)) : 0;
}

quint8 NfcAnswer::resultCode() const
{
    return byteAt(0);
}

int NfcAnswer::length() const
{
    // Byte 1 is read as signed, so 0x80 and above give a negative length, and identification()
    // then yields no characters.
    return decoded.size() < 2 ? 0 : int(qint8(byteAt(1)));
}

bool NfcAnswer::hasErrorBits() const
{
    return !isEmpty() && (resultCode() & 0x7F) != 0;
}

int NfcAnswer::blockValue() const
{
    if (decoded.size() >= 5)
        return int(qint8(byteAt(4))) * 256 + byteAt(3);
    if (decoded.size() == 4)
        return byteAt(3);
    return 0;
}

QString NfcAnswer::identification() const
{
    QString text;
    for (int index = 2; index < length(); ++index)
        text.append(QChar(ushort(byteAt(index))));
    return text;
}

bool NfcAnswer::interfaceIsSpi() const
{
    return decoded.size() > 2 && byteAt(2) != 0;
}

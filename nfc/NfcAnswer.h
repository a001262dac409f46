// Decoding of the NFC reader library's hex answer texts and building of the tag command texts.
#pragma once

#include <QByteArray>
#include <QString>

class NfcAnswer
{
public:
    NfcAnswer() = default;

    // Decodes the answer text up to its first NUL with QByteArray::fromHex.
    static NfcAnswer decode(const QByteArray &hexText);

    // ISO/IEC 15693 Read Single Block with request flags 0x02: "0220" and the block number.
    static QByteArray readBlockCommand(int block);
    // Write Single Block 0 with the current in mA, low byte first, the two upper bytes 0.
    static QByteArray writeCurrentCommand(quint16 milliampere);
    // Selects ISO/IEC 15693 on the reader (protocol 0x01, parameter byte 0x0D).
    static QByteArray selectProtocolCommand();

    const QByteArray &bytes() const { return decoded; }
    bool isEmpty() const { return decoded.isEmpty(); }

    // The reader's result code (byte 0), 0 for an empty answer.
    quint8 resultCode() const;
    // The data length (byte 1, signed 8-bit), 0 when the answer is shorter than 2 bytes.
    int length() const;
    // True when any of the low seven bits of the result code is set (0x80 is success).
    bool hasErrorBits() const;
    // The 16-bit value of a read block: byte 4 signed times 256 plus byte 3.
    int blockValue() const;
    // The reader identification: bytes 2 up to length() - 1, one character per byte.
    QString identification() const;
    // True when the interface pin state answer reports SPI (byte 2 not 0), else UART.
    bool interfaceIsSpi() const;

private:
    explicit NfcAnswer(const QByteArray &bytes);

    quint8 byteAt(int index) const;

    QByteArray decoded;
};

// Recognises a driver answer by its key and takes its payload apart.
#pragma once

#include <QByteArray>
#include <QString>

struct DriverCommand;

class DriverAnswer
{
public:
    // Never reads past the end. Recognised when the key is known and the announced payload is
    // there, either ending the bytes (a driver that sends no checksum) or followed by its
    // CRC-16 in either byte order; bytes after the CRC are ignored. A payload followed by
    // anything else (one byte, or two that are not its CRC) is not recognised.
    static DriverAnswer parse(const QByteArray &bytes);

    // The trace text of a key of the command table; empty for resetOperationTime and unknown keys.
    static QString traceTextFor(int answerKey);
    static bool isKnownKey(int answerKey);
    // Whether the bytes are exactly one answer: a known key, the payload its key announces
    // and a CRC-16 over both that checks (either byte order), nothing more and nothing less.
    // Such an answer is complete at once; one without a checksum only once the line is quiet.
    static bool isWholeFrame(const QByteArray &bytes);

    bool isRecognised() const;
    // Whether a CRC followed the payload; a recognised answer without one ended at its payload.
    bool hasChecksum() const { return m_checksum; }
    int commandWord() const;          // CommandWord of the command answered; 0 when unrecognised
    int key() const;                  // byte0 + 256*byte1 (0 if fewer than 2 bytes)
    QByteArray payload() const;       // exactly the announced length when recognised, else empty
    QString traceText() const;        // empty for resetOperationTime / unrecognised

    // Decoders of the answers that carry no setting, meaningful for the matching command only;
    // a byte the payload lacks reads as 0. The settings' answers are read by DriverFields.
    bool isAccepted() const;          // write answers: first payload byte == 0x7E
    quint16 modelCode() const;        // big-endian
    quint32 ledModuleHours() const;        // bytes 1-3 LE 24-bit
    quint32 driverHours() const;           // bytes 4-6 LE 24-bit
    quint8 fwVersion() const;

private:
    static bool checksumHolds(const QByteArray &bytes, int payloadEnd);

    int m_key = 0;
    bool m_checksum = false;
    const DriverCommand *m_command = nullptr;   // its row of DriverCommands once recognised
    QByteArray m_payload;
};

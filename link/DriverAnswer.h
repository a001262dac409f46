// Recognises a driver answer by its key and takes its payload apart.
#pragma once

#include <QByteArray>
#include <QString>

struct DriverCommand;

class DriverAnswer
{
public:
    // Never reads past the end. Recognised only when the key is known and the announced
    // payload is followed by its CRC-16 (high byte first); bytes after the CRC are ignored.
    static DriverAnswer parse(const QByteArray &bytes);

    // The trace text of a key of the command table; empty for resetOperationTime and unknown keys.
    static QString traceTextFor(int answerKey);
    static bool isKnownKey(int answerKey);
    // Whether the bytes are exactly one answer: a known key, the payload its key announces
    // and a CRC-16 over both that checks (high byte first), nothing more and nothing less.
    static bool isWholeFrame(const QByteArray &bytes);

    bool isRecognised() const;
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
    int m_key = 0;
    const DriverCommand *m_command = nullptr;   // its row of DriverCommands once recognised
    QByteArray m_payload;
};

// Recognises a driver answer by its key and takes its payload apart.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

struct DriverCommand;

class DriverAnswer
{
public:
    struct DimFunction { int minDimLevel; double startDimVoltage; double endDimVoltage; int minDimMode; };
    struct FunctionFlags { bool mtp; bool clo; bool eol; bool otp; };
    struct Derating { int minLevel; double deratingStart; double deratingEnd; };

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

    // Payload decoders, meaningful for the matching command only; a byte the payload lacks reads as 0.
    bool isAccepted() const;          // write answers: first payload byte == 0x7E
    quint16 modelCode() const;        // big-endian
    qint16 outputCurrent() const;     // little-endian, as signed 16-bit
    qint8 dimMode() const;            // signed
    DimFunction dimFunction() const;  // bytes signed; voltages /10; minDimMode = byte 5
    QList<double> scheduleHours() const;   // five unsigned bytes / 60
    QList<int> scheduleLevels() const;     // five unsigned bytes
    FunctionFlags functionEnable() const;  // true when not 0
    Derating derating() const;             // byte1 signed level; counts unsigned LE -> kOhm
    QList<int> cloValues() const;          // eight signed bytes (timer or level answers)
    quint32 ledModuleHours() const;        // bytes 1-3 LE 24-bit
    quint32 driverHours() const;           // bytes 4-6 LE 24-bit
    quint8 fwVersion() const;

private:
    qint8 signedByte(int offset) const;
    quint8 unsignedByte(int offset) const;

    int m_key = 0;
    const DriverCommand *m_command = nullptr;   // its row of DriverCommands once recognised
    QByteArray m_payload;
};

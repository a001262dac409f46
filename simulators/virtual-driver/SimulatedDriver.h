// A driver's parameter set and its answers to the tool's requests, with switchable faults.
#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QSet>
#include <QString>

class SimulatedDriver
{
public:
    SimulatedDriver();

    // The answer to one complete request whose CRC was good: code, length, payload, CRC
    // (high byte first). Empty when the driver gives none (silent, or an unknown command).
    QByteArray answerTo(const QByteArray &request);

    void setModelCode(quint16 modelCode);
    quint16 modelCode() const { return m_modelCode; }
    void setSilent(bool silent);
    void setGarbled(bool garbled);
    void setTruncated(bool truncated);
    // How the answers end: their CRC-16 high byte first (as by default), low byte first, or
    // with no checksum at all.
    enum class Checksum { HighFirst, LowFirst, None };
    void setChecksum(Checksum checksum);
    // Answers to this command code (-1: to every command) go out with one payload bit
    // flipped and the CRC of the true answer, as a bit spoilt on the line; times < 0: every
    // such answer, else only the next that many.
    void corruptAnswers(int commandCode, int times);
    void corruptNone();
    // Bytes sent after every answer (none by default).
    void setTail(const QByteArray &tail);
    void refuseAll();
    void refuseNone();
    void refuseCode(int commandCode);
    // Writes of this code (or all of them) are acknowledged with 0x7E but not kept, as a
    // driver whose memory does not take them.
    void forgetCode(int commandCode);
    void forgetAll();
    void forgetNone();
    bool isSilent() const;

    // Sets a stored value by the name dump() shows; false with a reason when it cannot.
    bool setValue(const QString &name, const QString &value, QString *error);
    // Every stored value as (name, value), in a fixed order.
    QList<QPair<QString, QString>> dump() const;

    // A command code given as a number (decimal or 0x..) or as a command name; -1 if neither.
    static int commandCodeFrom(const QString &text);

private:

    QByteArray acknowledge(int code, const QByteArray &payload);
    QByteArray queryPayload(int code) const;
    bool isRefused(int code) const;
    QByteArray frameAnswer(int code, const QByteArray &payload) const;
    bool takeCorruption(int code);

    struct Corruption
    {
        int code;        // -1: every command
        int remaining;   // < 0: without end
    };

    quint16 m_modelCode = 4101;
    quint32 m_ledModuleHours = 1000;
    quint32 m_driverHours = 1200;
    quint8 m_fwVersion = 3;
    QMap<int, QByteArray> m_written;   // payload of each write command, by its code
    bool m_silent = false;
    bool m_garbled = false;
    bool m_truncated = false;
    Checksum m_checksum = Checksum::HighFirst;
    QList<Corruption> m_corruptions;
    QByteArray m_tail;
    bool m_refuseAll = false;
    QSet<int> m_refusedCodes;
    bool m_forgetAll = false;
    QSet<int> m_forgottenCodes;
};

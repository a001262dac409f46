// Gathers the bytes from the tool into complete request frames: code, length, payload, CRC.
#pragma once

#include <QByteArray>
#include <QList>

class RequestAssembler
{
public:
    struct Frame
    {
        QByteArray bytes;
        qint64 firstByteMs = 0;   // when its first byte arrived
        bool crcValid = false;
    };

    // Longest payload a request announces; a larger length byte cannot start a frame.
    static constexpr int maximumPayload = 8;
    // A partial frame that got no further byte for this long is abandoned.
    static constexpr qint64 abandonAfterMs = 200;

    void feed(const QByteArray &bytes, qint64 nowMs);
    QList<Frame> takeFrames();
    bool hasPartialFrame() const;

private:
    void extractFrames(qint64 nowMs);

    QByteArray m_buffer;
    qint64 m_firstByteMs = 0;
    qint64 m_lastByteMs = 0;
    QList<Frame> m_frames;
};

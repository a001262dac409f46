/*
 * Splits the byte stream from the tool into whole request frames, each two header bytes, a payload
 * of the announced length and a two-byte CRC. feed appends the bytes and extracts every complete
 * frame; takeFrames then hands them over and empties the queue. A frame whose CRC does not match
 * is still queued, with crcValid false.
 */
#include "RequestAssembler.h"

#include "link/Crc16.h"
#include "link/ParameterCodec.h"

void RequestAssembler::feed(const QByteArray &bytes, qint64 nowMs)
{
    if (bytes.isEmpty())
        return;
    // When more than 200 ms have passed since the last byte, the leftover partial frame is
    // dropped, and the new bytes start a fresh frame.
    if (!m_buffer.isEmpty() && nowMs - m_lastByteMs > abandonAfterMs)
        m_buffer.clear();
    if (m_buffer.isEmpty())
        m_firstByteMs = nowMs;
    m_buffer += bytes;
    m_lastByteMs = nowMs;
    extractFrames(nowMs);
}

QList<RequestAssembler::Frame> RequestAssembler::takeFrames()
{
    QList<Frame> frames;
    frames.swap(m_frames);
    return frames;
}

bool RequestAssembler::hasPartialFrame() const
{
    return !m_buffer.isEmpty();
}

void RequestAssembler::extractFrames(qint64 nowMs)
{
    while (m_buffer.size() >= 2) {
        const int length = static_cast<quint8>(m_buffer.at(1));
        if (length > maximumPayload) {
            // A length byte above 8 cannot belong to a request, so one byte is dropped and the
            // search resumes.
            m_buffer.remove(0, 1);   // not the start of a frame: look one byte further
            continue;
        }
        // A length of 2, for example, gives a 6-byte frame: code, length, two payload bytes and
        // the CRC.
        const int frameSize = 2 + length + 2;
        if (m_buffer.size() < frameSize)
            return;
        Frame frame;
        frame.bytes = m_buffer.left(frameSize);
        frame.firstByteMs = m_firstByteMs;
        // The CRC covers the code, length and payload, and is compared high byte first.
        frame.crcValid = Crc16::modbus(frame.bytes.left(frameSize - 2))
                         == ParameterCodec::readBe16(frame.bytes, frameSize - 2);
        m_frames.append(frame);
        m_buffer.remove(0, frameSize);
        // Any bytes left over arrived in this same feed, so they are stamped with this feed's
        // time.
        m_firstByteMs = nowMs;
    }
}

/*
 * Turns one answer into a list of timed chunks, and the caller sends them as they fall due. plan
 * replaces the whole list, and takeDue hands back, in order, everything due by a given time.
 * nextDueMs tells the caller when to look again, and is only meaningful while isEmpty is false.
 */
#include "OutputSchedule.h"

void OutputSchedule::plan(const QByteArray &answer, double startMs, const Shape &shape)
{
    clear();
    if (shape.splitGapMs < 0) {
        addBurst(answer, startMs, shape.paced);
        return;
    }
    // With no byte count given, the first burst is half the answer rounded down: for a 7-byte
    // answer, 3 bytes, then 4. A count larger than the answer is capped, which leaves the second
    // burst empty.
    const int firstBytes = shape.splitFirstBytes < 0 ? answer.size() / 2 : qMin(shape.splitFirstBytes, answer.size());
    addBurst(answer.left(firstBytes), startMs, shape.paced);
    // Paced, the gap counts from the last byte of the first burst: 3 bytes starting at 0 end at 25
    // ms, so with a 100 ms gap the second burst starts from 125 ms. Unpaced, the gap counts from
    // startMs itself.
    const double firstEndMs = startMs + (shape.paced ? firstBytes * byteTimeMs : 0.0);
    addBurst(answer.mid(firstBytes), firstEndMs + shape.splitGapMs, shape.paced);
}

void OutputSchedule::addBurst(const QByteArray &bytes, double startMs, bool paced)
{
    if (bytes.isEmpty())
        return;
    if (!paced) {
        m_chunks.append(Chunk{startMs, bytes});
        return;
    }
    // Byte i is due (i + 1) byte times after startMs, so each byte is due once it has fully
    // crossed the line, not when it starts.
    for (int index = 0; index < bytes.size(); ++index)
        m_chunks.append(Chunk{startMs + (index + 1) * byteTimeMs, bytes.mid(index, 1)});
}

void OutputSchedule::clear()
{
    m_chunks.clear();
}

bool OutputSchedule::isEmpty() const
{
    return m_chunks.isEmpty();
}

double OutputSchedule::nextDueMs() const
{
    return m_chunks.isEmpty() ? 0.0 : m_chunks.first().dueMs;
}

QByteArray OutputSchedule::takeDue(double nowMs)
{
    QByteArray due;
    while (!m_chunks.isEmpty() && m_chunks.first().dueMs <= nowMs)
        due += m_chunks.takeFirst().bytes;
    return due;
}

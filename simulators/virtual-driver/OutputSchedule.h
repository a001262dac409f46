// When each byte of an answer goes onto the line: at once, in two bursts, or paced at 1200 baud.
#pragma once

#include <QByteArray>
#include <QList>

class OutputSchedule
{
public:
    // One byte at 1200 baud with start and stop bit.
    static constexpr double byteTimeMs = 10.0 * 1000.0 / 1200.0;

    struct Shape
    {
        int splitGapMs = -1;      // below 0: one burst
        int splitFirstBytes = -1; // bytes in the first burst; below 0: half the answer
        bool paced = false;       // each byte arrives one byteTimeMs after the one before
    };

    // Plans an answer that starts at startMs, replacing whatever was still planned.
    void plan(const QByteArray &answer, double startMs, const Shape &shape);
    void clear();
    bool isEmpty() const;
    double nextDueMs() const;
    // The bytes due by nowMs, in order, removed from the plan.
    QByteArray takeDue(double nowMs);

private:
    struct Chunk
    {
        double dueMs;
        QByteArray bytes;
    };
    void addBurst(const QByteArray &bytes, double startMs, bool paced);

    QList<Chunk> m_chunks;
};

/*
 * Collects the lines Trace captures and lets a test count them or wait for them; waits run on the
 * virtual clock if one is in use, or else on the real event loop.
 */
#include "support/TraceRecorder.h"

#include "base/Trace.h"
#include "VirtualClock.h"

#include <QDeadlineTimer>
#include <QTest>

TraceRecorder::TraceRecorder()
{
    Trace::startCapture();
}

TraceRecorder::~TraceRecorder()
{
    Trace::stopCapture();
}

QStringList TraceRecorder::lines()
{
    // Trace hands out each captured line once, so lines are added to m_lines and kept across
    // calls.
    m_lines += Trace::takeCaptured();
    return m_lines;
}

int TraceRecorder::count(const QString &line)
{
    return lines().count(line);
}

int TraceRecorder::countStartingWith(const QString &prefix)
{
    int found = 0;
    for (const QString &line : lines())
        if (line.startsWith(prefix))
            ++found;
    return found;
}

void TraceRecorder::clear()
{
    // Pending captured lines are dropped too, so they cannot show up after the clear.
    Trace::takeCaptured();
    m_lines.clear();
}

bool TraceRecorder::waitForNext(const QString &line, int timeoutMs)
{
    // The count at the time of the call, so only a later line ends the wait.
    const int before = count(line);
    return waitUntil([&] { return count(line) > before; }, timeoutMs);
}

bool TraceRecorder::waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    if (VirtualClock *clock = VirtualClock::inUse())
        return clock->runUntil(done, timeoutMs);
    const QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        // qWait also processes events, so timers and queued signals keep running between checks.
        QTest::qWait(5);
    }
    return true;
}

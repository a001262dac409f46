// Keeps every trace line a test run writes, so a test can count lines and wait for the next one.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class TraceRecorder
{
public:
    // Starts capturing; the destructor stops it again.
    TraceRecorder();
    ~TraceRecorder();
    TraceRecorder(const TraceRecorder &) = delete;
    TraceRecorder &operator=(const TraceRecorder &) = delete;

    // Every line captured since construction (or the last clear()), in order.
    QStringList lines();
    int count(const QString &line);
    int countStartingWith(const QString &prefix);
    void clear();

    // Keeps the event loop turning until the line has been traced once more than now.
    bool waitForNext(const QString &line, int timeoutMs);

    // Keeps the event loop turning (timers, queued signals) until done() holds. On a
    // virtual clock in use, virtual time passes instead (timeoutMs of it at most).
    static bool waitUntil(const std::function<bool()> &done, int timeoutMs);

private:
    QStringList m_lines;
};

// Trace lines: plain progress and diagnostic lines on standard output, one per event.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class Trace
{
public:
    // Writes one line to standard output through a text stream and flushes it at once.
    static void line(const QString &text);

    // Sends the lines somewhere else instead of standard output (a program whose standard
    // output carries results); an empty function restores standard output.
    static void setSink(std::function<void(const QString &)> sink);

    // Tests read back what was traced between startCapture() and takeCaptured().
    static void startCapture();
    static QStringList takeCaptured();
    static void stopCapture();
};

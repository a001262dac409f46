// Trace lines: plain progress and diagnostic lines on standard output, one per event. Each
// layer traces in a logging category of its own ("ledconfig.link", "ledconfig.nfc",
// "ledconfig.app"), so QT_LOGGING_RULES turns a layer's lines off or on, for example
// QT_LOGGING_RULES="ledconfig.link=false". The lines reach standard output as they are,
// without the category, a time or a level.
#pragma once

#include <QLoggingCategory>
#include <QString>
#include <QStringList>
#include <functional>

class Trace
{
public:
    // Writes one line in the category; a line whose category is on reaches standard output
    // through a text stream and is flushed at once.
    static void line(const QLoggingCategory &category, const QString &text);

    // Sends the lines somewhere else instead of standard output (a program whose standard
    // output carries results); an empty function restores standard output.
    static void setSink(std::function<void(const QString &)> sink);

    // Tests read back what was traced between startCapture() and takeCaptured().
    static void startCapture();
    static QStringList takeCaptured();
    static void stopCapture();
};

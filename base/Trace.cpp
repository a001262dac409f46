/*
 * Routes trace lines through Qt's message handler. Trace::line logs at info level in the caller's
 * category, so logging rules can drop it, and the installed handler picks out info messages whose
 * category starts with the tool's prefix. Under a mutex, those lines are added to the capture list
 * while capturing, then go to the sink if one is set, or else to standard output. Every other
 * message goes to the handler that was installed before.
 */
#include "base/Trace.h"

#include <QMutex>
#include <QMutexLocker>
#include <QTextStream>
#include <cstdio>

namespace {
QMutex traceMutex;
bool capturing = false;
QStringList captured;
std::function<void(const QString &)> lineSink;
QtMessageHandler otherMessages = nullptr;

bool isTraceLine(QtMsgType type, const QMessageLogContext &context)
{
    return type == QtInfoMsg && context.category && qstrncmp(context.category, "ledconfig.", 10) == 0;
}

void write(const QString &text)
{
    QMutexLocker lock(&traceMutex);
    if (capturing)
        captured.append(text);
    if (lineSink) {
        lineSink(text);
        return;
    }
    static QTextStream out(stdout);
    out << text << '\n';
    out.flush();
}

// The tool's trace lines go out plain; every other message as Qt would show it.
void handleMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (isTraceLine(type, context))
        write(message);
    else if (otherMessages)
        otherMessages(type, context, message);
}

void installHandler()
{
    // A function-local static runs the install once even if several threads call first, keeping
    // the earlier handler so other messages are passed on.
    static const bool installed = [] {
        otherMessages = qInstallMessageHandler(handleMessage);
        return true;
    }();
    Q_UNUSED(installed)
}
}

void Trace::line(const QLoggingCategory &category, const QString &text)
{
    installHandler();
    qCInfo(category).noquote() << text;
}

void Trace::setSink(std::function<void(const QString &)> sink)
{
    installHandler();
    QMutexLocker lock(&traceMutex);
    lineSink = std::move(sink);
}

void Trace::startCapture()
{
    installHandler();
    QMutexLocker lock(&traceMutex);
    capturing = true;
    captured.clear();
}

QStringList Trace::takeCaptured()
{
    QMutexLocker lock(&traceMutex);
    QStringList lines;
    lines.swap(captured);
    return lines;
}

void Trace::stopCapture()
{
    QMutexLocker lock(&traceMutex);
    capturing = false;
    captured.clear();
}

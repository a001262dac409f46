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
}

void Trace::line(const QString &text)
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

void Trace::setSink(std::function<void(const QString &)> sink)
{
    QMutexLocker lock(&traceMutex);
    lineSink = std::move(sink);
}

void Trace::startCapture()
{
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

/*
 * Writes trace lines to standard output under one mutex, flushing each at once. Between
 * startCapture and stopCapture each line is also kept, and takeCaptured hands over the kept lines,
 * leaving none.
 */
#include "app/Trace.h"

#include <QMutex>
#include <QMutexLocker>
#include <QTextStream>
#include <cstdio>

namespace {
QMutex traceMutex;
bool capturing = false;
QStringList captured;
}

void Trace::line(const QString &text)
{
    QMutexLocker lock(&traceMutex);
    static QTextStream out(stdout);
    out << text << '\n';
    out.flush();
    if (capturing)
        captured.append(text);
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

/*
 * Reads /proc/<pid>/stat and /proc/<pid>/status of another process to give its CPU seconds and its
 * peak resident memory; each is -1 when the file cannot be read or lacks the field.
 */
#include "ProcessMeter.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <unistd.h>

namespace {
QByteArray procFile(qint64 pid, const char *name)
{
    QFile file(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(name)));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
}

double ProcessMeter::cpuSeconds(qint64 pid)
{
    const QByteArray stat = procFile(pid, "stat");
    // The command name in parentheses may hold spaces; the fields after it start at the state (3rd).
    const int nameEnd = stat.lastIndexOf(')');
    if (nameEnd < 0)
        return -1;
    // Index 0 here is field 3 (the state), so utime, field 14, is index 11, and stime, field 15,
    // is index 12; their clock ticks divided by the ticks per second give seconds.
    const QList<QByteArray> fields = stat.mid(nameEnd + 2).split(' ');
    const int utime = 14 - 3;
    const int stime = 15 - 3;
    if (fields.size() <= stime)
        return -1;
    return double(fields.at(utime).toLongLong() + fields.at(stime).toLongLong()) / double(::sysconf(_SC_CLK_TCK));
}

double ProcessMeter::peakResidentMiB(qint64 pid)
{
    for (const QByteArray &line : procFile(pid, "status").split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return -1;
}

// Runs a program to its end with its standard output thrown away, and says how long it took
// and how much memory it held at most (measured by measured-run beside this program).
#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

struct ChildRun
{
    bool ok = false;          // started and exited with 0
    double seconds = 0;
    long peakKiB = 0;         // the largest resident size it reached
    int exitCode = -1;
    double cpuSeconds = 0;    // user and system time: what it did, whatever else the machine did

    // variables are set in the child's environment on top of this one's.
    static ChildRun of(const QString &program, const QStringList &arguments,
                       const QMap<QString, QString> &variables = QMap<QString, QString>());
};

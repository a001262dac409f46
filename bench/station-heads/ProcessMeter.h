// What the kernel counts for another process: its CPU time and its peak resident memory.
#pragma once

#include <QtGlobal>

namespace ProcessMeter {
// User and system time of every thread of the process, in seconds; -1 when it is gone.
double cpuSeconds(qint64 pid);
// Its peak resident set (VmHWM) in MiB; -1 when it is gone.
double peakResidentMiB(qint64 pid);
}

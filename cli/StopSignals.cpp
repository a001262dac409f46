/*
 * Turns SIGINT and SIGTERM into a byte on a pipe: the handler only writes that byte, and take
 * blocks reading it. watch must come before take or readEnd.
 */
#include "cli/StopSignals.h"

#include <cerrno>
#include <csignal>
#include <unistd.h>

namespace {
int stopPipe[2] = {-1, -1};

void onStopSignal(int)
{
    const char byte = 1;
    const ssize_t ignored = ::write(stopPipe[1], &byte, 1);
    (void)ignored;
}
}

bool StopSignals::watch()
{
    // The pipe is made once; a later watch reuses it and only sets the handlers again.
    if (stopPipe[0] < 0 && ::pipe(stopPipe) != 0)
        return false;
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    return ::sigaction(SIGINT, &action, nullptr) == 0 && ::sigaction(SIGTERM, &action, nullptr) == 0;
}

int StopSignals::readEnd()
{
    return stopPipe[0];
}

void StopSignals::take()
{
    char byte = 0;
    // Only a read interrupted by a signal is retried.
    while (::read(stopPipe[0], &byte, 1) < 0 && errno == EINTR) {
    }
}

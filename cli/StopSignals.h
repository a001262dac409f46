// Ctrl-C and SIGTERM as a byte to read: the handler only writes one into a pipe, and the
// command waits for it (blocking, or with a QSocketNotifier on readEnd()) to end in good order.
#pragma once

namespace StopSignals {
// Installs the handlers; false when the pipe or a handler cannot be set up.
bool watch();
// The end the byte of a stop signal arrives on.
int readEnd();
// Takes the byte of one stop signal, waiting for it when none came yet.
void take();
} // namespace StopSignals

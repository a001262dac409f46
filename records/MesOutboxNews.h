// Tells the MES publishers of this program, at once and on the record's own thread, that runs
// were put into a file's cfx_outbox: the transaction that stored them has committed when a
// listener hears of them, so a publisher counts them as waiting from that moment on and never
// reports "nothing waits" while they do.
#pragma once

#include <QString>

#include <functional>

class MesOutboxNews
{
public:
    using Listener = std::function<void(int runs)>;

    // Listens for runs queued in the file; the listener runs on the thread that stored them,
    // so it must be quick and thread-safe. Gives the number with which to stop listening.
    static int listen(const QString &file, Listener listener);
    // Once this returns, the listener is not running and never runs again.
    static void stopListening(int id);
    // Runs were committed into the file's cfx_outbox.
    static void runsQueued(const QString &file, int runs);

    // One spelling of a file's path for the publisher's settings and the record's.
    static QString keyOf(const QString &file);
};

// ledconfig-cli run as a user runs it, from a test: in a home of the test's own (settings and
// production record there), without the environment that would point it at a virtual port or
// reader, and with its exit code and both outputs.
#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QUrl>

class QProcess;

struct CliRun
{
    int exitCode = -1;   // -1: it did not end in time; -2: it crashed
    QString out;
    QString err;
};

class CliProcess
{
public:
    static QString program();
    static QProcessEnvironment environment(const QString &home);
    // Starts it and returns at once (for a batch the test follows while it runs).
    static void start(QProcess &process, const QString &home, const QStringList &arguments,
                      const QString &workingFolder = QString());
    static CliRun run(const QString &home, const QStringList &arguments, int timeoutMs,
                      const QString &workingFolder = QString());
    // Starts `serve --listen listen` and returns the address it printed; an invalid one when it
    // printed none within timeoutMs.
    static QUrl startServe(QProcess &process, const QString &home, const QString &listen, int timeoutMs);
};

/*
 * Plays the MES side of IPC-CFX in tests: request() wraps a body in an envelope, and send() writes
 * that envelope as compact JSON to a temporary file and runs the Python request script on it
 * against the station's port. The first line the script prints is parsed as the response, and its
 * exit code and error text are kept alongside. While the script runs, a signal spy turns the event
 * loop, so an endpoint in this same process can answer.
 */
#include "support/CfxCaller.h"

#include "support/TestPaths.h"

#include <QJsonDocument>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryFile>

#ifndef LEDCONFIG_PYTHON
// Used when the build names no Python interpreter of its own.
#define LEDCONFIG_PYTHON "/usr/bin/python3"
#endif

QJsonObject CfxCaller::request(const QString &name, const QJsonObject &body, const QString &requestId)
{
    QJsonObject messageBody = body;
    // The caller's body is copied and left unchanged; the copy's $type is the message name
    // followed by ", CFX".
    messageBody.insert(QStringLiteral("$type"), name + QStringLiteral(", CFX"));
    // Only the name, the body and the request id vary, so two calls with the same arguments give
    // equal envelopes.
    return QJsonObject{{QStringLiteral("MessageName"), name},
                       {QStringLiteral("Version"), QStringLiteral("1.7")},
                       {QStringLiteral("TimeStamp"), QStringLiteral("2026-01-05T10:00:00.000+00:00")},
                       {QStringLiteral("UniqueID"), QStringLiteral("6b0a1c34-0000-4000-8000-000000000001")},
                       {QStringLiteral("Source"), QStringLiteral("MES.Test.1")},
                       {QStringLiteral("Target"), QStringLiteral("Corvane.ledconfig.TEST1")},
                       {QStringLiteral("RequestID"), requestId},
                       {QStringLiteral("MessageBody"), messageBody}};
}

CfxCall CfxCaller::send(const QJsonObject &envelope, bool gzip, Login login, int timeoutMs) const
{
    CfxCall call;
    QTemporaryFile file;
    // With no temporary file the call returns at once, with exitCode still -1 and no response.
    if (!file.open())
        return call;
    file.write(QJsonDocument(envelope).toJson(QJsonDocument::Compact));
    // Flushed so that the script, opening the file by name, reads the whole envelope.
    file.flush();
    // Arguments in order: the script, the broker URL on the local host at the port (amqps with a
    // CA file, amqp otherwise), the handle, the credentials file, then the request file and the
    // login mode.
    QStringList arguments{TestPaths::sourceDir() + QStringLiteral("/tests/cfx/cfx_request.py"),
                          QStringLiteral("%1://127.0.0.1:%2")
                              .arg(caFile.isEmpty() ? QStringLiteral("amqp") : QStringLiteral("amqps"))
                              .arg(port),
                          handle, credentialsFile,
                          QStringLiteral("--request"), file.fileName(), QStringLiteral("--login"),
                          login == Login::Plain ? QStringLiteral("plain")
                                                : login == Login::Anonymous ? QStringLiteral("anonymous")
                                                                            : QStringLiteral("none")};
    if (gzip)
        arguments << QStringLiteral("--gzip");
    if (!caFile.isEmpty())
        arguments << QStringLiteral("--ca") << caFile;
    QProcess python;
    // Registered so that the spy can record the exit status argument of finished.
    qRegisterMetaType<QProcess::ExitStatus>("QProcess::ExitStatus");
    QSignalSpy finished(&python, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished));
    python.start(QStringLiteral(LEDCONFIG_PYTHON), arguments);
    // The event loop turns while it waits: an endpoint of this process answers meanwhile.
    if (!finished.wait(timeoutMs)) {
        // Killed and reaped before the temporary file goes away; exitCode stays -1.
        python.kill();
        python.waitForFinished();
        return call;
    }
    // -2 marks a crash, so it cannot be taken for an exit code of the script.
    call.exitCode = python.exitStatus() == QProcess::NormalExit ? python.exitCode() : -2;
    call.err = QString::fromUtf8(python.readAllStandardError());
    // Only the first line of standard output is parsed; anything that is not a JSON object gives
    // an empty response.
    call.response = QJsonDocument::fromJson(python.readAllStandardOutput().split('\n').value(0)).object();
    return call;
}

/*
 * Reaches the broker the test command started, using only environment variables and outside
 * programs. control runs the broker script with halt or resume and returns its merged output.
 * drain runs a Python receiver on one queue and turns each line it prints into a JSON object.
 */
#include "support/TestBroker.h"

#include "support/TestPaths.h"

#include <QJsonDocument>
#include <QProcess>
#include <QUuid>

#ifndef LEDCONFIG_PYTHON
// The interpreter that runs the receiver when the build names no other.
#define LEDCONFIG_PYTHON "/usr/bin/python3"
#endif

bool TestBroker::isSet()
{
    // All three variables must be set; a test that needs the broker can check this first.
    return qEnvironmentVariableIsSet("LEDCONFIG_TEST_AMQP_URL") && qEnvironmentVariableIsSet("LEDCONFIG_TEST_AMQP_CREDENTIALS")
           && qEnvironmentVariableIsSet("LEDCONFIG_TEST_AMQP_FOLDER");
}

QString TestBroker::url()
{
    return qEnvironmentVariable("LEDCONFIG_TEST_AMQP_URL");
}

QString TestBroker::credentialsFile()
{
    return qEnvironmentVariable("LEDCONFIG_TEST_AMQP_CREDENTIALS");
}

QString TestBroker::newAddress(const QString &prefix)
{
    // The first 12 of the UUID's 32 hex digits, e.g. "/queue/mes-3f2a9c01b7d4".
    return QStringLiteral("/queue/%1-%2").arg(prefix, QUuid::createUuid().toString(QUuid::Id128).left(12));
}

bool TestBroker::halt(QString *output)
{
    return control(QStringLiteral("halt"), output);
}

bool TestBroker::resume(QString *output)
{
    return control(QStringLiteral("resume"), output);
}

bool TestBroker::control(const QString &command, QString *output)
{
    QProcess script;
    script.setProcessChannelMode(QProcess::MergedChannels);
    script.start(QStringLiteral("bash"), {TestPaths::sourceDir() + QStringLiteral("/scripts/test-rabbitmq.sh"), command,
                                          qEnvironmentVariable("LEDCONFIG_TEST_AMQP_FOLDER")});
    const bool finished = script.waitForFinished(150000);
    *output = QString::fromLocal8Bit(script.readAll());
    // Succeeds only if the script ended within 150 s, on its own, with exit code 0.
    return finished && script.exitStatus() == QProcess::NormalExit && script.exitCode() == 0;
}

bool TestBroker::drain(const QString &address, QList<QJsonObject> *messages, QString *error, double idleSeconds)
{
    QProcess receiver;
    receiver.start(QStringLiteral(LEDCONFIG_PYTHON),
                   {TestPaths::sourceDir() + QStringLiteral("/tests/cfx/cfx_receive.py"), url(), address,
                    credentialsFile(), QStringLiteral("--idle"), QString::number(idleSeconds)});
    if (!receiver.waitForFinished(120000)) {
        // Killed and waited for, so the process has ended before the QProcess is destroyed.
        receiver.kill();
        receiver.waitForFinished();
        *error = QStringLiteral("the receiver did not end");
        return false;
    }
    // Read only to explain a failure.
    const QString err = QString::fromUtf8(receiver.readAllStandardError());
    if (receiver.exitStatus() != QProcess::NormalExit || receiver.exitCode() != 0) {
        *error = QStringLiteral("the receiver failed: %1").arg(err);
        return false;
    }
    // messages is cleared only once the receiver has succeeded; if a bad line follows, it keeps
    // the objects read before that line.
    messages->clear();
    for (const QByteArray &line : receiver.readAllStandardOutput().split('\n')) {
        // Blank lines are skipped, so a trailing newline adds no message.
        if (line.trimmed().isEmpty())
            continue;
        QJsonParseError parse {};
        const QJsonDocument document = QJsonDocument::fromJson(line, &parse);
        if (parse.error != QJsonParseError::NoError || !document.isObject()) {
            *error = QStringLiteral("the receiver printed no JSON object: %1").arg(QString::fromUtf8(line));
            return false;
        }
        messages->append(document.object());
    }
    return true;
}

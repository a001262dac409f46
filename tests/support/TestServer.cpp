/*
 * Reaches the PostgreSQL server the test command started: its place from the environment, and halt
 * and resume through its control script.
 */
#include "support/TestServer.h"

#include "support/TestPaths.h"

#include <QProcess>

bool TestServer::isSet()
{
    // Only host and folder are checked; port, database and user are read without a check.
    return qEnvironmentVariableIsSet("LEDCONFIG_TEST_PG_HOST") && qEnvironmentVariableIsSet("LEDCONFIG_TEST_PG_FOLDER");
}

RecordSettings TestServer::settings(const QString &file)
{
    RecordSettings settings;
    settings.file = file;
    // Station and operator match SampleRuns' defaults.
    settings.station = QStringLiteral("Bench 1");
    settings.operatorName = QStringLiteral("Ann");
    settings.serverHost = qEnvironmentVariable("LEDCONFIG_TEST_PG_HOST");
    // An unset or non-numeric port reads as 0.
    settings.serverPort = qEnvironmentVariableIntValue("LEDCONFIG_TEST_PG_PORT");
    settings.serverDatabase = qEnvironmentVariable("LEDCONFIG_TEST_PG_DATABASE");
    settings.serverUser = qEnvironmentVariable("LEDCONFIG_TEST_PG_USER");
    return settings;
}

bool TestServer::halt(QString *output)
{
    return control(QStringLiteral("halt"), output);
}

bool TestServer::resume(QString *output)
{
    return control(QStringLiteral("resume"), output);
}

bool TestServer::control(const QString &command, QString *output)
{
    QProcess script;
    script.setProcessChannelMode(QProcess::MergedChannels);
    script.start(QStringLiteral("bash"), {TestPaths::sourceDir() + QStringLiteral("/scripts/test-postgres.sh"), command,
                                          qEnvironmentVariable("LEDCONFIG_TEST_PG_FOLDER")});
    // Waits up to 120 s; the output is taken even after a timeout, and only a normal exit with
    // code 0 counts as success.
    const bool finished = script.waitForFinished(120000);
    *output = QString::fromLocal8Bit(script.readAll());
    return finished && script.exitStatus() == QProcess::NormalExit && script.exitCode() == 0;
}

/*
 * Finds the AMQP broker from two environment variables or, when either is missing, starts one
 * through a shell script in a per-process temporary folder and takes the URL and credentials file
 * from the env file the script leaves there. The user and password are then read from that
 * credentials file. ownFolder records that this object started the broker, and only then does the
 * destructor stop it. Starting and stopping both go through script(), which runs the script under
 * bash and hands back its merged output.
 */
#include "BenchBroker.h"

#include "cfx/CfxCredentials.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <cstdio>

BenchBroker::~BenchBroker()
{
    // A broker named by the environment is left running; only one started here is stopped.
    if (ownFolder.isEmpty())
        return;
    QString output;
    if (!script(QStringLiteral("stop"), ownFolder, &output))
        std::fprintf(stderr, "The benchmark's broker did not stop: %s\n", qPrintable(output));
}

bool BenchBroker::open(QString *error)
{
    brokerUrl = qEnvironmentVariable("LEDCONFIG_TEST_AMQP_URL");
    credentials = qEnvironmentVariable("LEDCONFIG_TEST_AMQP_CREDENTIALS");
    // Both variables are needed; if either is missing, a broker of its own is started and the env
    // file replaces both values.
    if ((brokerUrl.isEmpty() || credentials.isEmpty()) && !startOwn(error))
        return false;
    CfxCredentials login;
    if (!CfxCredentials::read(credentials, &login, error))
        return false;
    user = login.user;
    password = login.password;
    return true;
}

proton::connection_options BenchBroker::connectionOptions() const
{
    proton::connection_options options;
    options.user(user.toStdString());
    options.password(password.toStdString());
    options.sasl_allowed_mechs("PLAIN");
    options.sasl_allow_insecure_mechs(true);
    return options;
}

bool BenchBroker::startOwn(QString *error)
{
    // The process id in the folder name keeps benchmarks that run at the same time out of each
    // other's folders.
    const QString folder = QDir::temp().filePath(QStringLiteral("ledconfig-bench-mq-%1").arg(QCoreApplication::applicationPid()));
    std::fprintf(stderr, "No LEDCONFIG_TEST_AMQP_URL: starting a RabbitMQ broker in %s ...\n", qPrintable(folder));
    QString output;
    if (!script(QStringLiteral("start"), folder, &output)) {
        *error = QStringLiteral("The benchmark's broker did not start: %1").arg(output);
        // Stopped after a failed start so a half-started broker does not outlive the benchmark.
        script(QStringLiteral("stop"), folder, &output);
        return false;
    }
    // Set before the env file is read, so the destructor stops the broker even when reading the
    // file fails.
    ownFolder = folder;
    return readEnvFile(folder + QStringLiteral("/env"), error);
}

// The script's env file: "export NAME=value" lines.
bool BenchBroker::readEnvFile(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("%1 cannot be read: %2").arg(path, file.errorString());
        return false;
    }
    const QRegularExpression line(QStringLiteral("^export (\\w+)=(.*)$"));
    for (const QString &text : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        // A line that does not match yields empty captures and is ignored; if a name appears
        // twice, the later line wins.
        const QRegularExpressionMatch match = line.match(text.trimmed());
        if (match.captured(1) == QLatin1String("LEDCONFIG_TEST_AMQP_URL"))
            brokerUrl = match.captured(2);
        else if (match.captured(1) == QLatin1String("LEDCONFIG_TEST_AMQP_CREDENTIALS"))
            credentials = match.captured(2);
    }
    if (brokerUrl.isEmpty() || credentials.isEmpty()) {
        *error = QStringLiteral("%1 names no broker").arg(path);
        return false;
    }
    return true;
}

bool BenchBroker::script(const QString &command, const QString &folder, QString *output)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("bash"),
                  {QStringLiteral(LEDCONFIG_SOURCE_DIR "/scripts/test-rabbitmq.sh"), command, folder});
    // Up to three minutes; a script still running then counts as failed, and whatever it printed
    // is still returned.
    const bool finished = process.waitForFinished(180000);
    *output = QString::fromLocal8Bit(process.readAll());
    return finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

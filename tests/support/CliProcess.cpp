/*
 * Runs ledconfig-cli from the build's bin folder as a user would, but with HOME and the XDG data
 * and config folders inside a home the test chooses, and without the variables that point at a
 * virtual port or NFC state. start() is the shared launch, run() waits for the end and collects
 * both outputs, and startServe() launches the server and reads its output until it prints an http
 * address.
 */
#include "support/CliProcess.h"

#include "support/TestPaths.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>

QString CliProcess::program()
{
    return QDir(TestPaths::binDir()).filePath(QStringLiteral("ledconfig-cli"));
}

QProcessEnvironment CliProcess::environment(const QString &home)
{
    // Starting from the system environment keeps everything else, such as PATH; only the listed
    // variables change.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_DATA_HOME"), QDir(home).filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), QDir(home).filePath(QStringLiteral("config")));
    // Removed so that a variable the test process set for itself does not reach the CLI.
    environment.remove(QStringLiteral("LEDCONFIG_VIRTUAL_PORT"));
    environment.remove(QStringLiteral("LEDCONFIG_NFC_STATE"));
    return environment;
}

void CliProcess::start(QProcess &process, const QString &home, const QStringList &arguments,
                       const QString &workingFolder)
{
    process.setProcessEnvironment(environment(home));
    // An empty folder leaves the CLI in the test's own working directory.
    if (!workingFolder.isEmpty())
        process.setWorkingDirectory(workingFolder);
    process.start(program(), arguments);
}

CliRun CliProcess::run(const QString &home, const QStringList &arguments, int timeoutMs, const QString &workingFolder)
{
    QProcess process;
    start(process, home, arguments, workingFolder);
    CliRun run;
    // On timeout run() returns exitCode -1 with empty outputs, and the QProcess destructor kills
    // the process.
    if (!process.waitForFinished(timeoutMs))
        return run;
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

QUrl CliProcess::startServe(QProcess &process, const QString &home, const QString &listen, int timeoutMs)
{
    start(process, home, {QStringLiteral("serve"), QStringLiteral("--listen"), listen});
    const QRegularExpression address(QStringLiteral("(http://\\S+/)"));
    QString printed;
    QElapsedTimer timer;
    timer.start();
    // Polls in 200 ms steps and gives up early once the server has exited.
    while (timer.elapsed() < timeoutMs && process.state() != QProcess::NotRunning) {
        process.waitForReadyRead(200);
        // Output is gathered across reads, since the address may arrive split over two chunks.
        printed += QString::fromUtf8(process.readAllStandardOutput());
        const QRegularExpressionMatch match = address.match(printed);
        if (match.hasMatch())
            return QUrl(match.captured(1));
    }
    // Both outputs go to the test log, so a failed start can be read there.
    qWarning("serve printed %s / %s", qPrintable(printed), process.readAllStandardError().constData());
    return QUrl();
}

/*
 * Runs a program under the measured-run launcher beside this executable, passing it a result file
 * in a temporary folder. It then reads that file's four space-separated fields: wall seconds, peak
 * KiB, the program's exit code and CPU seconds. If the launch fails, the launcher exits nonzero or
 * the file cannot be read, the defaults stay and ok is false.
 */
#include "ChildRun.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

ChildRun ChildRun::of(const QString &program, const QStringList &arguments, const QMap<QString, QString> &variables)
{
    ChildRun run;
    QTemporaryDir folder;
    const QString resultFile = folder.filePath(QStringLiteral("result"));
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (auto variable = variables.cbegin(); variable != variables.cend(); ++variable)
        environment.insert(variable.key(), variable.value());
    process.setProcessEnvironment(environment);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const QString launcher = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("measured-run"));
    process.start(launcher, QStringList{resultFile, program} + arguments);
    // The wait has no time limit.
    if (!process.waitForFinished(-1) || process.exitCode() != 0)
        return run;
    QFile result(resultFile);
    if (!result.open(QIODevice::ReadOnly))
        return run;
    const QList<QByteArray> fields = result.readAll().trimmed().split(' ');
    run.seconds = fields.value(0).toDouble();
    run.peakKiB = fields.value(1).toLong();
    run.exitCode = fields.value(2).toInt();
    run.cpuSeconds = fields.value(3).toDouble();
    // ok follows the measured program's exit code from the result file, not the launcher's.
    run.ok = run.exitCode == 0;
    return run;
}

#include "support/CopiedTestProgram.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

bool CopiedTestProgram::isValid() const
{
    return m_folder.isValid();
}

QString CopiedTestProgram::folder() const
{
    return m_folder.path();
}

bool CopiedTestProgram::copy()
{
    return QFile::copy(QCoreApplication::applicationFilePath(), programPath());
}

bool CopiedTestProgram::run(const QString &testFunction, const QMap<QString, QString> &variables,
                            const QString &workingFolder, int timeoutMs)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (auto variable = variables.cbegin(); variable != variables.cend(); ++variable)
        environment.insert(variable.key(), variable.value());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(workingFolder);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(programPath(), {testFunction});
    const bool finished = process.waitForFinished(timeoutMs);
    m_error = process.errorString();
    m_output = QString::fromLocal8Bit(process.readAll());
    m_passed = finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    return finished;
}

QString CopiedTestProgram::errorText() const
{
    return m_error;
}

QString CopiedTestProgram::output() const
{
    return m_output;
}

bool CopiedTestProgram::passed() const
{
    return m_passed;
}

QString CopiedTestProgram::programPath() const
{
    return m_folder.filePath(QFileInfo(QCoreApplication::applicationFilePath()).fileName());
}

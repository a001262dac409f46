/*
 * Reruns one test function of the running test program in a copy of its executable inside a
 * temporary folder. copy() must fill the folder before run(); runUnprivileged() may open the
 * folder to all users first. run() starts the copy on the offscreen platform, under setpriv with
 * the nobody ids when the test runs as root and runUnprivileged() was called. It records the
 * copy's merged output, QProcess's error text and whether it passed.
 */
#include "support/CopiedTestProgram.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {
// Used as both the user id and the group id the copy runs under once root is dropped.
const uint nobody = 65534;
}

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
    // QFile::copy does not overwrite, so a second copy() into the same folder fails.
    return QFile::copy(QCoreApplication::applicationFilePath(), programPath());
}

bool CopiedTestProgram::runUnprivileged()
{
    // Only marks the choice and opens the folder; the user is dropped at run(), and only when
    // running as root.
    m_unprivileged = true;
    return openToEveryone(m_folder.path());
}

bool CopiedTestProgram::run(const QString &testFunction, const QMap<QString, QString> &variables,
                            const QString &workingFolder, int timeoutMs)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Extra variables replace system ones of the same name.
    for (auto variable = variables.cbegin(); variable != variables.cend(); ++variable)
        environment.insert(variable.key(), variable.value());
    // Set after the extra variables, so the offscreen platform wins even over an extra
    // QT_QPA_PLATFORM.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // A Qt Test program given a function name runs only that function.
    QStringList command{programPath(), testFunction};
    if (m_unprivileged && runsAsRoot()) {
        const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
        if (setpriv.isEmpty()) {
            m_error = QStringLiteral("setpriv (util-linux) is needed to drop root for this test");
            return false;
        }
        // setpriv goes in front, e.g. the command becomes setpriv --reuid=65534 --regid=65534
        // --clear-groups, then the copy's path and the function.
        command = QStringList{setpriv, QStringLiteral("--reuid=%1").arg(nobody), QStringLiteral("--regid=%1").arg(nobody),
                              QStringLiteral("--clear-groups")}
                  + command;
        // The leak checker of a sanitizer build would need its suppressions file, which another
        // user may not be allowed to read.
        environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        environment.remove(QStringLiteral("LSAN_OPTIONS"));
    }
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(workingFolder);
    // Merged, so output() holds stdout and stderr interleaved as the copy wrote them.
    process.setProcessChannelMode(QProcess::MergedChannels);
    // The first entry is the program, the rest are its arguments.
    process.start(command.takeFirst(), command);
    const bool finished = process.waitForFinished(timeoutMs);
    // Taken even when the run succeeded, so errorText() holds whatever QProcess last reported.
    m_error = process.errorString();
    m_output = QString::fromLocal8Bit(process.readAll());
    // A timeout, a crash or a non-zero exit all leave passed() false; the return value only says
    // whether the copy finished.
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

bool CopiedTestProgram::openToEveryone(const QString &folder)
{
    // rwx for the owner, r-x for group and others: other users can enter and list the folder but
    // not write into it.
    return QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                             | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
}

bool CopiedTestProgram::runsAsRoot()
{
#ifdef Q_OS_UNIX
    // The effective uid decides whether this counts as root.
    return ::geteuid() == 0;
#else
    return false;
#endif
}

QString CopiedTestProgram::programPath() const
{
    // The copy has the same file name as the running program, inside the temporary folder.
    return m_folder.filePath(QFileInfo(QCoreApplication::applicationFilePath()).fileName());
}

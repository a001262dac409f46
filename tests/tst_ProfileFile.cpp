// Profile files on disk: saving whole or in place, refusals that keep the earlier file, and
// loading with its limits, all with real files in temporary folders.
//
// Some saves run in a child process started from a copy of this program ("--save-child"), to
// give the save a limit on file size or, when the test runs as root (which ignores permission
// bits), an unprivileged user.
#include "files/ProfileFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {
const char saveChildOption[] = "--save-child";
const char fileSizeLimitOption[] = "--file-size-limit";
const char noNewFilesOption[] = "--no-new-files-in";
// What the child tells its parent with its exit code.
enum ChildExit { ChildSaved = 0, ChildSaveFailed = 1, ChildBadArguments = 2, ChildFolderTakesNewFiles = 3 };
const uint nobody = 65534;

Profile savedProfile()
{
    Profile profile;
    profile.modelCode = 4103;
    profile.currentMode = 1;
    profile.currentValue = 1234;
    profile.mtpEnabled = true;
    profile.deratingStart = 7.25;
    profile.cloLevel = {100, 98, 95, 92, 88, 84, 80, 75};
    profile.powerOnHour = 20;
    profile.stepDurations = {1.5, 2.5, 0.5, 3.5, 4.0};
    return profile;
}

// What the file held before a save.
QByteArray earlierContent()
{
    return Profile().toText().toUtf8();
}

bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden | QDir::System);
}

#ifdef Q_OS_UNIX
bool runsAsRoot()
{
    return ::geteuid() == 0;
}

// Identifies the file behind a path: a file renamed over it is another one.
quint64 fileIdOf(const QString &path)
{
    struct stat status;
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? quint64(status.st_ino) : 0;
}

// The child's side: [--file-size-limit <bytes>] [--no-new-files-in <folder>] <path>.
int saveAsChild(const QStringList &arguments)
{
    QTextStream out(stdout);
    QString path;
    for (int i = 2; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (argument == QLatin1String(fileSizeLimitOption) && i + 1 < arguments.size()) {
            // Past the limit a write fails with EFBIG instead of the signal ending the process.
            std::signal(SIGXFSZ, SIG_IGN);
            const rlim_t bytes = arguments.at(++i).toULongLong();
            const struct rlimit limit = {bytes, bytes};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
                return ChildBadArguments;
        } else if (argument == QLatin1String(noNewFilesOption) && i + 1 < arguments.size()) {
            QFile probe(QDir(arguments.at(++i)).filePath(QStringLiteral("probe")));
            if (probe.open(QIODevice::WriteOnly)) {
                probe.remove();
                return ChildFolderTakesNewFiles;
            }
        } else {
            path = argument;
        }
    }
    if (path.isEmpty())
        return ChildBadArguments;
    QString errorText;
    if (!ProfileFile::save(path, savedProfile(), &errorText)) {
        out << errorText << Qt::endl;
        return ChildSaveFailed;
    }
    return ChildSaved;
}

// Lets everyone enter a test folder, so that the unprivileged child reaches what it saves.
bool openToEveryone(const QString &folder)
{
    return QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                             | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
}

// A copy of this program in a folder of its own that any user may enter, run as the child.
class SaveChild
{
public:
    bool prepare()
    {
        m_program = m_folder.filePath(QFileInfo(QCoreApplication::applicationFilePath()).fileName());
        return m_folder.isValid() && QFile::copy(QCoreApplication::applicationFilePath(), m_program)
               && openToEveryone(m_folder.path());
    }

    // Runs the save; asUnprivileged runs it as user "nobody" when this test runs as root.
    bool run(const QStringList &childArguments, bool asUnprivileged)
    {
        QStringList command{m_program, QLatin1String(saveChildOption)};
        command += childArguments;
        if (asUnprivileged && runsAsRoot()) {
            const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
            if (setpriv.isEmpty()) {
                m_output = QStringLiteral("setpriv (util-linux) is needed to drop root for this test");
                return false;
            }
            command = QStringList{setpriv, QStringLiteral("--reuid=%1").arg(nobody),
                                  QStringLiteral("--regid=%1").arg(nobody), QStringLiteral("--clear-groups")}
                      + command;
        }
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The leak checker of a sanitizer build would need its suppressions file, which another
        // user may not be allowed to read; the saves of this process itself stay leak-checked.
        environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        environment.remove(QStringLiteral("LSAN_OPTIONS"));
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(command.takeFirst(), command);
        const bool finished = process.waitForFinished(60000);
        m_output = QString::fromLocal8Bit(process.readAll()).trimmed();
        if (!finished || process.exitStatus() != QProcess::NormalExit) {
            m_output += process.errorString();
            return false;
        }
        m_exitCode = process.exitCode();
        return true;
    }

    int exitCode() const { return m_exitCode; }
    QString output() const { return m_output; }

private:
    QTemporaryDir m_folder;
    QString m_program;
    int m_exitCode = -1;
    QString m_output;
};

#endif
}

class ProfileFileTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void saveWritesTheOneLineTextForm()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("Save  Profile_1700000000.txt"));
        QString errorText;
        QVERIFY(ProfileFile::save(path, savedProfile(), &errorText));
        QCOMPARE(contentOf(path), savedProfile().toText().toUtf8());
        QVERIFY(errorText.isEmpty());
        QCOMPARE(entriesOf(folder.path()), QStringList{"Save  Profile_1700000000.txt"});
    }

    void saveReplacesALongerEarlierFileWhole()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("profile.txt"));
        QVERIFY(writeFile(path, QByteArray(4096, 'x')));
#ifdef Q_OS_UNIX
        const quint64 earlierFile = fileIdOf(path);
#endif
        QVERIFY(ProfileFile::save(path, savedProfile(), nullptr));
        QCOMPARE(contentOf(path), savedProfile().toText().toUtf8());
        QCOMPARE(entriesOf(folder.path()), QStringList{"profile.txt"});
#ifdef Q_OS_UNIX
        // Written as a new file and renamed over the old one, never the old one overwritten.
        QVERIFY(fileIdOf(path) != earlierFile);
#endif
    }

    void saveThatCannotWriteReportsTheErrorAndCreatesNothing_data()
    {
        QTest::addColumn<QString>("relativePath");
        QTest::newRow("missing folder") << "missing/profile.txt";
        QTest::newRow("under a regular file") << "afile/profile.txt";
        QTest::newRow("a folder") << "folder";
    }

    void saveThatCannotWriteReportsTheErrorAndCreatesNothing()
    {
        QFETCH(QString, relativePath);
        QTemporaryDir folder;
        QVERIFY(writeFile(folder.filePath(QStringLiteral("afile")), earlierContent()));
        QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("folder")));
        QString errorText;
        QVERIFY(!ProfileFile::save(folder.filePath(relativePath), savedProfile(), &errorText));
        QVERIFY(!errorText.isEmpty());
        QCOMPARE(entriesOf(folder.path()), (QStringList{"afile", "folder"}));
        QCOMPARE(contentOf(folder.filePath(QStringLiteral("afile"))), earlierContent());
        QVERIFY(entriesOf(folder.filePath(QStringLiteral("folder"))).isEmpty());
    }

    // A folder where no new file may be created: a writable profile in it is written in place,
    // a read-only one is left as it was. As root the save runs as an unprivileged user.
    void saveInAFolderWithoutNewFiles_data()
    {
        QTest::addColumn<bool>("fileWritable");
        QTest::addColumn<int>("sizeLimit");   // bytes the disk takes; 0: no limit
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("content");
        const QByteArray line = savedProfile().toText().toUtf8();
        QTest::newRow("writable file is written in place") << true << 0 << int(ChildSaved) << line;
        QTest::newRow("read-only file is kept") << false << 0 << int(ChildSaveFailed) << earlierContent();
        // Nothing can keep the earlier line here, but the file must not be removed either.
        QTest::newRow("disk full in place keeps what was written") << true << 16 << int(ChildSaveFailed)
                                                                   << line.left(16);
    }

    void saveInAFolderWithoutNewFiles()
    {
#ifdef Q_OS_UNIX
        QFETCH(bool, fileWritable);
        QFETCH(int, sizeLimit);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, content);
        QTemporaryDir base;
        QVERIFY(openToEveryone(base.path()));
        const QString locked = base.filePath(QStringLiteral("locked"));
        QVERIFY(QDir().mkdir(locked));
        const QString path = locked + QStringLiteral("/profile.txt");
        QVERIFY(writeFile(path, earlierContent()));
        const quint64 earlierFile = fileIdOf(path);
        const QFile::Permissions readable = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
        const QFile::Permissions writable = QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
        QVERIFY(QFile::setPermissions(path, fileWritable ? readable | writable : readable));
        QVERIFY(QFile::setPermissions(locked, readable | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther));
        const auto unlock = qScopeGuard([&locked] { openToEveryone(locked); });

        QStringList arguments{QLatin1String(noNewFilesOption), locked};
        if (sizeLimit > 0)
            arguments << QLatin1String(fileSizeLimitOption) << QString::number(sizeLimit);
        SaveChild child;
        QVERIFY(child.prepare());
        QVERIFY2(child.run(arguments << path, true), qPrintable(child.output()));
        QVERIFY2(child.exitCode() != ChildFolderTakesNewFiles, "the locked folder still takes new files");
        QVERIFY2(child.exitCode() == exitCode, qPrintable(child.output()));
        if (exitCode == ChildSaveFailed)
            QVERIFY(!child.output().isEmpty());   // the system's error text
        QCOMPARE(entriesOf(locked), QStringList{"profile.txt"});
        QCOMPARE(contentOf(path), content);
        QCOMPARE(fileIdOf(path), earlierFile);
#else
        QSKIP("needs Unix permission bits");
#endif
    }

    // The disk takes only part of the line (a file size limit stands in for a full disk): the
    // earlier file stays whole and no partly written file is left behind.
    void saveThatFailsMidwayKeepsTheEarlierFile()
    {
#ifdef Q_OS_UNIX
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("profile.txt"));
        QVERIFY(writeFile(path, earlierContent()));
        const int limit = 16;
        QVERIFY(savedProfile().toText().size() > limit);

        SaveChild child;
        QVERIFY(child.prepare());
        QVERIFY2(child.run({QLatin1String(fileSizeLimitOption), QString::number(limit), path}, false),
                 qPrintable(child.output()));
        QCOMPARE(child.exitCode(), int(ChildSaveFailed));
        QCOMPARE(child.output(), QString::fromLocal8Bit(std::strerror(EFBIG)));
        QCOMPARE(contentOf(path), earlierContent());
        QCOMPARE(entriesOf(folder.path()), QStringList{"profile.txt"});
#else
        QSKIP("needs a file size limit (setrlimit)");
#endif
    }

    void loadReadsASavedProfile()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("profile.txt"));
        QVERIFY(ProfileFile::save(path, savedProfile(), nullptr));
        Profile loaded;
        int parts = -1;
        QString errorText;
        QCOMPARE(ProfileFile::load(path, &loaded, &parts, &errorText), ProfileFile::LoadResult::Loaded);
        QCOMPARE(parts, 42);
        QVERIFY(loaded == savedProfile());
        QVERIFY(errorText.isEmpty());
    }

    void loadTakesWhatFitsTheLimit_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("parts");
        const QByteArray line = savedProfile().toText().toUtf8();
        const auto loaded = int(ProfileFile::LoadResult::Loaded);
        const auto notAProfile = int(ProfileFile::LoadResult::NotAProfile);
        QTest::newRow("final CRLF") << line + "\r\n" << loaded << 42;
        QTest::newRow("41 parts") << line.left(line.size() - 1) << notAProfile << 41;
        QTest::newRow("43 parts") << line + "5," << notAProfile << 43;
        QTest::newRow("empty file") << QByteArray() << notAProfile << 1;
        QTest::newRow("padded to exactly 1 MiB") << line + QByteArray(1024 * 1024 - line.size(), ' ') << loaded << 42;
        QTest::newRow("padded one byte past 1 MiB") << line + QByteArray(1024 * 1024 + 1 - line.size(), ' ')
                                                    << notAProfile << 42;
        QTest::newRow("4 MiB of commas") << QByteArray(4 * 1024 * 1024, ',') << notAProfile << 1024 * 1024 + 1;
    }

    void loadTakesWhatFitsTheLimit()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, result);
        QFETCH(int, parts);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("profile.txt"));
        QVERIFY(writeFile(path, content));
        Profile loaded;
        loaded.currentValue = -1;
        int partCount = -1;
        QCOMPARE(int(ProfileFile::load(path, &loaded, &partCount, nullptr)), result);
        QCOMPARE(partCount, parts);
        if (result == int(ProfileFile::LoadResult::Loaded))
            QVERIFY(loaded == savedProfile());
        else
            QCOMPARE(loaded.currentValue, -1);   // untouched
    }

    void loadThatCannotOpenReportsTheSystemErrorText_data()
    {
        QTest::addColumn<QString>("relativePath");
        QTest::newRow("missing file") << "missing.txt";
        QTest::newRow("a folder") << "folder";
        QTest::newRow("under a regular file") << "afile/profile.txt";
    }

    void loadThatCannotOpenReportsTheSystemErrorText()
    {
        QFETCH(QString, relativePath);
        QTemporaryDir folder;
        QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("folder")));
        QVERIFY(writeFile(folder.filePath(QStringLiteral("afile")), savedProfile().toText().toUtf8()));
        const QString path = folder.filePath(relativePath);
        QFile probe(path);
        QVERIFY(!probe.open(QIODevice::ReadOnly | QIODevice::Text));
        Profile loaded;
        int parts = -1;
        QString errorText;
        QCOMPARE(ProfileFile::load(path, &loaded, &parts, &errorText), ProfileFile::LoadResult::CannotRead);
        QCOMPARE(errorText, probe.errorString());
        QVERIFY(!errorText.isEmpty());
        QCOMPARE(parts, 0);
        QVERIFY(loaded == Profile());
    }
};

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
#ifdef Q_OS_UNIX
    if (argc > 1 && qstrcmp(argv[1], saveChildOption) == 0)
        return saveAsChild(app.arguments());
#endif
    ProfileFileTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_ProfileFile.moc"

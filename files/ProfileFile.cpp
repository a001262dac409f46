#include "files/ProfileFile.h"

#include <QFile>
#include <QSaveFile>

#include <cerrno>
#include <cstring>

namespace {
// A write that stops part-way, as on a full disk, leaves Qt without an error text of its own;
// the system's reason is still in errno then.
QString writeErrorText(const QFileDevice &file, int systemError)
{
    return systemError != 0 ? QString::fromLocal8Bit(std::strerror(systemError)) : file.errorString();
}

// Writes the line through to the disk. commit() does not notice a failure of the flush it makes
// itself and would rename a partly written file over the old one, so the flush happens here.
bool writeThrough(QSaveFile &file, const QByteArray &line, QString *failure)
{
    errno = 0;
    if (file.write(line) == line.size() && file.flush())
        return true;
    *failure = writeErrorText(file, errno);
    return false;
}
}

bool ProfileFile::save(const QString &path, const Profile &profile, QString *errorText)
{
    QSaveFile file(path);
    // Without a new file to rename over the old one, writing in place is the only way left.
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        if (errorText)
            *errorText = file.errorString();
        return false;
    }
    QString failure;
    const bool written = writeThrough(file, profile.toText().toUtf8(), &failure);
    if (!written)
        file.cancelWriting();   // commit() then removes the new file; a file written in place stays as it is
    const bool committed = file.commit();
    if (written && !committed)
        failure = file.errorString();
    if (errorText && !(written && committed))
        *errorText = failure;
    return written && committed;
}

ProfileFile::LoadResult ProfileFile::load(const QString &path, Profile *profile, int *partCount, QString *errorText)
{
    if (partCount)
        *partCount = 0;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        if (errorText)
            *errorText = file.errorString();
        return LoadResult::CannotRead;
    }
    // One byte more than a profile may have tells a file that is too large.
    const QByteArray content = file.read(largestBytes + 1);
    const bool tooLarge = content.size() > largestBytes;
    Profile read;
    const bool parsed = Profile::fromText(QString::fromUtf8(content.left(largestBytes)), &read, partCount);
    if (!parsed || tooLarge)
        return LoadResult::NotAProfile;
    if (profile)
        *profile = read;
    return LoadResult::Loaded;
}

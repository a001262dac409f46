/*
 * Reads and checks the MES credentials file. The file's permission bits are checked with stat()
 * before it is opened. Each key=value line fills one field of a local copy, and the copy reaches
 * *credentials only after the whole file and the rules across fields pass. Every failure returns
 * false with a translated reason that names the path and, for a bad line, its number.
 */
#include "cfx/CfxCredentials.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>

#include <sys/stat.h>

namespace {
QString tr(const char *text)
{
    return QCoreApplication::translate("CfxCredentials", text);
}
}

bool CfxCredentials::read(const QString &path, CfxCredentials *credentials, QString *problem)
{
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0) {
        *problem = tr("The MES credentials file %1 cannot be found.").arg(path);
        return false;
    }
    // Any group or others read or write bit refuses the file: mode 0640 fails on S_IRGRP, while
    // 0600 and 0400 pass. The mode is shown as four octal digits, so 0640 reads "0640".
    if (status.st_mode & (S_IRGRP | S_IROTH | S_IWGRP | S_IWOTH)) {
        *problem = tr("The MES credentials file %1 is refused: its group or others may read it (mode %2). "
                      "Make it readable by its owner only: chmod 600 %1")
                       .arg(path)
                       .arg(status.st_mode & 0777, 4, 8, QLatin1Char('0'));
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        *problem = tr("The MES credentials file %1 cannot be read (%2).").arg(path, file.errorString());
        return false;
    }
    CfxCredentials read;
    int lineNumber = 0;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        ++lineNumber;
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        // Splitting at the first '=' lets values contain '=': "password=a=b" gives the key
        // "password" and the value "a=b". Keys are lowercased, so "User" is taken as "user".
        const int equals = line.indexOf(QLatin1Char('='));
        const QString key = line.left(equals).trimmed().toLower();
        const QString value = line.mid(equals + 1).trimmed();
        if (equals < 0 || key.isEmpty()) {
            *problem = tr("The MES credentials file %1 has a line without key=value (line %2).").arg(path).arg(lineNumber);
            return false;
        }
        // A key given twice keeps its last value.
        if (key == QLatin1String("user"))
            read.user = value;
        else if (key == QLatin1String("password"))
            read.password = value;
        else if (key == QLatin1String("ca"))
            read.caFile = value;
        else if (key == QLatin1String("cert"))
            read.certFile = value;
        else if (key == QLatin1String("key"))
            read.keyFile = value;
        else {
            *problem = tr("The MES credentials file %1 has an unknown key %2 (line %3); it takes user, password, "
                          "ca, cert and key.")
                           .arg(path, key)
                           .arg(lineNumber);
            return false;
        }
    }
    if (!read.password.isEmpty() && read.user.isEmpty()) {
        *problem = tr("The MES credentials file %1 has a password but no user.").arg(path);
        return false;
    }
    // cert and key must both be given or both be left out.
    if (read.certFile.isEmpty() != read.keyFile.isEmpty()) {
        *problem = tr("The MES credentials file %1 names a client certificate without its key, or a key without "
                      "its certificate.")
                       .arg(path);
        return false;
    }
    *credentials = read;
    return true;
}

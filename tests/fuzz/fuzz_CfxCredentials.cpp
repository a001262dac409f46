// Feeds arbitrary MES credentials files (mode 0600, as the reader wants them) through the
// reader: what it takes is consistent, and no refusal quotes the password.
#include "cfx/CfxCredentials.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir folder;
    static const QString path = folder.filePath(QStringLiteral("mes-credentials"));
    const QByteArray content(reinterpret_cast<const char *>(data), static_cast<int>(size));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size())
        __builtin_trap();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    file.close();

    CfxCredentials credentials;
    QString problem;
    if (!CfxCredentials::read(path, &credentials, &problem)) {
        if (problem.isEmpty())
            __builtin_trap();
        // A password of a few characters may well be part of the path or a line's text; a longer
        // one found nowhere else in the file must not show.
        for (const QByteArray &line : content.split('\n')) {
            const QString text = QString::fromUtf8(line).trimmed();
            const QString password = text.section(QLatin1Char('='), 1).trimmed();
            if (text.section(QLatin1Char('='), 0, 0).trimmed().toLower() == QLatin1String("password") &&
                password.size() >= 12 && !path.contains(password, Qt::CaseInsensitive) &&
                content.toLower().count(password.toLower().toUtf8()) == 1 && problem.contains(password, Qt::CaseInsensitive))
                __builtin_trap();
        }
        return 0;
    }
    if ((!credentials.password.isEmpty() && credentials.user.isEmpty()) ||
        credentials.certFile.isEmpty() != credentials.keyFile.isEmpty())
        __builtin_trap();
    return 0;
}

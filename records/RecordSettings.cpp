/*
 * Reads the record settings from the tool's QSettings store and fills in defaults. Text keys are
 * trimmed; a blank station, operator or file falls back to the host name, the OS user or a file in
 * the generic data folder. Server port, database and retry interval keep the struct's defaults
 * when absent. The MES outbox is switched on whenever a broker is set.
 */
#include "records/RecordSettings.h"

#include "base/ToolSettings.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <QSysInfo>

#ifdef Q_OS_UNIX
#include <pwd.h>
#include <unistd.h>
#endif

namespace {
// The setting's text, or the default when it is absent or blank.
QString textOr(const QSettings &stored, const QString &key, const QString &fallback)
{
    const QString text = stored.value(key).toString().trimmed();
    return text.isEmpty() ? fallback : text;
}
}

RecordSettings RecordSettings::load()
{
    const QSettings stored(ToolSettings::organisation(), ToolSettings::application());
    RecordSettings settings;
    settings.station = textOr(stored, QStringLiteral("record/station"), hostName());
    settings.operatorName = textOr(stored, QStringLiteral("record/operator"), osUser());
    settings.file = textOr(stored, QStringLiteral("record/file"), defaultFile());
    // No fallback here: an absent or blank host stays empty, and hasServer() then reports no
    // server.
    settings.serverHost = stored.value(QStringLiteral("record/server/host")).toString().trimmed();
    settings.serverPort = stored.value(QStringLiteral("record/server/port"), settings.serverPort).toInt();
    settings.serverDatabase = stored.value(QStringLiteral("record/server/database"), settings.serverDatabase).toString();
    settings.serverUser = stored.value(QStringLiteral("record/server/user")).toString();
    // qMax holds the interval to at least one second, so a stored 0 or -5 becomes 1 rather than a
    // retry timer of 0 ms or less.
    settings.retrySeconds = qMax(1, stored.value(QStringLiteral("record/server/retrySeconds"), settings.retrySeconds).toInt());
    settings.mesOutbox = !ToolSettings::mesBroker().isEmpty();
    return settings;
}

// The window and the command-line program keep one record: the folder is named after the
// tool, not after the program that opens it.
QString RecordSettings::defaultFile()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return QDir(folder).filePath(ToolSettings::application() + QStringLiteral("/production-record.sqlite"));
}

QString RecordSettings::hostName()
{
    return QSysInfo::machineHostName();
}

QString RecordSettings::osUser()
{
#ifdef Q_OS_UNIX
    // The effective user's account name comes from the password database; only without an entry
    // are the environment variables read.
    if (const passwd *entry = ::getpwuid(::geteuid()))
        return QString::fromLocal8Bit(entry->pw_name);
#endif
    const QString windowsUser = qEnvironmentVariable("USERNAME");
    // USERNAME is tried first and USER after it, so the name is empty only when both are unset.
    return windowsUser.isEmpty() ? qEnvironmentVariable("USER") : windowsUser;
}

QString RecordSettings::appVersion()
{
    return QStringLiteral(LEDCONFIG_VERSION);
}

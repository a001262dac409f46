#include "dialogs/ServicePassword.h"

#include "base/ToolSettings.h"

#include <QCryptographicHash>
#include <QSettings>
#include <QStringList>

namespace {
const int hashLength = 32;

// The salted hash of the factory password; the password itself is not in the program.
const char factorySalt[] = "0beeb3059fe4c30a9fa4e1188e24646c";
const char factoryHash[] = "1e21301377b7e6c41ef95f07bba116034435458798d8d04566d351153ce938ee";

bool isHexDigit(QChar c)
{
    const ushort u = c.unicode();
    return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F');
}

// fromHex() skips characters that are no hex digits; a setting must hold nothing else.
bool strictHex(const QString &text, QByteArray *bytes)
{
    if (text.size() % 2 != 0)
        return false;
    for (const QChar c : text)
        if (!isHexDigit(c))
            return false;
    *bytes = QByteArray::fromHex(text.toLatin1());
    return true;
}
}

ServicePassword::ServicePassword()
{
    parse(storedSettingValue());
}

ServicePassword::ServicePassword(const QString &settingValue)
{
    parse(settingValue);
}

bool ServicePassword::parse(const QString &settingValue)
{
    const QStringList parts = settingValue.trimmed().split(QLatin1Char(':'));
    valid = parts.size() == 2 && strictHex(parts.at(0), &salt) && strictHex(parts.at(1), &hash)
         && hash.size() == hashLength;
    return valid;
}

bool ServicePassword::matches(const QString &typed) const
{
    const QByteArray computed = digest(typed, salt);
    // A malformed setting is compared against zeros, so every way through takes the same time.
    const QByteArray expected = valid ? hash : QByteArray(hashLength, '\0');
    // Every byte is compared whatever the first difference, so the time tells nothing.
    int difference = valid ? 0 : 1;
    for (int i = 0; i < hashLength; ++i)
        difference |= static_cast<unsigned char>(computed.at(i)) ^ static_cast<unsigned char>(expected.at(i));
    return difference == 0;
}

QByteArray ServicePassword::digest(const QString &password, const QByteArray &salt)
{
    QCryptographicHash sha(QCryptographicHash::Sha256);
    sha.addData(salt);
    sha.addData(password.toUtf8());
    return sha.result();
}

QString ServicePassword::storedSettingValue()
{
    // The line's password, set system-wide by an administrator, cannot be replaced by a user:
    // a user's own settings are merged over the system-wide ones, so those are asked first and
    // on their own. A malformed system-wide value stays in force and matches nothing, rather
    // than handing the choice back to the user's file.
    const QSettings system(QSettings::SystemScope, organisation(), application());
    if (system.contains(settingKey()))
        return system.value(settingKey()).toString();
    const QSettings settings(organisation(), application());
    return settings.value(settingKey(), defaultSettingValue()).toString();
}

QString ServicePassword::hashFor(const QString &password, const QByteArray &salt)
{
    return QString::fromLatin1(digest(password, salt).toHex());
}

QString ServicePassword::settingValueFor(const QString &password, const QByteArray &salt)
{
    return QString::fromLatin1(salt.toHex()) + QLatin1Char(':') + hashFor(password, salt);
}

QString ServicePassword::organisation()
{
    return ToolSettings::organisation();
}

QString ServicePassword::application()
{
    return ToolSettings::application();
}

QString ServicePassword::settingKey()
{
    return QStringLiteral("service/passwordHash");
}

QString ServicePassword::defaultSettingValue()
{
    return QLatin1String(factorySalt) + QLatin1Char(':') + QLatin1String(factoryHash);
}

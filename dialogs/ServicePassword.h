// Checks the service password against a salted SHA-256 hash; the password itself is not held.
#pragma once

#include <QByteArray>
#include <QString>

class ServicePassword
{
public:
    // Reads the setting "service/passwordHash" of organisation "Corvane", application
    // "ledconfig": "<salt hex>:<hash hex>" (see storedSettingValue()).
    ServicePassword();
    // Takes a setting value directly ("<salt hex>:<hash hex>").
    explicit ServicePassword(const QString &settingValue);

    // True only for the exact, case-sensitive password. Takes the same time whatever part
    // of the hash differs. A malformed setting matches nothing.
    bool matches(const QString &typed) const;

    // Hex SHA-256 over salt + UTF-8 password: the part after ":" of a setting value.
    static QString hashFor(const QString &password, const QByteArray &salt);
    // A complete setting value for the password: "<salt hex>:<hash hex>".
    static QString settingValueFor(const QString &password, const QByteArray &salt);

    static QString organisation();
    static QString application();
    static QString settingKey();
    static QString defaultSettingValue();
    // The setting value in force: the system-wide one when the system-wide settings hold the
    // key (even a malformed one), else the user's own, else the built-in default.
    static QString storedSettingValue();

private:
    static QByteArray digest(const QString &password, const QByteArray &salt);
    bool parse(const QString &settingValue);

    QByteArray salt;
    QByteArray hash;
    bool valid = false;
};

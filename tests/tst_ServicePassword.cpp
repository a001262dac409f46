// The service password check: salted hash, setting override, the system-wide setting over the
// user's, malformed settings, nothing in the clear.
#include "dialogs/ServicePassword.h"
#include "support/FactoryPassword.h"
#include "support/SettingsSandbox.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTest>

namespace {
// What an administrator's shell one-liner wrote for the password "N3w-Secret".
const char handWrittenIni[] =
    "[service]\n"
    "passwordHash=ff19e1fdca08d111e319e9f250a1af52:675d01786084a952ff321a786a561a2a55e7a468db25cfe0c30d54579d59430f\n";

// A settings file whose [service] section holds the given setting value.
QByteArray passwordIni(const QString &settingValue)
{
    // Latin-1 is enough because setting values built by settingValueFor are hex digits and a
    // colon. An empty value still gives a `passwordHash=` line with nothing after it, which the
    // empty-system-value row needs.
    return "[service]\npasswordHash=" + settingValue.toLatin1() + "\n";
}

// The salt is given as hex text and decoded to bytes. The value comes from ServicePassword itself,
// so these rows rely on settingValueFor and matches agreeing, which
// hashIsSha256OverSaltThenUtf8Password pins down separately.
QByteArray passwordIni(const char *password, const char *saltHex)
{
    return passwordIni(ServicePassword::settingValueFor(QString::fromUtf8(password), QByteArray::fromHex(saltHex)));
}
}

// Qt Test runs each private slot as a test function. initTestCase runs once before all of them,
// and init and cleanup run around every test function and every data row.
class ServicePasswordTest : public QObject
{
    Q_OBJECT

private:
    // One sandbox is shared by all tests. Its path() is the root for the file that settingsFile
    // names, for the scope folders of writeScopes and for the by-hand folder.
    SettingsSandbox settingsDir;

    // This is the user-scope file that setSetting lands in once the sandbox is entered, as
    // settingsGoToTheTemporaryFolder confirms. init deletes it so no setting carries over between
    // tests.
    QString settingsFile() const
    {
        return QDir(settingsDir.path()).filePath(ServicePassword::organisation() + "/" +
                                                 ServicePassword::application() + ".conf");
    }

    // Points the user's and the system-wide settings at two fresh folders and writes each file
    // whose content is given (empty: no file). A fresh folder each time keeps QSettings from
    // serving a file it read before.
    bool writeScopes(const QByteArray &systemIni, const QByteArray &userIni)
    {
        // The counter is static, so it lives for the whole run and every call gets a new folder,
        // even across data rows.
        static int layouts = 0;
        // For example, the third call in the run uses `<sandbox>/scopes-3`.
        const QString root = settingsDir.path() + QStringLiteral("/scopes-%1").arg(++layouts);
        const QString relative = ServicePassword::organisation() + "/" + ServicePassword::application() + ".conf";
        const QList<QPair<QString, QByteArray>> files{{root + "/system", systemIni}, {root + "/user", userIni}};
        for (const auto &folderAndContent : files) {
            // Empty content means no file at all for that scope. This differs from a file that
            // lacks the key, as the serverOnly rows use.
            if (folderAndContent.second.isEmpty())
                continue;
            const QString path = QDir(folderAndContent.first).filePath(relative);
            QFile file(path);
            // On any failure (folder not made, file not opened, short write) the function returns
            // before setPath, so the scopes stay where they were.
            if (!QDir().mkpath(QFileInfo(path).path()) || !file.open(QIODevice::WriteOnly)
                || file.write(folderAndContent.second) != folderAndContent.second.size())
                return false;
        }
        // Paths are switched only after both files exist. QSettings objects created afterwards,
        // such as the one inside a ServicePassword built later, read these folders.
        QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, root + "/system");
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, root + "/user");
        return true;
    }

    // QSettings with organisation and application defaults to the user scope, so this writes the
    // user's file. The object is destroyed at the end of the function, and its pending change is
    // written to disk before any later ServicePassword reads it.
    static void setSetting(const QString &value)
    {
        QSettings settings(ServicePassword::organisation(), ServicePassword::application());
        settings.setValue(ServicePassword::settingKey(), value);
    }

private Q_SLOTS:
    // If this fails, Qt Test skips every test function, so no test ever touches real settings.
    void initTestCase()
    {
        // Keep the user's own settings out of reach: every QSettings goes to a temporary folder.
        QVERIFY(settingsDir.enter());
    }

    // QFile::remove on a file that does not exist just returns false, which is ignored here.
    void init()
    {
        QFile::remove(settingsFile());
    }

    // writeScopes and iniLineWrittenByHandIsHonoured move the scope paths. Re-entering the sandbox
    // here keeps the next test from reading their folders.
    void cleanup()
    {
        // Back to the sandbox's own folders, whatever a test pointed the scopes at.
        QVERIFY(settingsDir.enter());
    }

    // This proves that the file init deletes is the one setSetting writes. Otherwise tests could
    // leak settings into each other.
    void settingsGoToTheTemporaryFolder()
    {
        setSetting(QStringLiteral("x"));
        QVERIFY(QFileInfo::exists(settingsFile()));
    }

    // Every row except the first is a near miss: the comparison must be exact, case-sensitive and
    // free of trimming.
    void withoutSettingOnlyTheExactFactoryPasswordMatches_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        const QString password = FactoryPassword::text();
        QTest::newRow("exact") << password << true;
        // Only the first character is lower-cased, on a copy. The replace acts on the temporary
        // QString, so password itself stays intact for the later rows.
        QTest::newRow("one letter in the other case") << QString(password).replace(0, 1, password.at(0).toLower()) << false;
        QTest::newRow("all lower case") << password.toLower() << false;
        QTest::newRow("empty") << QString() << false;
        // Thirteen characters are exactly one short, given the length of 14 that the test function
        // asserts.
        QTest::newRow("prefix") << password.left(13) << false;
        QTest::newRow("trailing blank") << password + " " << false;
        QTest::newRow("leading blank") << " " + password << false;
        QTest::newRow("twice") << password + password << false;
    }

    void withoutSettingOnlyTheExactFactoryPasswordMatches()
    {
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        // The length is asserted so that the prefix row's left(13) really is a one-character
        // prefix.
        QCOMPARE(FactoryPassword::text().size(), 14);
        // init removed the user file, so a default-constructed ServicePassword finds no setting
        // and falls back to the factory password.
        QCOMPARE(ServicePassword().matches(typed), accepted);
    }

    void factoryDefaultIsTheSaltedHashOfTheFactoryPassword()
    {
        // The default value has the same "saltHex:hashHex" form as a written setting. Splitting on
        // ':' must give exactly two parts.
        const QStringList parts = ServicePassword::defaultSettingValue().split(':');
        QCOMPARE(parts.size(), 2);
        const QByteArray salt = QByteArray::fromHex(parts.at(0).toLatin1());
        // A salt of at least 16 bytes means at least 32 hex digits before the colon.
        QVERIFY(salt.size() >= 16);
        QCOMPARE(ServicePassword::hashFor(FactoryPassword::text(), salt), parts.at(1));
    }

    void hashIsSha256OverSaltThenUtf8Password_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QByteArray>("salt");
        QTest::addColumn<QString>("hash");
        // This row and "salt first" expect the same digest, because an empty salt plus "abc" and
        // the salt "ab" plus "c" are the same bytes. That shows the salt is put directly before
        // the password with no separator.
        QTest::newRow("no salt") << "abc" << QByteArray()
                                 << "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
        QTest::newRow("salt first") << "c" << QByteArray("ab")
                                    << "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
        // A word with non-ASCII letters is used, so its UTF-8 bytes differ from its Latin-1 bytes
        // and the row can tell which encoding is hashed.
        const QString umlauts = QString::fromUtf8("Gr\xc3\xb6\xc3\x9f" "e");
        // The salt starts with a zero byte, so it must be handled as raw bytes, not as text cut
        // off at the first null.
        QTest::newRow("UTF-8 password") << umlauts << QByteArray::fromHex("00ff10")
            << QString::fromLatin1(QCryptographicHash::hash(QByteArray::fromHex("00ff10") + umlauts.toUtf8(),
                                                            QCryptographicHash::Sha256).toHex());
    }

    void hashIsSha256OverSaltThenUtf8Password()
    {
        QFETCH(QString, password);
        QFETCH(QByteArray, salt);
        QFETCH(QString, hash);
        QCOMPARE(ServicePassword::hashFor(password, salt), hash);
        // The setting value is the salt as lower-case hex, a colon, then the hash. For the "salt
        // first" row that is "6162:" followed by the digest.
        QCOMPARE(ServicePassword::settingValueFor(password, salt), QString::fromLatin1(salt.toHex()) + ":" + hash);
    }

    void settingReplacesTheFactoryPassword()
    {
        // This is a 16-byte salt, the minimum the factory default is checked for.
        const QByteArray salt = QByteArray::fromHex("0123456789abcdef0123456789abcdef");
        setSetting(ServicePassword::settingValueFor(QStringLiteral("Another-One"), salt));
        QVERIFY(ServicePassword().matches(QStringLiteral("Another-One")));
        // A stored hash is still compared case-sensitively: the same letters in another case are
        // refused.
        QVERIFY(!ServicePassword().matches(QStringLiteral("another-one")));
        QVERIFY(!ServicePassword().matches(FactoryPassword::text()));
    }

    void iniLineWrittenByHandIsHonoured()
    {
        // QSettings caches a file it has read by path, size and time; a hand-written file of
        // the same size in the same second would go unnoticed, so use a folder of its own.
        const QString folder = settingsDir.path() + "/by-hand";
        // Only the user scope is moved; the system scope stays at the sandbox's folder.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder);
        const QString path = QDir(folder).filePath(ServicePassword::organisation() + "/" +
                                                   ServicePassword::application() + ".conf");
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // QFile::write with a char pointer writes up to the terminating null, so the file holds
        // exactly the two text lines.
        QVERIFY(file.write(handWrittenIni) > 0);
        // The file is closed before ServicePassword reads it, so the content is on disk.
        file.close();
        QVERIFY(ServicePassword().matches(QStringLiteral("N3w-Secret")));
        QVERIFY(!ServicePassword().matches(FactoryPassword::text()));
        // The user scope is restored here, and cleanup also re-enters the sandbox.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
    }

    void systemWideSettingWinsOverTheUsers_data()
    {
        QTest::addColumn<QByteArray>("systemIni");
        QTest::addColumn<QByteArray>("userIni");
        QTest::addColumn<QStringList>("accepted");
        QTest::addColumn<QStringList>("refused");
        const QString factory = FactoryPassword::text();
        const QByteArray line = passwordIni("Line-Secret", "00112233445566778899aabbccddeeff");
        const QByteArray own = passwordIni("My-Own", "ffeeddccbbaa99887766554433221100");
        // This is a system file that exists but has no password key. It tests the fall-through
        // when the system scope has a file but not the setting.
        const QByteArray serverOnly = "[record]\nserver\\host=records.example.lan\n";
        QTest::newRow("system and user: the system's") << line << own << QStringList{"Line-Secret"}
                                                       << QStringList{"My-Own", factory};
        QTest::newRow("system alone") << line << QByteArray() << QStringList{"Line-Secret"}
                                      << QStringList{"My-Own", factory};
        QTest::newRow("user alone") << QByteArray() << own << QStringList{"My-Own"}
                                    << QStringList{"Line-Secret", factory};
        QTest::newRow("system file without the setting: the user's") << serverOnly << own << QStringList{"My-Own"}
                                                                     << QStringList{"Line-Secret", factory};
        QTest::newRow("neither: the factory password") << serverOnly << QByteArray() << QStringList{factory}
                                                       << QStringList{"Line-Secret", "My-Own"};
        // A system value that is present but unusable is not skipped in favour of the user's, so
        // nothing at all is accepted.
        QTest::newRow("malformed system value is not replaced by the user's")
            << passwordIni(QStringLiteral("not-a-hash")) << own << QStringList()
            << QStringList{"My-Own", factory, "not-a-hash"};
        // An empty system value counts as present in the same way. Even the empty typed text is
        // refused.
        QTest::newRow("empty system value is not replaced by the user's")
            << passwordIni(QString()) << own << QStringList() << QStringList{"My-Own", factory, QString()};
    }

    void systemWideSettingWinsOverTheUsers()
    {
        QFETCH(QByteArray, systemIni);
        QFETCH(QByteArray, userIni);
        QFETCH(QStringList, accepted);
        QFETCH(QStringList, refused);
        // The scopes must be in place before the ServicePassword below is constructed, because
        // that is when it reads the settings.
        QVERIFY(writeScopes(systemIni, userIni));
        // One const object checks every listed text, so a single read of the settings serves all
        // checks.
        const ServicePassword password;
        for (const QString &typed : accepted)
            QVERIFY2(password.matches(typed), qPrintable(typed));
        for (const QString &typed : refused)
            QVERIFY2(!password.matches(typed), qPrintable(typed));
    }

    void userWritingTheSystemValueStillGetsTheSystemsPassword()
    {
        // Both files as the running program sees them when the user saves a setting of their own.
        QVERIFY(writeScopes(passwordIni("Line-Secret", "00112233445566778899aabbccddeeff"), QByteArray()));
        // setSetting writes the user scope, which writeScopes left without a file. The raw bytes
        // "salt" serve as the salt.
        setSetting(ServicePassword::settingValueFor(QStringLiteral("My-Own"), QByteArray("salt")));
        QVERIFY(ServicePassword().matches(QStringLiteral("Line-Secret")));
        QVERIFY(!ServicePassword().matches(QStringLiteral("My-Own")));
    }

    void malformedSettingMatchesNothing_data()
    {
        QTest::addColumn<QString>("setting");
        // The hash is the part of a valid value after the first colon.
        const QString good = ServicePassword::settingValueFor(FactoryPassword::text(), QByteArray("salt"));
        const QString hash = good.section(':', 1);
        QTest::newRow("empty") << QString();
        QTest::newRow("no colon") << hash;
        // An extra colon gives three parts.
        QTest::newRow("two colons") << good + ":00";
        // Dropping two hex digits leaves a hash of 31 bytes, one too short.
        QTest::newRow("hash too short") << good.left(good.size() - 2);
        QTest::newRow("hash too long") << good + "00";
        // A leading "7" gives the salt an odd number of hex digits, so it cannot decode to whole
        // bytes.
        QTest::newRow("odd salt") << "7" + good;
        QTest::newRow("salt not hex") << "zz" + good;
        // The last hex digit is replaced by 'g', which is not hex, while the length stays right.
        QTest::newRow("hash not hex") << good.left(good.size() - 1) + "g";
        // Text with no colon is refused even when it equals the factory password, so a password
        // stored in the clear never works.
        QTest::newRow("plain password") << FactoryPassword::text();
    }

    void malformedSettingMatchesNothing()
    {
        QFETCH(QString, setting);
        setSetting(setting);
        // The typed empty text is also refused, so a malformed value never acts as "no password".
        QVERIFY(!ServicePassword().matches(FactoryPassword::text()));
        QVERIFY(!ServicePassword().matches(QString()));
        // The constructor that takes the value directly is held to the same rules without reading
        // QSettings.
        QVERIFY(!ServicePassword(setting).matches(FactoryPassword::text()));
    }

    void wellFormedSettingWithBlanksAroundStillWorks()
    {
        const QString value = ServicePassword::settingValueFor(QStringLiteral("pw"), QByteArray("s"));
        // The value is trimmed before parsing, so blanks and a line break around it are harmless.
        QVERIFY(ServicePassword(" " + value + "\n").matches(QStringLiteral("pw")));
        // toUpper turns every hex letter in the salt and hash to upper case, and the value still
        // matches, so hex is read case-insensitively.
        QVERIFY(ServicePassword(value.toUpper()).matches(QStringLiteral("pw")));
    }

    void builtProgramDoesNotHoldThePasswordInTheClear()
    {
        // The test program itself is always scanned. The ledconfig tool is scanned only when it
        // exists, so the test runs without it.
        QStringList programs{QCoreApplication::applicationFilePath()};
        const QString tool = QDir(QStringLiteral(LEDCONFIG_BIN_DIR)).filePath(QStringLiteral("ledconfig"));
        if (QFileInfo::exists(tool))
            programs.prepend(tool);
        const QString password = FactoryPassword::text();
        const QByteArray latin1 = password.toLatin1();
        // These are the password's UTF-16 code units as raw bytes in native order, two bytes per
        // character, in the form a wide string constant would take inside a binary.
        const QByteArray utf16(reinterpret_cast<const char *>(password.utf16()), password.size() * 2);
        for (const QString &program : programs) {
            QFile file(program);
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(program));
            const QByteArray content = file.readAll();
            // A file of 1000 bytes or less means the read failed or hit the wrong file, and the
            // contains checks below would then pass for nothing.
            QVERIFY(content.size() > 1000);
            QVERIFY2(!content.contains(latin1), qPrintable(program));
            QVERIFY2(!content.contains(utf16), qPrintable(program));
            // The all-lower-case form must be absent as well.
            QVERIFY2(!content.contains(latin1.toLower()), qPrintable(program));
        }
    }
};

// This builds main with a QCoreApplication, which applicationFilePath and the settings paths need;
// no GUI is started.
QTEST_GUILESS_MAIN(ServicePasswordTest)
#include "tst_ServicePassword.moc"

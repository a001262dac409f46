/*
 * Gives the NFC reader library a state file in a temporary folder. The constructor writes the
 * lines and names the file in LEDCONFIG_NFC_STATE, and the destructor removes that variable; the
 * folder and its file go with the object. value() reads the key=value lines back, so a test can
 * check what the library left there.
 */
#include "support/NfcStateFile.h"

#include <QFile>
#include <QTextStream>

namespace {
const char variableName[] = "LEDCONFIG_NFC_STATE";
}

NfcStateFile::NfcStateFile(const QStringList &lines)
{
    // With no folder no file can be named, so the test stops at once.
    if (!folder.isValid())
        qFatal("no temporary folder for the NFC state file");
    write(lines);
    // Set after writing, so whoever reads the variable finds the whole file.
    qputenv(variableName, QFile::encodeName(path()));
}

NfcStateFile::~NfcStateFile()
{
    unsetVariable();
}

QString NfcStateFile::path() const
{
    return folder.filePath(QStringLiteral("nfc-state.txt"));
}

void NfcStateFile::write(const QStringList &lines)
{
    QFile file(path());
    // Truncate replaces the earlier lines rather than appending to them.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        qFatal("cannot write the NFC state file");
    QTextStream out(&file);
    for (const QString &line : lines)
        out << line << '\n';
}

QStringList NfcStateFile::lines() const
{
    QFile file(path());
    // A missing or unreadable file reads as no lines.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QStringList();
    QStringList result;
    QTextStream in(&file);
    while (!in.atEnd())
        result << in.readLine();
    return result;
}

QString NfcStateFile::value(const QString &key) const
{
    QString found;
    for (const QString &line : lines()) {
        const int equals = line.indexOf(QLatin1Char('='));
        // Lines with no '=', or with '=' first, are skipped; keys are trimmed and later lines win,
        // e.g. mode=a then mode=b gives b.
        if (equals > 0 && line.left(equals).trimmed() == key)
            found = line.mid(equals + 1).trimmed();
    }
    return found;
}

void NfcStateFile::unsetVariable()
{
    qunsetenv(variableName);
}

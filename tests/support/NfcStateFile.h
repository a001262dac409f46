// A state file for the stand-in NFC reader library, named in LEDCONFIG_NFC_STATE while it lives.
#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class NfcStateFile
{
public:
    // Writes the key=value lines (an empty file is a present reader in UART mode with a tag).
    explicit NfcStateFile(const QStringList &lines = QStringList());
    // Removes the variable again: afterwards there is no reader.
    ~NfcStateFile();

    NfcStateFile(const NfcStateFile &) = delete;
    NfcStateFile &operator=(const NfcStateFile &) = delete;

    QString path() const;
    void write(const QStringList &lines);
    QStringList lines() const;
    // The value of the last line with this key, empty when there is none.
    QString value(const QString &key) const;

    static void unsetVariable();

private:
    QTemporaryDir folder;
};

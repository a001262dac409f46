// Runs one test function again in a copy of the running test program, placed alone in a temporary folder.
#pragma once

#include <QMap>
#include <QString>
#include <QTemporaryDir>

class CopiedTestProgram
{
public:
    // Makes the folder; copy() puts the program into it.
    CopiedTestProgram() = default;
    CopiedTestProgram(const CopiedTestProgram &) = delete;
    CopiedTestProgram &operator=(const CopiedTestProgram &) = delete;

    bool isValid() const;
    QString folder() const;
    bool copy();

    // The copy runs as the unprivileged user "nobody" when this test runs as root, which permission
    // bits do not stop (otherwise as this user); its folder is opened to every user for that.
    bool runUnprivileged();

    // Runs the copy for the test function on the offscreen platform with the extra variables, merging
    // its output channels; false (see errorText()) when it did not finish within the time.
    bool run(const QString &testFunction, const QMap<QString, QString> &variables, const QString &workingFolder,
             int timeoutMs = 120000);
    QString errorText() const;
    QString output() const;
    // Ended normally with exit code 0.
    bool passed() const;

    // Lets every user enter the folder (and read what is in it).
    static bool openToEveryone(const QString &folder);
    static bool runsAsRoot();

private:
    QString programPath() const;

    QTemporaryDir m_folder;
    bool m_unprivileged = false;
    QString m_error;
    QString m_output;
    bool m_passed = false;
};

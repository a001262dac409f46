// The NFC reader library "CR95HF.dll": loaded on first use from the application's folder, or in
// the installed layout from the package's library folder; never from the working folder or the
// library search path.
#pragma once

#include "nfc/NfcAnswer.h"

#include <QByteArray>
#include <QLibrary>
#include <QString>
#include <QStringList>

class NfcReaderLibrary
{
public:
    // The outcome of one library call.
    struct Call
    {
        bool resolved = false;  // false: the library or the function was not found
        int result = 0;         // the function's return value
        QByteArray answer;      // the text the library wrote into the answer buffer

        bool succeeded() const { return resolved && result == 0; }
        NfcAnswer decoded() const { return NfcAnswer::decode(answer); }
    };

    static QString fileName();  // "CR95HF.dll"

    // Names the library beside the application's executable, or else in the package's library
    // folder (InstallLayout::libraryDir()); nothing is loaded yet.
    NfcReaderLibrary();
    // Names the library in the given folder only (tests point it elsewhere).
    explicit NfcReaderLibrary(const QString &directory);

    // The file that is loaded or, before that, would be: in the first folder that holds one,
    // else in the first folder.
    QString filePath() const;
    bool isLoaded() const { return library.isLoaded(); }

    Call usbConnect();
    Call getInterfacePinState();
    Call idn();
    Call select(const QByteArray &command);
    Call sendReceive(const QByteArray &command);
    Call usbHandleCheck();

    // Whether the library provides the function, without calling it (loads the library),
    // so a caller can trace what it is about to send before a call that may block.
    bool providesSelect() { return resolve(selectName) != nullptr; }
    bool providesSendReceive() { return resolve(sendReceiveName) != nullptr; }

private:
    static constexpr const char *selectName = "CR95HFDll_Select";
    static constexpr const char *sendReceiveName = "CR95HFDll_SendReceive";

    bool loadExactFile();
    QFunctionPointer resolve(const char *name);
    Call callWithoutArguments(const char *name);
    Call callWithAnswer(const char *name);
    Call callWithCommand(const char *name, const QByteArray &command);

    explicit NfcReaderLibrary(const QStringList &directories);

    QStringList candidates;  // full paths, in the order they are tried
    QLibrary library;
};

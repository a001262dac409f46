// The NFC reader library "CR95HF.dll": loaded on first use from the application's folder only.
#pragma once

#include "nfc/NfcAnswer.h"

#include <QByteArray>
#include <QLibrary>
#include <QString>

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

    // Names the library beside the application's executable; nothing is loaded yet.
    NfcReaderLibrary();
    // Names the library in the given folder (tests point it elsewhere).
    explicit NfcReaderLibrary(const QString &directory);

    QString filePath() const { return path; }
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

    QString path;
    QLibrary library;
};

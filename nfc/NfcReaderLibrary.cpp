/*
 * Finds and loads the reader library by full path and calls its exports by name, wrapping each
 * outcome in a Call. Every call passes through resolve() and loadExactFile(), so the library loads
 * on the first call and stays loaded. When the file or the function is missing, the Call comes
 * back unresolved and nothing is called. Answers are copied out of zeroed fixed-size buffers.
 */
#include "nfc/NfcReaderLibrary.h"

#include "base/InstallLayout.h"
#include "nfc/NfcLibraryExports.h"

#include <QDir>
#include <QFileInfo>
#include <cstring>

namespace {
QByteArray answerText(const char *buffer)
{
    // qstrnlen stops at the buffer size, so an answer the library left without a NUL is cut at 50
    // chars rather than read past the array.
    return QByteArray(buffer, int(qstrnlen(buffer, NFC_LIBRARY_ANSWER_SIZE)));
}

// A zeroed buffer of at least the library's buffer size that always ends in a NUL.
QByteArray commandBuffer(const QByteArray &command)
{
    // A 10-char command gets a 50-byte buffer and a 60-char one gets 61 bytes; the bytes after the
    // command stay zero.
    QByteArray buffer(qMax(NFC_LIBRARY_ANSWER_SIZE, command.size() + 1), '\0');
    std::memcpy(buffer.data(), command.constData(), size_t(command.size()));
    return buffer;
}
}

QString NfcReaderLibrary::fileName()
{
    return QStringLiteral("CR95HF.dll");
}

NfcReaderLibrary::NfcReaderLibrary()
    : NfcReaderLibrary(QStringList{InstallLayout::executableDir(), InstallLayout::libraryDir()})
{
}

NfcReaderLibrary::NfcReaderLibrary(const QString &directory)
    : NfcReaderLibrary(QStringList{directory})
{
}

NfcReaderLibrary::NfcReaderLibrary(const QStringList &directories)
{
    // Full paths: the library is never looked for in the working folder or the search path.
    for (const QString &directory : directories)
        candidates.append(QDir(QDir(directory).absolutePath()).filePath(fileName()));
}

QString NfcReaderLibrary::filePath() const
{
    if (library.isLoaded())
        return library.fileName();
    for (const QString &candidate : candidates) {
        if (QFileInfo(candidate).isFile())
            return candidate;
    }
    // Each constructor adds at least one path, so first() always has one; with no file anywhere,
    // it names the first folder's path.
    return candidates.first();
}

bool NfcReaderLibrary::loadExactFile()
{
    if (library.isLoaded())
        return true;
    // The folder is chosen again on every try, so a library put in place while the tool runs is found.
    const QString path = filePath();
    // Without this check QLibrary would go on to try other names (lib...so) in the folder.
    if (!QFileInfo(path).isFile())
        return false;
    library.setFileName(path);
    if (!library.load())
        return false;
    // If QLibrary loaded a file other than the one asked for, that file is unloaded and the load
    // counts as failed.
    if (QFileInfo(library.fileName()) != QFileInfo(path)) {
        library.unload();
        return false;
    }
    return true;
}

QFunctionPointer NfcReaderLibrary::resolve(const char *name)
{
    return loadExactFile() ? library.resolve(name) : nullptr;
}

NfcReaderLibrary::Call NfcReaderLibrary::callWithoutArguments(const char *name)
{
    Call call;
    // usbConnect and usbHandleCheck share this int(void) signature, so one pointer type serves
    // both.
    auto function = reinterpret_cast<NfcUsbConnectFunction>(resolve(name));
    if (!function)
        return call;
    call.resolved = true;
    call.result = function();
    return call;
}

NfcReaderLibrary::Call NfcReaderLibrary::callWithAnswer(const char *name)
{
    Call call;
    // getInterfacePinState and idn both take only the answer buffer, so one pointer type serves
    // both.
    auto function = reinterpret_cast<NfcIdnFunction>(resolve(name));
    if (!function)
        return call;
    char answer[NFC_LIBRARY_ANSWER_SIZE] = {};
    call.resolved = true;
    call.result = function(answer);
    call.answer = answerText(answer);
    return call;
}

NfcReaderLibrary::Call NfcReaderLibrary::callWithCommand(const char *name, const QByteArray &command)
{
    Call call;
    auto function = reinterpret_cast<NfcSendReceiveFunction>(resolve(name));
    if (!function)
        return call;
    // The function takes a writable char*, so it gets this padded copy rather than the caller's
    // bytes.
    QByteArray commandText = commandBuffer(command);
    char answer[NFC_LIBRARY_ANSWER_SIZE] = {};
    call.resolved = true;
    call.result = function(commandText.data(), answer);
    call.answer = answerText(answer);
    return call;
}

NfcReaderLibrary::Call NfcReaderLibrary::usbConnect()
{
    return callWithoutArguments("CR95HFDLL_USBconnect");
}

NfcReaderLibrary::Call NfcReaderLibrary::getInterfacePinState()
{
    return callWithAnswer("CR95HFDLL_getInterfacePinState");
}

NfcReaderLibrary::Call NfcReaderLibrary::idn()
{
    return callWithAnswer("CR95HFDll_Idn");
}

NfcReaderLibrary::Call NfcReaderLibrary::select(const QByteArray &command)
{
    return callWithCommand(selectName, command);
}

NfcReaderLibrary::Call NfcReaderLibrary::sendReceive(const QByteArray &command)
{
    return callWithCommand(sendReceiveName, command);
}

NfcReaderLibrary::Call NfcReaderLibrary::usbHandleCheck()
{
    return callWithoutArguments("CR95HFDLL_USBhandlecheck");
}

/*
 * Runs the reader and tag steps through NfcReaderLibrary, traces each step, and maps the library's
 * return values to a bool or an Outcome. detectReader takes connect, interface pin state and
 * identification in that order and stops at the first failure. selectProtocol and exchange first
 * check that the function resolves, so the trace line written before the call appears only when
 * the call is really made. readBlock and writeOutputCurrent get their command texts from
 * NfcAnswer, and both go through exchange.
 */
#include "nfc/NfcTagTransfer.h"

#include "base/Trace.h"
#include "nfc/NfcTrace.h"
#include "nfc/NfcAnswer.h"
#include "nfc/NfcReaderLibrary.h"

namespace {
// These are the nonzero library return values given names here. 0 is success, and any other value
// is not told apart.
enum LibraryResult { emptyArgument = 2, commandParameter = 3, communicationError = 4, boardNotConnected = 5 };

// Traces a failed reader-test step; true when the call failed.
bool failed(const NfcReaderLibrary::Call &call, const char *unresolvedText, const char *failureText)
{
    // Resolution is checked first because an unresolved Call keeps result 0 and would otherwise
    // pass as a success.
    if (!call.resolved) {
        Trace::line(nfcTrace(), QString::fromLatin1(unresolvedText));
        return true;
    }
    if (call.result != 0) {
        Trace::line(nfcTrace(), QString::fromLatin1(failureText));
        return true;
    }
    return false;
}
}

NfcTagTransfer::NfcTagTransfer(NfcReaderLibrary &library)
    : library(library)
{
}

bool NfcTagTransfer::detectReader(QString *interfaceText, QString *readerText)
{
    if (failed(library.usbConnect(), "usbConnect function fail", "not connected"))
        return false;
    const NfcReaderLibrary::Call pinCall = library.getInterfacePinState();
    if (failed(pinCall, "getInterface function fail", "Error : board not connected"))
        return false;
    Trace::line(nfcTrace(), QStringLiteral("%1 = getInterface").arg(QString::fromLatin1(pinCall.answer)));
    const NfcAnswer pin = pinCall.decoded();
    // Only the low seven bits count as errors, so a result code of 0x80 passes and 0x81 stops the
    // test.
    if (pin.hasErrorBits()) {
        Trace::line(nfcTrace(), QStringLiteral("Check error code"));
        return false;
    }
    *interfaceText = pin.interfaceIsSpi() ? QStringLiteral("SPI Mode") : QStringLiteral("UART Mode");

    const NfcReaderLibrary::Call idnCall = library.idn();
    if (failed(idnCall, "idn function fail", "Error : board not connected"))
        return false;
    Trace::line(nfcTrace(), QStringLiteral("%1 = idn").arg(QString::fromLatin1(idnCall.answer)));
    const NfcAnswer idn = idnCall.decoded();
    // The identification answer is judged more strictly: any nonzero result code fails it. An
    // empty answer passes and leaves an empty reader text.
    if (!idn.isEmpty() && idn.resultCode() != 0) {
        Trace::line(nfcTrace(), QStringLiteral("Check error code"));
        return false;
    }
    Trace::line(nfcTrace(), QStringLiteral("%1 = idnLen").arg(idn.length()));
    *readerText = idn.identification();
    return true;
}

bool NfcTagTransfer::selectProtocol()
{
    if (!library.providesSelect()) {
        Trace::line(nfcTrace(), QStringLiteral("select function fail"));
        return false;
    }
    const QByteArray command = NfcAnswer::selectProtocolCommand();
    Trace::line(nfcTrace(), QStringLiteral("%1 = strCmd").arg(QString::fromLatin1(command)));
    const NfcReaderLibrary::Call call = library.select(command);
    switch (call.result) {
    case 0:
        Trace::line(nfcTrace(), QStringLiteral("%1 = select").arg(QString::fromLatin1(call.answer)));
        // A result of 0 from an unresolved function still returns false here.
        return call.resolved;
    case boardNotConnected:
        Trace::line(nfcTrace(), QStringLiteral("Error : board not connected"));
        break;
    case emptyArgument:
        Trace::line(nfcTrace(), QStringLiteral("Error :  Empty argument error"));
        break;
    case commandParameter:
        Trace::line(nfcTrace(), QStringLiteral("Error :  Command parameter error"));
        break;
    default:
        break;
    }
    return false;
}

bool NfcTagTransfer::readerStillAttached()
{
    return library.usbHandleCheck().succeeded();
}

NfcTagTransfer::BlockRead NfcTagTransfer::readBlock(int block)
{
    BlockRead read;
    QByteArray decoded;
    read.outcome = exchange(NfcAnswer::readBlockCommand(block), &decoded);
    if (read.outcome == Outcome::Done)
        read.value = NfcAnswer::decode(decoded.toHex()).blockValue();
    return read;
}

NfcTagTransfer::Outcome NfcTagTransfer::writeOutputCurrent(quint16 milliampere)
{
    QByteArray decoded;
    // Only the outcome matters for a write; the answer bytes are dropped.
    return exchange(NfcAnswer::writeCurrentCommand(milliampere), &decoded);
}

// One exchange with the tag. The command is traced before the call, so a call that hangs
// in the library shows what it was sending.
NfcTagTransfer::Outcome NfcTagTransfer::exchange(const QByteArray &command, QByteArray *decoded)
{
    if (!library.providesSendReceive()) {
        Trace::line(nfcTrace(), QStringLiteral("sendReceive function fail"));
        return Outcome::NotResolved;
    }
    Trace::line(nfcTrace(), QStringLiteral("%1 = cmd").arg(QString::fromLatin1(command)));
    const NfcReaderLibrary::Call call = library.sendReceive(command);
    switch (call.result) {
    case 0: {
        Trace::line(nfcTrace(), QStringLiteral("%1 = sendReceive").arg(QString::fromLatin1(call.answer)));
        const NfcAnswer answer = call.decoded();
        *decoded = answer.bytes();
        // An empty answer has no error bits, so it counts as Done.
        return answer.hasErrorBits() ? Outcome::TagFailure : Outcome::Done;
    }
    // Unlike the same case in selectProtocol, this case writes no trace line.
    case boardNotConnected:
        return Outcome::BoardNotConnected;
    case communicationError:
        Trace::line(nfcTrace(), QStringLiteral("Error : Communication error"));
        return Outcome::CommunicationError;
    // Results 2 and 3 land here as OtherFailure.
    default:
        return Outcome::OtherFailure;
    }
}

// The exchanges with the NFC reader and the driver's ISO/IEC 15693 tag: the reader test,
// the protocol selection, and reading or writing the tag's blocks. Every step writes its
// trace lines; the caller decides what the user sees from the outcome.
#pragma once

#include <QString>
#include <QtGlobal>

class NfcReaderLibrary;

class NfcTagTransfer
{
public:
    // How one tag exchange ended.
    enum class Outcome {
        Done,
        NotResolved,         // the library or its function is missing
        TagFailure,          // the reader's result code has an error bit ("Programmed Failure")
        BoardNotConnected,   // result 5
        CommunicationError,  // result 4: the tag does not answer
        OtherFailure         // any other nonzero result
    };

    struct BlockRead
    {
        Outcome outcome = Outcome::OtherFailure;
        int value = 0;   // the block's 16-bit value, byte 4 signed
    };

    static constexpr int modelCodeBlock = 0x16;
    static constexpr int outputCurrentBlock = 0x00;

    explicit NfcTagTransfer(NfcReaderLibrary &library);

    // The reader test: connect, interface pin state, identification. Fills the interface
    // mode text as soon as it is known, the identification only on success.
    bool detectReader(QString *interfaceText, QString *readerText);
    // Selects ISO/IEC 15693 on the reader.
    bool selectProtocol();
    // The link watch: the reader's USB handle is still valid.
    bool readerStillAttached();

    BlockRead readBlock(int block);
    Outcome writeOutputCurrent(quint16 milliampere);

private:
    Outcome exchange(const QByteArray &command, QByteArray *decoded);

    NfcReaderLibrary &library;
};

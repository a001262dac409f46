list(APPEND LEDCONFIG_CORE_SOURCES
    nfc/NfcAnswer.h nfc/NfcAnswer.cpp
    nfc/NfcLibraryExports.h
    nfc/NfcReaderLibrary.h nfc/NfcReaderLibrary.cpp
    nfc/NfcTagTransfer.h nfc/NfcTagTransfer.cpp
)
list(APPEND LEDCONFIG_GUI_SOURCES
)

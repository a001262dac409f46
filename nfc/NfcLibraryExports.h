// The six functions the NFC reader library "CR95HF.dll" exports, as the tool calls them.
#pragma once

// The calling convention of the six functions, for the typedefs below and the stand-in library
// alike: none given, so the platform's default C convention. Should a reader's library document
// another one, name it in this definition and nothing else needs to change, for example
// "#define NFC_LIBRARY_CALL __stdcall" for a library that says so on 32-bit Windows.
#define NFC_LIBRARY_CALL

// Every answer buffer holds this many chars, zeroed before the call; the library writes
// NUL-terminated hex text into it.
#define NFC_LIBRARY_ANSWER_SIZE 50

extern "C" {
typedef int(NFC_LIBRARY_CALL *NfcUsbConnectFunction)(void);
typedef int(NFC_LIBRARY_CALL *NfcGetInterfacePinStateFunction)(char *answer);
typedef int(NFC_LIBRARY_CALL *NfcIdnFunction)(char *answer);
typedef int(NFC_LIBRARY_CALL *NfcSelectFunction)(char *command, char *answer);
typedef int(NFC_LIBRARY_CALL *NfcSendReceiveFunction)(char *command, char *answer);
typedef int(NFC_LIBRARY_CALL *NfcUsbHandleCheckFunction)(void);
}

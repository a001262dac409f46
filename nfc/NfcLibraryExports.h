// The six functions the NFC reader library "CR95HF.dll" exports, as the tool calls them.
#pragma once

// 32-bit Windows libraries of this kind use __stdcall; everywhere else it is the plain C convention.
#if defined(_WIN32) && !defined(_WIN64)
#define NFC_LIBRARY_CALL __stdcall
#else
#define NFC_LIBRARY_CALL
#endif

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

/*
 * Defines the nfc trace category that the header declares.
 */
#include "nfc/NfcTrace.h"

Q_LOGGING_CATEGORY(nfcTrace, "ledconfig.nfc")

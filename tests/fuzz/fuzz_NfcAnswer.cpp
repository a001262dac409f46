// Feeds arbitrary answer texts of the NFC reader library through the decoder.
#include "nfc/NfcAnswer.h"

#include <cstddef>
#include <cstdint>

// Each input is handed to the decoder as raw bytes, and the decoded answer must then stay within
// the bounds below.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const NfcAnswer answer = NfcAnswer::decode(QByteArray(reinterpret_cast<const char *>(data), int(size)));
    // A decoded answer holds at most one byte per two input bytes, plus one; 9 input bytes allow
    // at most 5.
    if (answer.bytes().size() > int(size / 2) + 1)
        __builtin_trap();
    const QString text = answer.identification();
    // The identification is capped at 125 characters and at two fewer than the answer's length,
    // never below zero.
    if (text.size() > 125 || text.size() > qMax(0, answer.length() - 2))
        __builtin_trap();
    if (answer.hasErrorBits() && answer.isEmpty())
        __builtin_trap();
    // The block value must fit a signed 16-bit range.
    const int value = answer.blockValue();
    if (value < -32768 || value > 32767)
        __builtin_trap();
    (void)answer.interfaceIsSpi();
    return 0;
}

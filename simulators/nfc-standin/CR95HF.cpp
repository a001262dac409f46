// Stand-in for the NFC reader library: a virtual reader with one ISO/IEC 15693 tag, driven by
// the state file named by LEDCONFIG_NFC_STATE (see ReaderState).
#include "HexText.h"
#include "ReaderState.h"
#include "nfc/NfcLibraryExports.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#if defined(_WIN32)
// Gives every exported function C linkage and exports it from the shared library, so the host
// finds it by its plain name.
#define STANDIN_EXPORT extern "C" __declspec(dllexport)
#else
#define STANDIN_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace {
// Return codes of the exported functions; the state file's *_result keys can make a function
// return any other number as well.
enum Result { Success = 0, NotConnected = 1, EmptyArgument = 2, ParameterError = 3, CommunicationError = 4,
              BoardNotConnected = 5 };

// readCommand scans at most this many characters for the closing NUL, and a longer command is
// refused.
const size_t MaxCommandLength = 512;
const size_t MaxIdentificationLength = 20;  // 2 + 20 + 2 bytes: 48 hex digits and the NUL fit
const uint8_t ReadSingleBlock = 0x20;
const uint8_t WriteSingleBlock = 0x21;
// Select accepts only commands whose first byte is this protocol.
const uint8_t Iso15693Protocol = 0x01;

bool readerPresent(const ReaderState &state)
{
    // Needs both a readable state file and reader=present; a state file without a reader key
    // counts as present.
    return state.isAvailable() && state.value("reader", "present") == "present";
}

// Never more than the buffer holds: at most 49 digits and the closing NUL.
void writeAnswer(char *answer, const std::vector<uint8_t> &bytes)
{
    // The text is cut before copying, so it and its NUL always fit within NFC_LIBRARY_ANSWER_SIZE.
    const std::string text = HexText::encode(bytes).substr(0, NFC_LIBRARY_ANSWER_SIZE - 1);
    std::memcpy(answer, text.c_str(), text.size() + 1);
}

bool readCommand(const char *command, std::vector<uint8_t> &bytes)
{
    // Refuses a command that reaches MaxCommandLength without a NUL, and also odd-length, non-hex
    // or empty commands.
    const size_t length = strnlen(command, MaxCommandLength);
    return length < MaxCommandLength && HexText::decode(std::string(command, length), bytes) && !bytes.empty();
}

// ISO/IEC 15693 CRC, appended low byte first.
void appendCrc(std::vector<uint8_t> &bytes, size_t from)
{
    // Works on the low bit first, shifting right, and inverts the result before it is appended.
    uint16_t crc = 0xFFFF;
    for (size_t index = from; index < bytes.size(); ++index) {
        crc ^= bytes[index];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? uint16_t((crc >> 1) ^ 0x8408) : uint16_t(crc >> 1);
    }
    crc = uint16_t(~crc);
    bytes.push_back(uint8_t(crc & 0xFF));
    bytes.push_back(uint8_t(crc >> 8));
}

// Result code, length of what follows, then the tag's response and its CRC.
std::vector<uint8_t> tagAnswer(uint8_t resultCode, const std::vector<uint8_t> &response)
{
    // The length byte counts the response plus the two CRC bytes, so a read answer of a flag and
    // four data bytes gives 7. The CRC covers only the bytes from index 2 on.
    std::vector<uint8_t> bytes{resultCode, uint8_t(response.size() + 2)};
    bytes.insert(bytes.end(), response.begin(), response.end());
    appendCrc(bytes, 2);
    return bytes;
}

std::string blockKey(uint8_t block)
{
    return "block_" + std::to_string(block);
}

std::vector<uint8_t> blockData(const ReaderState &state, uint8_t block)
{
    std::vector<uint8_t> data;
    HexText::decode(state.value(blockKey(block), ""), data);
    // A missing key gives four zero bytes; any stored value is padded with zeros or cut to four
    // bytes.
    data.resize(4, 0);
    return data;
}

int exchangeWithTag(ReaderState &state, const std::vector<uint8_t> &frame, std::vector<uint8_t> &answer)
{
    // frame[1] is the command byte, so a frame needs at least two bytes.
    if (frame.size() < 2)
        return ParameterError;
    if (state.value("tag", "present") != "present")
        return CommunicationError;
    // result_code defaults to 0x80. When any bit other than the top one is set, the answer is only
    // that code and a zero length, with no tag response or CRC.
    const uint8_t resultCode = uint8_t(state.hexByte("result_code", 0x80));
    if (resultCode & 0x7F) {
        answer = {resultCode, 0};
        return Success;
    }
    const uint8_t command = frame[1];
    // A read is three bytes: two header bytes and the block number. The response is a zero flag
    // byte followed by the block's four bytes.
    if (command == ReadSingleBlock && frame.size() == 3) {
        std::vector<uint8_t> response{0x00};
        const std::vector<uint8_t> data = blockData(state, frame[2]);
        response.insert(response.end(), data.begin(), data.end());
        answer = tagAnswer(resultCode, response);
        return Success;
    }
    // A write is seven bytes: two header bytes, the block number and four data bytes, which are
    // stored as hex under block_<n>.
    if (command == WriteSingleBlock && frame.size() == 7) {
        // writes=ignored: a tag that acknowledges a write and keeps its old data.
        if (state.value("writes", "kept") == "kept")
            state.set(blockKey(frame[2]), HexText::encode(std::vector<uint8_t>(frame.begin() + 3, frame.end())));
        // tag_after_write: the tag's presence once it has taken a write (it leaves the field).
        const std::string after = state.value("tag_after_write", "");
        if (!after.empty())
            state.set("tag", after);
        // The file is saved even with writes=ignored, so a tag_after_write change is still kept. A
        // failed save is reported as a communication error.
        if (!state.save())
            return CommunicationError;
        answer = tagAnswer(resultCode, {0x00});
        return Success;
    }
    // Reads and writes of the wrong length are a parameter error, while any other command gets a
    // tag answer with the error flag set.
    if (command == ReadSingleBlock || command == WriteSingleBlock)
        return ParameterError;
    answer = tagAnswer(resultCode, {0x01, 0x01});  // error flag: command not supported
    return Success;
}
}

namespace {
// Counts the calls of a function in the state file when it asks for that (count_calls=on),
// so a test can tell what was traced before the library was called.
void countCall(ReaderState &state, const std::string &function)
{
    if (state.value("count_calls", "off") != "on")
        return;
    const std::string key = function + "_calls";
    state.set(key, std::to_string(state.number(key, 0) + 1));
    state.save();
}
}

STANDIN_EXPORT int NFC_LIBRARY_CALL CR95HFDLL_USBconnect(void)
{
    // Once the reader is present, connect_result in the state file chooses the return value.
    const ReaderState state = ReaderState::load();
    return readerPresent(state) ? state.number("connect_result", Success) : NotConnected;
}

STANDIN_EXPORT int NFC_LIBRARY_CALL CR95HFDLL_getInterfacePinState(char *answer)
{
    const ReaderState state = ReaderState::load();
    if (!answer)
        return EmptyArgument;
    if (!readerPresent(state))
        return BoardNotConnected;
    // A nonzero pinstate_result is returned as it is, before anything is written to answer.
    if (const int result = state.number("pinstate_result", Success))
        return result;
    const uint8_t spi = state.value("mode", "uart") == "spi" ? 1 : 0;
    // Three bytes: pinstate_code, then 1, then 1 for mode=spi or 0 for any other mode.
    writeAnswer(answer, {uint8_t(state.hexByte("pinstate_code", 0x00)), 1, spi});
    return Success;
}

STANDIN_EXPORT int NFC_LIBRARY_CALL CR95HFDll_Idn(char *answer)
{
    const ReaderState state = ReaderState::load();
    if (!answer)
        return EmptyArgument;
    if (!readerPresent(state))
        return BoardNotConnected;
    if (const int result = state.number("idn_result", Success))
        return result;
    // The default text is used when the idn key is missing, and a longer text is cut to
    // MaxIdentificationLength.
    const std::string text = state.value("idn", "VIRTUAL NFC READER").substr(0, MaxIdentificationLength);
    // The length byte counts the text and the two CRC bytes after it.
    std::vector<uint8_t> bytes{uint8_t(state.hexByte("idn_code", 0x00)), uint8_t(text.size() + 2)};
    bytes.insert(bytes.end(), text.begin(), text.end());
    appendCrc(bytes, 2);
    writeAnswer(answer, bytes);
    return Success;
}

STANDIN_EXPORT int NFC_LIBRARY_CALL CR95HFDll_Select(char *command, char *answer)
{
    ReaderState state = ReaderState::load();
    // The call is counted before its arguments are checked, so refused calls are counted too.
    if (state.isAvailable())
        countCall(state, "select");
    if (!command || !answer || !*command)
        return EmptyArgument;
    if (!readerPresent(state))
        return BoardNotConnected;
    if (const int result = state.number("select_result", Success))
        return result;
    std::vector<uint8_t> bytes;
    // The command must be valid hex of at least two bytes that starts with Iso15693Protocol; the
    // answer is then always two zero bytes.
    if (!readCommand(command, bytes) || bytes.size() < 2 || bytes[0] != Iso15693Protocol)
        return ParameterError;
    writeAnswer(answer, {0x00, 0x00});
    return Success;
}

STANDIN_EXPORT int NFC_LIBRARY_CALL CR95HFDll_SendReceive(char *command, char *answer)
{
    ReaderState state = ReaderState::load();
    if (state.isAvailable())
        countCall(state, "sendreceive");
    if (!command || !answer || !*command)
        return EmptyArgument;
    if (!readerPresent(state))
        return BoardNotConnected;
    if (const int result = state.number("sendreceive_result", Success))
        return result;
    std::vector<uint8_t> frame;
    if (!readCommand(command, frame))
        return ParameterError;
    std::vector<uint8_t> bytes;
    // answer is written only on Success; every error code leaves the caller's buffer as it was.
    const int result = exchangeWithTag(state, frame, bytes);
    if (result == Success)
        writeAnswer(answer, bytes);
    return result;
}

STANDIN_EXPORT int NFC_LIBRARY_CALL CR95HFDLL_USBhandlecheck(void)
{
    const ReaderState state = ReaderState::load();
    // Works like USBconnect, with handlecheck_result choosing the result.
    return readerPresent(state) ? state.number("handlecheck_result", Success) : NotConnected;
}

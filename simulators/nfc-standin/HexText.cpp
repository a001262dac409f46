#include "HexText.h"

namespace {
int digitValue(char digit)
{
    if (digit >= '0' && digit <= '9')
        return digit - '0';
    if (digit >= 'a' && digit <= 'f')
        return digit - 'a' + 10;
    if (digit >= 'A' && digit <= 'F')
        return digit - 'A' + 10;
    return -1;
}
}

bool HexText::decode(const std::string &text, std::vector<uint8_t> &bytes)
{
    // bytes is cleared first. On a bad digit it keeps the bytes decoded before that digit, and
    // empty text gives true with no bytes.
    bytes.clear();
    if (text.size() % 2 != 0)
        return false;
    for (size_t index = 0; index < text.size(); index += 2) {
        const int high = digitValue(text[index]);
        const int low = digitValue(text[index + 1]);
        if (high < 0 || low < 0)
            return false;
        bytes.push_back(uint8_t(high * 16 + low));
    }
    return true;
}

std::string HexText::encode(const std::vector<uint8_t> &bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (uint8_t byte : bytes) {
        text += digits[byte >> 4];
        text += digits[byte & 0x0F];
    }
    return text;
}

// Hex text as the stand-in reader library reads commands and writes answers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class HexText
{
public:
    // False for text of odd length or with a character that is not a hex digit.
    static bool decode(const std::string &text, std::vector<uint8_t> &bytes);
    // Lower-case digits, two per byte.
    static std::string encode(const std::vector<uint8_t> &bytes);
};

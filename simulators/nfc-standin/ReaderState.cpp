/*
 * Holds the state file as its raw lines. load reads every line; value, number and hexByte look up
 * the last line for a key; set changes that line in memory until save writes all lines back
 * through a temporary file. Comments, blank lines and lines without "=" are kept but never match a
 * key.
 */
#include "ReaderState.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {
std::string trimmed(const std::string &text)
{
    const char *blanks = " \t\r\n";
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos)
        return std::string();
    // Cuts spaces, tabs, CR and LF from both ends, so a file with CRLF line ends reads the same.
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

bool splitLine(const std::string &line, std::string &key, std::string &value)
{
    const std::string text = trimmed(line);
    const size_t equals = text.find('=');
    // Key and value are trimmed on each side of the first "=", so "a = b=c" gives key a and value
    // "b=c".
    if (text.empty() || text[0] == '#' || equals == std::string::npos)
        return false;
    key = trimmed(text.substr(0, equals));
    value = trimmed(text.substr(equals + 1));
    return true;
}
}

ReaderState ReaderState::load()
{
    ReaderState state;
    const char *path = std::getenv("LEDCONFIG_NFC_STATE");
    if (!path || !*path)
        return state;
    std::ifstream file(path);
    if (!file)
        return state;
    // Set only once the file has opened; an empty file still counts as available.
    state.available = true;
    state.path = path;
    for (std::string line; std::getline(file, line);)
        state.lines.push_back(line);
    return state;
}

int ReaderState::lineIndexOf(const std::string &key) const
{
    // The search runs from the end, so among repeated keys the last line wins, and set replaces
    // that line.
    for (int index = int(lines.size()) - 1; index >= 0; --index) {
        std::string lineKey, lineValue;
        if (splitLine(lines[size_t(index)], lineKey, lineValue) && lineKey == key)
            return index;
    }
    return -1;
}

std::string ReaderState::value(const std::string &key, const std::string &fallback) const
{
    const int index = lineIndexOf(key);
    std::string lineKey, lineValue;
    if (index < 0 || !splitLine(lines[size_t(index)], lineKey, lineValue))
        return fallback;
    return lineValue;
}

int ReaderState::number(const std::string &key, int fallback) const
{
    const std::string text = value(key, std::string());
    // An empty value gives the fallback, while text that is not a number goes through strtol:
    // "abc" gives 0 and "12x" gives 12.
    return text.empty() ? fallback : int(std::strtol(text.c_str(), nullptr, 10));
}

unsigned ReaderState::hexByte(const std::string &key, unsigned fallback) const
{
    const std::string text = value(key, std::string());
    // The text is read as hex and only its low byte is kept, so "1A3" gives 0xA3.
    return text.empty() ? fallback : unsigned(std::strtoul(text.c_str(), nullptr, 16)) & 0xFFu;
}

void ReaderState::set(const std::string &key, const std::string &value)
{
    const std::string line = key + "=" + value;
    const int index = lineIndexOf(key);
    if (index < 0)
        lines.push_back(line);
    else
        lines[size_t(index)] = line;
}

bool ReaderState::save() const
{
    // Written beside and renamed over the file, so a reader never sees half of it.
    const std::string temporary = path + ".tmp";
    {
        std::ofstream file(temporary, std::ios::trunc);
        for (const std::string &line : lines)
            file << line << '\n';
        // If the temporary cannot be written, save stops before the rename and the old file stays.
        if (!file.flush())
            return false;
    }
    std::error_code error;
    std::filesystem::rename(temporary, path, error);
    return !error;
}

// The stand-in reader's state: key=value lines of the file named by LEDCONFIG_NFC_STATE.
#pragma once

#include <string>
#include <vector>

class ReaderState
{
public:
    // Reads the file anew, so a test or a demo can change it while the tool runs.
    static ReaderState load();

    // False without the environment variable or when the file cannot be read: no reader then.
    bool isAvailable() const { return available; }

    std::string value(const std::string &key, const std::string &fallback) const;
    int number(const std::string &key, int fallback) const;
    unsigned hexByte(const std::string &key, unsigned fallback) const;

    // Changes or adds one key; every other line of the file stays as it was.
    void set(const std::string &key, const std::string &value);
    bool save() const;

private:
    int lineIndexOf(const std::string &key) const;

    bool available = false;
    std::string path;
    std::vector<std::string> lines;
};

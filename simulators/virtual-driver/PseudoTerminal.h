// The pseudo-terminal pair that stands in for the programming tool's serial port.
#pragma once

#include <QByteArray>
#include <QString>

class PseudoTerminal
{
public:
    PseudoTerminal() = default;
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal &) = delete;
    PseudoTerminal &operator=(const PseudoTerminal &) = delete;

    // Creates the pair in raw mode and keeps a descriptor of the device side open itself,
    // so the tool may close and reopen the device any number of times.
    bool open(QString *error);
    void close();
    bool isOpen() const;

    QString devicePath() const;
    int controllerDescriptor() const;

    enum class ReadStatus { Data, NothingYet, Failed };
    // Reads what the tool has written so far without blocking.
    ReadStatus readAvailable(QByteArray *bytes);
    // Writes all bytes (they wait in the device's input until the tool reads them).
    bool write(const QByteArray &bytes);

    // The line settings the device has now, e.g. "1200 8N1 none".
    QString lineSettings() const;

private:
    int m_controller = -1;
    int m_device = -1;
    QString m_devicePath;
};

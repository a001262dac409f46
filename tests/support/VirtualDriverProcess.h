// Runs the virtual driver program for a test: its device path, control lines and the frames it saw.
#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QString>
#include <QStringList>
#include <functional>

class VirtualDriverProcess
{
public:
    struct Event
    {
        qint64 milliseconds;   // since the virtual driver started
        QString hex;           // the frame's bytes in lower-case hexadecimal
    };

    // A driver taken off the tool or a fresh one put on (swap, series).
    struct DriverChange
    {
        qint64 milliseconds;   // since the virtual driver started
        bool on;
    };

    VirtualDriverProcess();
    ~VirtualDriverProcess();
    VirtualDriverProcess(const VirtualDriverProcess &) = delete;
    VirtualDriverProcess &operator=(const VirtualDriverProcess &) = delete;

    // Starts the program with start options (e.g. {"--model", "4102"}) and returns the
    // device path, or an empty string (see errorText()) when it did not come up.
    QString start(const QStringList &arguments = {}, int timeoutMs = 10000);
    QString devicePath() const;
    bool isRunning() const;
    QString errorText() const;

    // Sends one control line and waits for its OK; false on ERROR or no answer.
    bool send(const QString &line, int timeoutMs = 5000);

    // Frames in the order they arrived; the event loop keeps running while waiting.
    QStringList receivedFrames();
    QList<Event> receivedEvents();
    QStringList sentAnswers();
    QList<Event> sentEvents();
    bool waitForFrames(int count, int timeoutMs);
    QList<DriverChange> driverChanges();
    bool waitForDriverChanges(int count, int timeoutMs);
    // Forgets the frames seen so far (counts start again at 0).
    void clearFrames();

    // The stored parameter set as name -> value (empty when the program does not answer).
    QMap<QString, QString> dump(int timeoutMs = 5000);

    // Closes the program; its device disappears.
    void stop(int timeoutMs = 5000);

private:
    void pump();
    void takeLine(const QString &line);
    bool waitUntil(const std::function<bool()> &done, int timeoutMs);
    bool waitForReply(QStringList *linesBefore, int timeoutMs);

    // The device is reached through a link of a name no other test program uses, so a
    // pseudo-terminal number that another program gets after this one ended is never taken
    // for this driver.
    QTemporaryDir m_linkFolder;
    int m_links = 0;
    QString m_linkPath;
    QProcess m_process;
    QByteArray m_pending;
    QString m_devicePath;
    QString m_error;
    QList<Event> m_received;
    QList<Event> m_sent;
    QList<DriverChange> m_changes;
    QStringList m_otherLines;   // dump lines and replies, taken by send() and dump()
};

// Runs the virtual driver beside the benchmark: its device, control lines and time-stamped line events.
#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>

class DriverProcess : public QObject
{
    Q_OBJECT

public:
    struct LineEvent
    {
        enum Kind { Request, Answer, Skip };
        Kind kind;
        double milliseconds;   // on the virtual driver's own clock
        QByteArray bytes;      // the frame; empty for Skip
    };

    explicit DriverProcess(QObject *parent = nullptr);
    ~DriverProcess() override;

    // Starts the program and waits for its device path; false with a reason when it did not come up.
    bool start(const QString &program, const QStringList &arguments, QString *error);
    QString devicePath() const;

    // Writes one control line ("silent on") and returns at once: the window's event loop must not
    // stall while the driver takes it.
    void command(const QString &line);
    // Control lines answered with OK so far, and the last ERROR reason.
    int okReplies() const;
    QString lastError() const;

    // The line events seen since the last call.
    QList<LineEvent> takeEvents();

    void stop();

private:
    void readOutput();
    void takeLine(const QByteArray &line);

    QProcess m_process;
    QByteArray m_pending;
    QString m_devicePath;
    QList<LineEvent> m_events;
    int m_okReplies = 0;
    QString m_lastError;
};

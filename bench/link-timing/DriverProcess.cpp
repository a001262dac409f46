/*
 * Runs the virtual driver as a child process and parses its standard output into state the bench
 * polls. The first non-empty line is taken as the device path. Later lines starting with "OK " or
 * "ERROR " answer control lines written by command, and time-stamped RX, TX and SKIP lines become
 * LineEvents queued until takeEvents. Output is read from the readyRead signal and also
 * synchronously in start and takeEvents, and a partial line waits in m_pending until its newline
 * arrives. stop closes the driver's input first and escalates only on timeout.
 */
#include "DriverProcess.h"

#include <QDeadlineTimer>

DriverProcess::DriverProcess(QObject *parent)
    : QObject(parent)
{
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    connect(&m_process, &QProcess::readyReadStandardOutput, this, &DriverProcess::readOutput);
}

DriverProcess::~DriverProcess()
{
    stop();
}

bool DriverProcess::start(const QString &program, const QStringList &arguments, QString *error)
{
    m_process.start(program, arguments);
    // error must point to a string; it is written only when start returns false.
    if (!m_process.waitForStarted(10000)) {
        *error = QStringLiteral("%1: %2").arg(program, m_process.errorString());
        return false;
    }
    const QDeadlineTimer deadline(10000);
    // Polls in 100 ms slices for up to 10 s and stops early if the process exits. readOutput is
    // called directly because no event loop delivers readyRead during this wait.
    while (m_devicePath.isEmpty() && m_process.state() == QProcess::Running && !deadline.hasExpired()) {
        m_process.waitForReadyRead(100);
        readOutput();
    }
    if (m_devicePath.isEmpty()) {
        *error = QStringLiteral("%1 printed no device path").arg(program);
        stop();
        return false;
    }
    return true;
}

QString DriverProcess::devicePath() const
{
    return m_devicePath;
}

void DriverProcess::command(const QString &line)
{
    m_process.write(line.toLocal8Bit() + '\n');
}

int DriverProcess::okReplies() const
{
    return m_okReplies;
}

QString DriverProcess::lastError() const
{
    return m_lastError;
}

QList<DriverProcess::LineEvent> DriverProcess::takeEvents()
{
    readOutput();
    QList<LineEvent> events;
    events.swap(m_events);
    return events;
}

void DriverProcess::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.closeWriteChannel();   // the end of its input closes it and its device
    // Each stage waits up to 5 s, so stop can block for up to 15 s before it gives up.
    if (!m_process.waitForFinished(5000)) {
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
}

void DriverProcess::readOutput()
{
    m_pending += m_process.readAllStandardOutput();
    int newline = 0;
    // Lines are trimmed, so a trailing carriage return or spaces drop off, e.g. "12.5 TX 0a0b\r\n"
    // yields "12.5 TX 0a0b".
    while ((newline = m_pending.indexOf('\n')) >= 0) {
        takeLine(m_pending.left(newline).trimmed());
        m_pending.remove(0, newline + 1);
    }
}

void DriverProcess::takeLine(const QByteArray &line)
{
    // A line that is empty after trimming leaves the path empty, so the next line is taken as the
    // path instead.
    if (m_devicePath.isEmpty()) {
        m_devicePath = QString::fromLocal8Bit(line);
        return;
    }
    if (line.startsWith("OK ")) {
        ++m_okReplies;
        return;
    }
    if (line.startsWith("ERROR ")) {
        m_lastError = QString::fromLocal8Bit(line.mid(6));
        return;
    }
    // Event lines are a time in driver milliseconds, a kind, and for RX and TX a hex frame: "12.5
    // TX 0a0b" becomes an Answer at 12.5 ms with two bytes. Lines whose first word is not a
    // number, or that have only one word, are ignored.
    const QList<QByteArray> words = line.split(' ');
    bool isTime = false;
    const double milliseconds = words.value(0).toDouble(&isTime);
    if (!isTime || words.size() < 2)
        return;
    const QByteArray kind = words.at(1);
    if (kind == "RX" && words.size() == 3)
        m_events.append(LineEvent{LineEvent::Request, milliseconds, QByteArray::fromHex(words.at(2))});
    else if (kind == "TX" && words.size() == 3)
        m_events.append(LineEvent{LineEvent::Answer, milliseconds, QByteArray::fromHex(words.at(2))});
    else if (kind == "SKIP")
        m_events.append(LineEvent{LineEvent::Skip, milliseconds, QByteArray()});
}

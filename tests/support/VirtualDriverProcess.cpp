/*
 * Drives the virtual driver program as a child process and turns its standard output into state a
 * test can query. pump() drains whatever output is ready into m_pending and hands each complete
 * line to takeLine(). takeLine() takes the first line as the device path, then sorts timestamped
 * RX, TX and DRIVER lines into lists and keeps untimed lines for waitForReply(). Every query and
 * wait goes through pump(). waitUntil() repeats pump, check, event processing and a short read
 * wait until its condition holds or time runs out. start() must come first: it resets all
 * collected state, waits for the path and swaps it for a link in the temporary folder.
 */
#include "support/VirtualDriverProcess.h"

#include <QFile>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QThread>

namespace {
// Empty when the build defines no program path; start() then fails with an error text and launches
// nothing.
QString virtualDriverProgram()
{
#ifdef LEDCONFIG_VIRTUAL_DRIVER
    return QStringLiteral(LEDCONFIG_VIRTUAL_DRIVER);
#else
    return QString();
#endif
}

// The trailing space in each prefix means a line such as "OKAY" is not taken as a reply.
bool isReply(const QString &line)
{
    return line.startsWith(QLatin1String("OK ")) || line.startsWith(QLatin1String("ERROR "));
}
}

VirtualDriverProcess::VirtualDriverProcess()
{
    // Its complaints go straight to the test's own error output.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
}

VirtualDriverProcess::~VirtualDriverProcess()
{
    stop();
}

QString VirtualDriverProcess::start(const QStringList &arguments, int timeoutMs)
{
    // Stopping first also removes a link left from an earlier start, so one object can be started
    // again.
    stop();
    // Every collected list is cleared so counts, replies and paths of a previous run cannot leak
    // into this one. m_devicePath must be empty, since takeLine() treats the first line it sees
    // while the path is empty as the path.
    m_pending.clear();
    m_devicePath.clear();
    m_error.clear();
    m_received.clear();
    m_sent.clear();
    m_changes.clear();
    m_otherLines.clear();
    const QString program = virtualDriverProgram();
    if (program.isEmpty()) {
        m_error = QStringLiteral("the virtual driver was not built");
        return QString();
    }
    m_process.start(program, arguments);
    if (!m_process.waitForStarted(timeoutMs)) {
        m_error = m_process.errorString();
        return QString();
    }
    // Also ends the wait when the program exits without printing a path, so a crash does not cost
    // the full timeout.
    waitUntil([this] { return !m_devicePath.isEmpty() || m_process.state() != QProcess::Running; }, timeoutMs);
    if (m_devicePath.isEmpty()) {
        m_error = QStringLiteral("no device path from %1 (exit code %2)").arg(program).arg(m_process.exitCode());
        stop();
        // m_devicePath is still empty here, so this returns an empty string like the other
        // failures.
        return m_devicePath;
    }
    // Each start takes a new number, e.g. the second start links port2, so a link name is never
    // reused within this object's folder.
    m_linkPath = m_linkFolder.filePath(QStringLiteral("port%1").arg(++m_links));
    if (!QFile::link(m_devicePath, m_linkPath)) {
        m_error = QStringLiteral("cannot link %1 to %2").arg(m_linkPath, m_devicePath);
        stop();
        return QString();
    }
    // From here on devicePath() reports the link, not the path the program printed.
    m_devicePath = m_linkPath;
    return m_devicePath;
}

QString VirtualDriverProcess::devicePath() const
{
    return m_devicePath;
}

bool VirtualDriverProcess::isRunning() const
{
    return m_process.state() == QProcess::Running;
}

QString VirtualDriverProcess::errorText() const
{
    return m_error;
}

bool VirtualDriverProcess::send(const QString &line, int timeoutMs)
{
    if (!isRunning())
        return false;
    // The newline ends the control line; waitForReply() then expects an OK or ERROR line.
    m_process.write(line.toLocal8Bit() + '\n');
    // Lines printed before the reply are of no use for a plain command and are dropped.
    QStringList ignored;
    return waitForReply(&ignored, timeoutMs);
}

// Collects lines up to the next OK or ERROR reply; true for OK.
bool VirtualDriverProcess::waitForReply(QStringList *linesBefore, int timeoutMs)
{
    // Scans the whole untimed backlog each time, since a reply can arrive behind dump lines in the
    // same read.
    auto replyIndex = [this] {
        for (int index = 0; index < m_otherLines.size(); ++index)
            if (isReply(m_otherLines.at(index)))
                return index;
        return -1;
    };
    // Also stops once the program is no longer running, so a dead program fails quickly with "no
    // reply".
    waitUntil([&] { return replyIndex() >= 0 || !isRunning(); }, timeoutMs);
    const int index = replyIndex();
    if (index < 0) {
        m_error = QStringLiteral("no reply from the virtual driver");
        return false;
    }
    *linesBefore = m_otherLines.mid(0, index);
    const QString reply = m_otherLines.at(index);
    // Drops the reply and everything before it, so the next call sees only later lines; e.g. with
    // backlog [a=1, b=2, OK dump, x] the index is 2 and only x remains.
    m_otherLines.erase(m_otherLines.begin(), m_otherLines.begin() + index + 1);
    if (reply.startsWith(QLatin1String("ERROR ")))
        m_error = reply.mid(6);
    // An ERROR reply has left its text after the six-character prefix in m_error; only an OK reply
    // gives true.
    return reply.startsWith(QLatin1String("OK "));
}

QStringList VirtualDriverProcess::receivedFrames()
{
    QStringList frames;
    for (const Event &event : receivedEvents())
        frames.append(event.hex);
    return frames;
}

QList<VirtualDriverProcess::Event> VirtualDriverProcess::receivedEvents()
{
    // Reads pending output first, so the list holds frames printed since the last wait.
    pump();
    return m_received;
}

QStringList VirtualDriverProcess::sentAnswers()
{
    QStringList answers;
    for (const Event &event : sentEvents())
        answers.append(event.hex);
    return answers;
}

QList<VirtualDriverProcess::Event> VirtualDriverProcess::sentEvents()
{
    pump();
    return m_sent;
}

bool VirtualDriverProcess::waitForFrames(int count, int timeoutMs)
{
    // The count runs from start() or the last clearFrames(), not from this call, so a second wait
    // must ask for the total.
    return waitUntil([&] { return m_received.size() >= count; }, timeoutMs);
}

QList<VirtualDriverProcess::DriverChange> VirtualDriverProcess::driverChanges()
{
    pump();
    return m_changes;
}

bool VirtualDriverProcess::waitForDriverChanges(int count, int timeoutMs)
{
    return waitUntil([&] { return m_changes.size() >= count; }, timeoutMs);
}

void VirtualDriverProcess::clearFrames()
{
    pump();
    // Only frames and answers are forgotten; driver changes and untimed lines stay.
    m_received.clear();
    m_sent.clear();
}

QMap<QString, QString> VirtualDriverProcess::dump(int timeoutMs)
{
    QMap<QString, QString> values;
    if (!isRunning())
        return values;
    // Written directly instead of through send(), because the name=value lines before the reply
    // must be kept.
    m_process.write("dump\n");
    QStringList lines;
    if (!waitForReply(&lines, timeoutMs))
        return values;
    for (const QString &line : lines) {
        // Lines without '=' or starting with it are skipped; the value keeps later '=' signs, e.g.
        // "a=b=c" gives a -> "b=c".
        const int equals = line.indexOf(QLatin1Char('='));
        if (equals > 0)
            values.insert(line.left(equals), line.mid(equals + 1));
    }
    return values;
}

void VirtualDriverProcess::stop(int timeoutMs)
{
    // The link goes first, even when the program has already ended, so no link outlives its
    // device.
    if (!m_linkPath.isEmpty())
        QFile::remove(m_linkPath);
    m_linkPath.clear();
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.closeWriteChannel();   // end of its input closes it
    // Escalates from closed input to terminate to kill, each step waiting up to timeoutMs, so
    // stop() can take three timeouts.
    if (!m_process.waitForFinished(timeoutMs)) {
        m_process.terminate();
        if (!m_process.waitForFinished(timeoutMs)) {
            m_process.kill();
            m_process.waitForFinished(timeoutMs);
        }
    }
    // Collects output written just before the exit, so frames stay readable after stop().
    pump();
}

void VirtualDriverProcess::pump()
{
    // Bytes after the last newline stay in m_pending until the rest of their line arrives.
    m_pending += m_process.readAllStandardOutput();
    int newline = 0;
    while ((newline = m_pending.indexOf('\n')) >= 0) {
        takeLine(QString::fromLocal8Bit(m_pending.left(newline)));
        m_pending.remove(0, newline + 1);
    }
}

void VirtualDriverProcess::takeLine(const QString &line)
{
    // The first complete line after start() is taken as the device path, whatever it holds.
    if (m_devicePath.isEmpty()) {
        m_devicePath = line.trimmed();
        return;
    }
    // A timed line that does not have three words or has another kind is dropped; untimed lines go
    // to m_otherLines for replies and dumps.
    const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    bool isTime = false;
    // A line whose first word is a number is an event, e.g. "1250 RX 0a0b" becomes a received
    // frame at 1250 ms.
    const qint64 milliseconds = words.value(0).toLongLong(&isTime);
    if (isTime && words.size() == 3 && words.at(1) == QLatin1String("RX"))
        m_received.append(Event{milliseconds, words.at(2)});
    else if (isTime && words.size() == 3 && words.at(1) == QLatin1String("TX"))
        m_sent.append(Event{milliseconds, words.at(2)});
    else if (isTime && words.size() == 3 && words.at(1) == QLatin1String("DRIVER"))
        m_changes.append(DriverChange{milliseconds, words.at(2) == QLatin1String("on")});
    else if (!isTime)
        m_otherLines.append(line);
}

// Keeps the caller's event loop turning (queued signals, timers) while waiting for output.
bool VirtualDriverProcess::waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    // A negative timeout gives a deadline that never expires.
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        pump();
        if (done())
            return true;
        if (deadline.hasExpired())
            return false;
        // Runs the caller's pending events for up to 5 ms, so objects under test keep working
        // while this waits.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // Waits between 1 and 10 ms for output so the condition is checked again soon; once the
        // program has ended there is nothing to read, so it sleeps instead.
        if (m_process.state() == QProcess::Running)
            m_process.waitForReadyRead(int(qMin<qint64>(10, qMax<qint64>(1, deadline.remainingTime()))));
        else
            QThread::msleep(5);
    }
}

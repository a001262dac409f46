/*
 * Runs the virtual driver on a pseudo-terminal. Bytes from the tool are assembled into frames, and
 * each frame waits until its due time, which comes later on a paced line. The simulated driver
 * then answers it, and the output schedule writes the answer out in timed pieces. Control lines on
 * standard input, and the same commands given as start options, set the line's shape, swap drivers
 * or query state; each reply ends in an OK or ERROR line. SIGTERM and SIGINT reach the event loop
 * through a socket pair, and terminating closes the terminal and quits the application.
 */
#include "VirtualDriverApp.h"

#include "HelpText.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTextStream>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// The signal handler writes into the first socket and a notifier watches the second; both stay -1
// until installTerminationHandler creates the pair.
int signalSockets[2] = {-1, -1};
// How long the driver is off the tool in a swap, unless told.
const int defaultSwapMs = 500;
// Upper bound for a series period: 24 hours is 86,400,000 ms, which qRound still fits into an int.
const double maxSeriesSeconds = 24 * 3600;
// Commands refused as start options; they only mean something on a control line.
const QStringList lineOnlyCommands{QStringLiteral("swap"), QStringLiteral("dump"), QStringLiteral("help"),
                                   QStringLiteral("quit")};

// Runs inside the signal handler, so it only writes one byte; the notifier on the other socket
// then calls terminate from the event loop.
void onSignal(int)
{
    const char byte = 1;
    const ssize_t ignored = ::write(signalSockets[0], &byte, 1);
    (void)ignored;
}

VirtualDriverApp::Reply failure(const QString &error)
{
    VirtualDriverApp::Reply reply;
    reply.ok = false;
    reply.error = error;
    return reply;
}
}

VirtualDriverApp::VirtualDriverApp(QObject *parent)
    : QObject(parent)
{
    // nowMs counts from here, so every printed event time is in milliseconds since construction.
    m_clock.start();
    // Precise timers keep the waits that are computed from nowMs, down to the millisecond.
    m_requestTimer.setSingleShot(true);
    m_requestTimer.setTimerType(Qt::PreciseTimer);
    m_outputTimer.setSingleShot(true);
    m_outputTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_requestTimer, &QTimer::timeout, this, &VirtualDriverApp::handleDueRequests);
    connect(&m_outputTimer, &QTimer::timeout, this, &VirtualDriverApp::sendDueOutput);
    m_seriesTimer.setTimerType(Qt::PreciseTimer);
    m_putOnTimer.setSingleShot(true);
    m_putOnTimer.setTimerType(Qt::PreciseTimer);
    // Each series period takes the driver off for m_seriesSwapMs; m_putOnTimer then puts a fresh
    // one on.
    connect(&m_seriesTimer, &QTimer::timeout, this, [this] { takeDriverOff(m_seriesSwapMs); });
    connect(&m_putOnTimer, &QTimer::timeout, this, &VirtualDriverApp::putFreshDriverOn);
}

VirtualDriverApp::~VirtualDriverApp()
{
    m_terminal.close();
}

bool VirtualDriverApp::applyOptions(const QStringList &arguments, QString *error)
{
    // Each "--" word starts a command, "--name=value" splits at '=', and the bare words after it
    // join it: "--model 4101 --split=5 3" gives {model, 4101} and {split, 5, 3}; a bare word
    // before any "--" fails.
    QList<QStringList> commands;
    for (const QString &argument : arguments) {
        if (argument.startsWith(QLatin1String("--"))) {
            commands.append(argument.mid(2).split(QLatin1Char('='), Qt::SkipEmptyParts));
        } else if (!commands.isEmpty()) {
            commands.last().append(argument);
        } else {
            *error = QStringLiteral("options start with --, not %1").arg(argument);
            return false;
        }
    }
    for (const QStringList &words : commands) {
        // A lone "--" leaves an empty word list, which is refused with an empty name.
        if (words.isEmpty() || lineOnlyCommands.contains(words.first())) {
            *error = QStringLiteral("--%1 is not a start option").arg(words.value(0));
            return false;
        }
        // Options run through the same execute as control lines, in order, and the first failure
        // stops the rest.
        const Reply reply = execute(words);
        if (!reply.ok) {
            *error = reply.error;
            return false;
        }
    }
    return true;
}

bool VirtualDriverApp::start(QString *error)
{
    if (!m_terminal.open(error) || !installTerminationHandler()) {
        // The terminal's open may already have given a reason; only a failed signal setup falls
        // back to the generic one.
        if (error->isEmpty())
            *error = QStringLiteral("cannot watch for termination signals");
        return false;
    }
    // The snapshot is taken after the options and before any request; putFreshDriverOn restores
    // it.
    m_startUpDriver = m_driver;
    // The device path comes first on standard output, so a reader learns it before any event.
    printLine(m_terminal.devicePath());
    m_toolNotifier = new QSocketNotifier(m_terminal.controllerDescriptor(), QSocketNotifier::Read, this);
    connect(m_toolNotifier, &QSocketNotifier::activated, this, &VirtualDriverApp::readFromTool);
    m_controlNotifier = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this);
    connect(m_controlNotifier, &QSocketNotifier::activated, this, &VirtualDriverApp::readControlInput);
    return true;
}

bool VirtualDriverApp::installTerminationHandler()
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalSockets) != 0)
        return false;
    m_signalNotifier = new QSocketNotifier(signalSockets[1], QSocketNotifier::Read, this);
    connect(m_signalNotifier, &QSocketNotifier::activated, this, &VirtualDriverApp::terminate);
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART lets system calls interrupted by the signal resume instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    return ::sigaction(SIGTERM, &action, nullptr) == 0 && ::sigaction(SIGINT, &action, nullptr) == 0;
}

void VirtualDriverApp::terminate()
{
    // Notifiers and timers are stopped first, so no read, answer or swap runs between here and
    // quit.
    m_toolNotifier->setEnabled(false);
    m_controlNotifier->setEnabled(false);
    m_signalNotifier->setEnabled(false);
    m_requestTimer.stop();
    m_outputTimer.stop();
    m_seriesTimer.stop();
    m_putOnTimer.stop();
    // Closing both sides removes the device, as pulling the tool's plug does.
    m_terminal.close();
    QCoreApplication::quit();
}

double VirtualDriverApp::nowMs() const
{
    // Kept as a double so pacing can use fractions of a millisecond.
    return m_clock.nsecsElapsed() / 1e6;
}

void VirtualDriverApp::printLine(const QString &line)
{
    // Each line is flushed at once, so a reader on a pipe sees every event as it happens.
    const QByteArray bytes = line.toLocal8Bit() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

void VirtualDriverApp::printEvent(const QString &kind, const QString &detail)
{
    // Prints whole milliseconds since start, the kind and the detail, e.g. "1520 RX " followed by
    // the frame in hexadecimal.
    printLine(QStringLiteral("%1 %2 %3").arg(qint64(nowMs())).arg(kind, detail));
}

void VirtualDriverApp::readFromTool()
{
    QByteArray bytes;
    const PseudoTerminal::ReadStatus status = m_terminal.readAvailable(&bytes);
    if (status == PseudoTerminal::ReadStatus::Failed) {
        // A failed read pauses the notifier, which would otherwise fire again at once.
        pauseToolNotifier();
        return;
    }
    const double now = nowMs();
    // The assembler gets the bytes with their arrival time; takeFrames hands out only complete
    // frames.
    m_assembler.feed(bytes, qint64(now));
    for (const RequestAssembler::Frame &frame : m_assembler.takeFrames()) {
        // A paced line delivers the last byte one byte time after another since the first.
        const double dueMs = m_shape.paced ? frame.firstByteMs + frame.bytes.size() * OutputSchedule::byteTimeMs : now;
        // Frames queue in arrival order, and handleDueRequests only looks at the head, so a short
        // frame never overtakes an earlier, longer one even if its own due time is sooner.
        m_pendingRequests.append(PendingRequest{dueMs, frame});
    }
    // Unpaced frames are due now, so they are answered within this same read.
    handleDueRequests();
}

// The device side has no reader or writer to report: look again a little later.
void VirtualDriverApp::pauseToolNotifier()
{
    m_toolNotifier->setEnabled(false);
    // The notifier is re-enabled only if the terminal is still open, so a terminated app is not
    // re-armed.
    QTimer::singleShot(20, this, [this] {
        if (m_terminal.isOpen())
            m_toolNotifier->setEnabled(true);
    });
}

void VirtualDriverApp::handleDueRequests()
{
    while (!m_pendingRequests.isEmpty() && m_pendingRequests.first().dueMs <= nowMs())
        handleRequest(m_pendingRequests.takeFirst().frame);
    scheduleRequestTimer();
}

void VirtualDriverApp::scheduleRequestTimer()
{
    if (m_pendingRequests.isEmpty())
        return;
    const double waitMs = m_pendingRequests.first().dueMs - nowMs();
    // Rounding up keeps the timer from firing before the due time, e.g. 2.3 ms left gives 3 ms; a
    // time already passed gives 0.
    m_requestTimer.start(qMax(0, int(std::ceil(waitMs))));
}

void VirtualDriverApp::handleRequest(const RequestAssembler::Frame &frame)
{
    printEvent(QStringLiteral("RX"), QString::fromLatin1(frame.bytes.toHex()));
    // Recorded per request for dump, which reports the settings in force at the last one.
    m_lastLineSettings = m_terminal.lineSettings();
    // A new request means the tool has given up on whatever was still to come.
    m_output.clear();
    // The output is cut before the CRC check, so even a bad frame ends an answer still being
    // written.
    m_outputTimer.stop();
    if (!frame.crcValid) {
        printEvent(QStringLiteral("SKIP"), QStringLiteral("bad crc"));
        return;
    }
    const QByteArray answer = m_driver.answerTo(frame.bytes);
    // An empty answer means no answer: either the driver is silent or it does not know the
    // command.
    if (answer.isEmpty()) {
        printEvent(QStringLiteral("SKIP"), m_driver.isSilent() ? QStringLiteral("silent")
                                                               : QStringLiteral("unknown command"));
        return;
    }
    printEvent(QStringLiteral("TX"), QString::fromLatin1(answer.toHex()));
    // The answer is split by the current shape starting from now, and its first due part is
    // written at once.
    m_output.plan(answer, nowMs(), m_shape);
    sendDueOutput();
}

void VirtualDriverApp::sendDueOutput()
{
    // takeDue returns every byte due by now; the timer is rearmed for whatever is left.
    const QByteArray due = m_output.takeDue(nowMs());
    if (!due.isEmpty())
        m_terminal.write(due);
    if (!m_output.isEmpty())
        m_outputTimer.start(qMax(0, int(std::ceil(m_output.nextDueMs() - nowMs()))));
}

void VirtualDriverApp::readControlInput()
{
    char buffer[1024];
    const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
    // An interrupted read or no data yet just waits for the next notification.
    if (count < 0 && (errno == EINTR || errno == EAGAIN))
        return;
    // Zero means end of input; any other error ends the program too.
    if (count <= 0) {
        terminate();   // end of standard input
        return;
    }
    m_controlBuffer.append(buffer, int(count));
    int newline = 0;
    // Only complete lines run; a partial line stays in the buffer until its newline arrives.
    while ((newline = m_controlBuffer.indexOf('\n')) >= 0) {
        const QString line = QString::fromLocal8Bit(m_controlBuffer.left(newline)).trimmed();
        m_controlBuffer.remove(0, newline + 1);
        if (!line.isEmpty())
            runControlLine(line);
        // A quit closes the terminal, and the lines after it in the buffer are not run.
        if (!m_terminal.isOpen())
            return;
    }
}

void VirtualDriverApp::runControlLine(const QString &line)
{
    const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const Reply reply = execute(words);
    for (const QString &output : reply.lines)
        printLine(output);
    // Empty lines never get here, so words holds at least one word for the OK line.
    printLine(reply.ok ? QStringLiteral("OK %1").arg(words.first()) : QStringLiteral("ERROR %1").arg(reply.error));
    if (reply.quit)
        terminate();
}

VirtualDriverApp::Reply VirtualDriverApp::execute(const QStringList &words)
{
    // An empty word list gives an empty command, which falls through to DriverControl.
    const QString command = words.value(0);
    if (command == QLatin1String("pace"))
        return setPaced(words);
    if (command == QLatin1String("split"))
        return setSplit(words);
    if (command == QLatin1String("series"))
        return setSeries(words);
    if (command == QLatin1String("swap"))
        return swap(words);
    if (command == QLatin1String("dump"))
        return dump();
    if (command == QLatin1String("help")) {
        Reply reply;
        reply.lines = HelpText::text().trimmed().split(QLatin1Char('\n'));
        return reply;
    }
    if (command == QLatin1String("quit")) {
        Reply reply;
        reply.quit = true;
        return reply;
    }
    // All other commands go to DriverControl and act on the live driver.
    return fromControl(DriverControl::execute(m_driver, words));
}

VirtualDriverApp::Reply VirtualDriverApp::fromControl(const DriverControl::Reply &control)
{
    Reply reply;
    reply.ok = control.ok;
    reply.error = control.error;
    reply.lines = control.lines;
    return reply;
}

VirtualDriverApp::Reply VirtualDriverApp::setPaced(const QStringList &words)
{
    bool on = false;
    if (words.size() != 2 || !DriverControl::parseSwitch(words.at(1), &on))
        return failure(QStringLiteral("pace takes on or off"));
    m_shape.paced = on;
    return Reply();
}

VirtualDriverApp::Reply VirtualDriverApp::setSplit(const QStringList &words)
{
    if (words.size() == 2 && words.at(1) == QLatin1String("off")) {
        // -1 in both fields means no split.
        m_shape.splitGapMs = -1;
        m_shape.splitFirstBytes = -1;
        return Reply();
    }
    bool gapOk = false;
    // This starts true, so a two-word split needs no second number.
    bool firstOk = true;
    const int gap = words.value(1).toInt(&gapOk);
    // "split 5 3" gives gap 5 with a first burst of 3 bytes; "split 5" leaves first at -1, meaning
    // no first burst is given.
    const int first = words.size() == 3 ? words.at(2).toInt(&firstOk) : -1;
    if (words.size() < 2 || words.size() > 3 || !gapOk || gap < 0 || !firstOk || (words.size() == 3 && first < 0))
        return failure(QStringLiteral("split takes off, or a gap in ms and optionally the bytes of the first burst"));
    m_shape.splitGapMs = gap;
    m_shape.splitFirstBytes = first;
    return Reply();
}

// series <seconds> [<swapMs>]|off: a swap once a period, so a batch sees one driver after another.
VirtualDriverApp::Reply VirtualDriverApp::setSeries(const QStringList &words)
{
    if (words.size() == 2 && words.at(1) == QLatin1String("off")) {
        m_seriesTimer.stop();
        return Reply();
    }
    bool periodOk = false;
    bool swapOk = true;
    const double seconds = words.value(1).toDouble(&periodOk);
    periodOk = periodOk && seconds > 0 && seconds <= maxSeriesSeconds;
    const int periodMs = periodOk ? qRound(seconds * 1000) : 0;
    const int swapMs = words.size() == 3 ? words.at(2).toInt(&swapOk) : defaultSwapMs;
    // The swap must be shorter than the period: "series 1" gives 1000 ms against the 500 ms
    // default and is taken, while "series 0.4" gives 400 ms and is refused.
    if (words.size() < 2 || words.size() > 3 || !periodOk || !swapOk || swapMs < 0 || periodMs <= swapMs)
        return failure(QStringLiteral("series takes off, or a period in seconds and optionally a swap in ms "
                                      "shorter than it"));
    m_seriesSwapMs = swapMs;
    // The series timer repeats until stopped, and starting it again restarts the period.
    m_seriesTimer.start(periodMs);
    return Reply();
}

// swap [<ms>]: the operator takes the driver off and puts the next one on.
VirtualDriverApp::Reply VirtualDriverApp::swap(const QStringList &words)
{
    bool ok = true;
    const int swapMs = words.size() == 2 ? words.at(1).toInt(&ok) : defaultSwapMs;
    if (words.size() > 2 || !ok || swapMs < 0)
        return failure(QStringLiteral("swap takes nothing or the time in ms until the next driver is on"));
    takeDriverOff(swapMs);
    return Reply();
}

// Nothing more comes from a driver taken off, not even the rest of an answer under way.
void VirtualDriverApp::takeDriverOff(int swapMs)
{
    // Silence makes answerTo return nothing while the tool is empty; clearing the schedule drops
    // the rest of any answer under way.
    m_driver.setSilent(true);
    m_output.clear();
    m_outputTimer.stop();
    printEvent(QStringLiteral("DRIVER"), QStringLiteral("off"));
    // Restarting the timer means a swap during a swap pushes the put-on time back.
    m_putOnTimer.start(swapMs);
}

// The next driver of the batch: of the model of the one taken off, with the values of a new one.
void VirtualDriverApp::putFreshDriverOn()
{
    // Only the model code carries over; every other value comes from the start-up snapshot.
    const quint16 modelCode = m_driver.modelCode();
    m_driver = m_startUpDriver;
    m_driver.setModelCode(modelCode);
    printEvent(QStringLiteral("DRIVER"), QStringLiteral("on"));
}

VirtualDriverApp::Reply VirtualDriverApp::dump()
{
    // Reuses DriverControl's dump and appends the line settings seen at the last request; they are
    // empty before any request.
    Reply reply = fromControl(DriverControl::execute(m_driver, {QStringLiteral("dump")}));
    reply.lines.append(QStringLiteral("lineSettings=%1").arg(m_lastLineSettings));
    return reply;
}

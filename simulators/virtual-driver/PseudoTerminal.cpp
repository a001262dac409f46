/*
 * Opens a pseudo-terminal pair and reads and writes the tool's traffic on its controller side
 * without blocking. It keeps its own descriptor on the device side, set to raw mode, and uses that
 * descriptor to report the speed, framing and flow control the tool has set. open must succeed
 * before the other calls; every failure along the way closes whatever was already opened. close
 * runs again from the destructor.
 */
#include "PseudoTerminal.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace {
// Reads errno, so it must be called right after the failing call and before close(), whose own
// calls could change errno.
QString systemError(const char *what)
{
    return QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(errno)));
}

// Speeds not listed here come out as 0.
int speedOf(speed_t speed)
{
    switch (speed) {
    case B300: return 300;
    case B600: return 600;
    case B1200: return 1200;
    case B2400: return 2400;
    case B4800: return 4800;
    case B9600: return 9600;
    case B19200: return 19200;
    case B38400: return 38400;
    case B57600: return 57600;
    case B115200: return 115200;
    default: return 0;
    }
}

// CS8, and any other size, reads as 8.
int dataBitsOf(tcflag_t cflag)
{
    switch (cflag & CSIZE) {
    case CS5: return 5;
    case CS6: return 6;
    case CS7: return 7;
    default: return 8;
    }
}

QChar parityOf(tcflag_t cflag)
{
    if (!(cflag & PARENB))
        return QLatin1Char('N');
    return (cflag & PARODD) ? QLatin1Char('O') : QLatin1Char('E');
}

// When both are set, hardware flow control is reported rather than software.
QString flowControlOf(const termios &settings)
{
    if (settings.c_cflag & CRTSCTS)
        return QStringLiteral("hardware");
    if (settings.c_iflag & (IXON | IXOFF))
        return QStringLiteral("software");
    return QStringLiteral("none");
}
}

PseudoTerminal::~PseudoTerminal()
{
    close();
}

bool PseudoTerminal::open(QString *error)
{
    // O_NOCTTY keeps the pseudo-terminal from becoming this process's controlling terminal.
    m_controller = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (m_controller < 0) {
        *error = systemError("posix_openpt");
        return false;
    }
    if (::grantpt(m_controller) != 0 || ::unlockpt(m_controller) != 0) {
        *error = systemError("grantpt/unlockpt");
        close();
        return false;
    }
    const char *name = ::ptsname(m_controller);
    if (!name) {
        *error = systemError("ptsname");
        close();
        return false;
    }
    m_devicePath = QString::fromLocal8Bit(name);
    ::fcntl(m_controller, F_SETFL, ::fcntl(m_controller, F_GETFL) | O_NONBLOCK);
    m_device = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (m_device < 0) {
        *error = systemError("open device side");
        close();
        return false;
    }
    // Raw mode: no echo of the answers back to us, no translation of bytes.
    termios settings {};
    ::tcgetattr(m_device, &settings);
    ::cfmakeraw(&settings);
    ::tcsetattr(m_device, TCSANOW, &settings);
    return true;
}

void PseudoTerminal::close()
{
    if (m_device >= 0)
        ::close(m_device);
    if (m_controller >= 0)
        ::close(m_controller);
    // Both descriptors go back to -1, so a second close, such as the one in the destructor, does
    // nothing.
    m_device = -1;
    m_controller = -1;
}

bool PseudoTerminal::isOpen() const
{
    return m_controller >= 0;
}

QString PseudoTerminal::devicePath() const
{
    return m_devicePath;
}

int PseudoTerminal::controllerDescriptor() const
{
    return m_controller;
}

PseudoTerminal::ReadStatus PseudoTerminal::readAvailable(QByteArray *bytes)
{
    char buffer[512];
    // Keeps reading until the controller has nothing more, so one call drains everything the tool
    // has written so far, in chunks of up to 512 bytes.
    for (;;) {
        const ssize_t count = ::read(m_controller, buffer, sizeof buffer);
        if (count > 0) {
            bytes->append(buffer, static_cast<int>(count));
            continue;
        }
        // A read interrupted by a signal is retried rather than reported.
        if (count < 0 && errno == EINTR)
            continue;
        // Any bytes already gathered are reported as Data, even when the read that ended the loop
        // failed.
        if (!bytes->isEmpty())
            return ReadStatus::Data;
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return ReadStatus::NothingYet;
        // A read of 0, or any error other than would-block, counts as a failure.
        return ReadStatus::Failed;
    }
}

bool PseudoTerminal::write(const QByteArray &bytes)
{
    qint64 written = 0;
    // Writes can be partial, so the loop carries on from where the last write stopped until all
    // bytes are out.
    while (written < bytes.size()) {
        const ssize_t count = ::write(m_controller, bytes.constData() + written, size_t(bytes.size() - written));
        if (count > 0) {
            written += count;
            continue;
        }
        if (count < 0 && errno == EINTR)
            continue;
        return false;   // the device's input is full: nobody reads, the rest is lost as on a line
    }
    return true;
}

QString PseudoTerminal::lineSettings() const
{
    termios settings {};
    // Gives an empty string when the device side is not open or its settings cannot be read.
    if (m_device < 0 || ::tcgetattr(m_device, &settings) != 0)
        return QString();
    return QStringLiteral("%1 %2%3%4 %5")
        .arg(speedOf(::cfgetospeed(&settings)))
        .arg(dataBitsOf(settings.c_cflag))
        .arg(parityOf(settings.c_cflag))
        .arg((settings.c_cflag & CSTOPB) ? 2 : 1)
        .arg(flowControlOf(settings));
}

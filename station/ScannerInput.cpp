#include "station/ScannerInput.h"

#include <QSerialPort>
#include <QSocketNotifier>

#include <unistd.h>

ScannerInput::ScannerInput(QObject *parent) : QObject(parent)
{
}

bool ScannerInput::openPort(const QString &portName, int baudRate, QString *error)
{
    port = new QSerialPort(portName, this);
    port->setBaudRate(baudRate);
    if (!port->open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("Cannot open the scanner's port%1: %2")
                     .arg(portName.isEmpty() ? QString() : QLatin1Char(' ') + portName, port->errorString());
        return false;
    }
    connect(port, &QSerialPort::readyRead, this, [this] { take(port->readAll()); });
    // A scanner unplugged gives a resource error; a port whose other end hung up gives read
    // errors, again and again while it stays open. Either way no more scans come.
    connect(port, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError failure) {
        if ((failure == QSerialPort::ResourceError || failure == QSerialPort::ReadError) && port->isOpen()) {
            port->close();
            emit ended();
        }
    });
    return true;
}

void ScannerInput::openStandardInput()
{
    input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this);
    connect(input, &QSocketNotifier::activated, this, [this] {
        char bytes[4096];
        const ssize_t count = ::read(STDIN_FILENO, bytes, sizeof bytes);
        if (count <= 0) {
            input->setEnabled(false);
            take("\n");
            emit ended();
            return;
        }
        take(QByteArray(bytes, static_cast<int>(count)));
    });
}

void ScannerInput::take(const QByteArray &bytes)
{
    pending += bytes;
    for (;;) {
        const int end = pending.indexOf('\n') >= 0 ? pending.indexOf('\n') : pending.indexOf('\r');
        if (end < 0)
            return;
        // Every byte of the line, a NUL too: the serial rule refuses a scan that holds one
        // rather than take the part before it for the serial.
        const QString line = QString::fromUtf8(pending.constData(), end).trimmed();
        pending.remove(0, end + 1);
        if (!line.isEmpty())
            emit scanned(line);
    }
}

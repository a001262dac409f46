// Unit labels as a barcode scanner gives them, one line each: from a device that is a serial
// port (read with QSerialPort), or from standard input (a keyboard-like scanner, a file, a pipe).
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class QSerialPort;
class QSocketNotifier;

class ScannerInput : public QObject
{
    Q_OBJECT

public:
    explicit ScannerInput(QObject *parent = nullptr);

    // False with the port's error text when it cannot be opened.
    bool openPort(const QString &portName, int baudRate, QString *error);
    void openStandardInput();
    // Bytes as the scanner sent them, in pieces of any size: emits scanned for each whole line.
    void take(const QByteArray &bytes);

Q_SIGNALS:
    // One line, without its line end (CR, LF or both); empty lines are skipped.
    void scanned(const QString &text);
    // No more lines will come (standard input ended, the port went away).
    void ended();

private:
    QSerialPort *port = nullptr;
    QSocketNotifier *input = nullptr;
    QByteArray pending;
};

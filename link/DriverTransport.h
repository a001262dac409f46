// The seam between the driver session and whatever carries its frames: the serial
// transaction thread for a real programming tool, an in-process simulated driver in tests.
#pragma once

#include <QByteArray>
#include <QString>

class QObject;

class DriverTransport
{
public:
    virtual ~DriverTransport() = default;

    // Hands over one request and returns at once. Its outcome arrives later, on the
    // thread of the object outcomes() returns, as exactly one of its signals
    // response(QByteArray), error(QString) or timeout(QString).
    virtual void sendRequest(const QString &portName, int waitTimeout, const QByteArray &request) = 0;

    // The object that emits the three outcome signals.
    virtual QObject *outcomes() = 0;

    // The outcome texts every transport uses, so the session can tell them apart.
    static QString openFailureText(const QString &portName, int errorCode);
    static QString writeTimeoutText();
    static QString readTimeoutText();
    // Whether a timeout text says that no answer came (its second word is "read").
    static bool isReadTimeout(const QString &text);
    // The error code an open-failure text carries, -1 when it carries none.
    static int errorCodeOf(const QString &openFailureText);
    // QSerialPort's code for a port the user may not open.
    static constexpr int permissionErrorCode = 2;
};

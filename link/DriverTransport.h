// The seam between the driver session and whatever carries its frames: the serial
// transaction thread for a real programming tool, an in-process simulated driver in tests.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class DriverTransport : public QObject
{
    Q_OBJECT

public:
    // How an exchange failed. CannotOpen and NoPermission mean the tool is not usable;
    // the two timeouts mean the driver did not answer (or the line took no bytes).
    enum class Fault { CannotOpen, NoPermission, WriteTimeout, ReadTimeout };
    Q_ENUM(Fault)

    explicit DriverTransport(QObject *parent = nullptr);

    // Hands over one request and returns at once. Its outcome arrives later, on this
    // object's thread, as exactly one of answered() or failed().
    virtual void sendRequest(const QString &portName, int waitTimeout, const QByteArray &request) = 0;

    // The outcome texts every transport uses for its trace lines.
    static QString openFailureText(const QString &portName, int errorCode);
    static QString writeTimeoutText();
    static QString readTimeoutText();
    // Whether a timeout text says that no answer came (its second word is "read").
    static bool isReadTimeout(const QString &text);
    // QSerialPort's code for a port the user may not open.
    static constexpr int permissionErrorCode = 2;
    static Fault openFault(int errorCode);

Q_SIGNALS:
    void answered(const QByteArray &bytes);
    // text: the trace text of the failure ("Can't open ..., error code 2", "Wait read ...").
    void failed(DriverTransport::Fault fault, const QString &text);
};

// The factory's MES as a test plays it: one IPC-CFX request sent to a station's request endpoint
// with Proton's Python binding (tests/cfx/cfx_request.py), the event loop turning meanwhile so that
// an endpoint of the test's own process answers.
#pragma once

#include <QJsonObject>
#include <QString>

struct CfxCall
{
    int exitCode = -1;        // -1: it did not end in time
    QJsonObject response;     // {body, gzip, content_encoding, correlation_id, subject}
    QString err;
};

class CfxCaller
{
public:
    enum class Login { Plain, Anonymous, None };

    // With a CA file: over TLS (amqps), the station's certificate checked against it.
    CfxCaller(int port, const QString &handle, const QString &credentialsFile, const QString &caFile = QString())
        : port(port), handle(handle), credentialsFile(credentialsFile), caFile(caFile)
    {
    }

    // A request envelope: the name, the body's fields, from the source "MES.Test.1" with the id.
    static QJsonObject request(const QString &name, const QJsonObject &body = {},
                               const QString &requestId = QStringLiteral("REQUEST-1"));

    CfxCall send(const QJsonObject &envelope, bool gzip = false, Login login = Login::Plain,
                 int timeoutMs = 60000) const;

private:
    const int port;
    const QString handle;
    const QString credentialsFile;
    const QString caFile;
};

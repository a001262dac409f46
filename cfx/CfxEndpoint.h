// The station's own IPC-CFX request endpoint: the factory's MES connects to it directly (not
// through the broker) over AMQP 1.0, sends a request envelope to the station's handle and gets
// the response on the link its reply-to names (see CfxRequests for what is answered). Off unless
// cfx/listen is set; then Apache Qpid Proton's proactor listens on a thread of its own, and each
// request is answered on the thread the endpoint was made on, where its CfxStation is called.
//
// Callers log in as the publisher does: SASL PLAIN with the user and password of the
// cfx/credentials file, and TLS when that file names a certificate and key. A caller without a
// login, or with a wrong one, has its connection closed with amqp:unauthorized-access. Proton as
// Debian builds it has no Cyrus SASL, so the PLAIN exchange is checked here, through Proton's SASL
// plug-in interface, against the credentials held in memory: the password is never written or
// traced.
//
// A request's body may be plain JSON or gzip (content encoding "gzip", or gzip's magic bytes);
// the response goes in the same form.
#pragma once

#include "cfx/CfxRequests.h"
#include "cfx/CfxSettings.h"
#include "cfx/CfxStation.h"

#include <QObject>
#include <QString>

#include <memory>
#include <thread>

class CfxEndpoint : public QObject
{
    Q_OBJECT

public:
    CfxEndpoint(const CfxSettings &settings, const CfxStation &station, QObject *parent = nullptr);
    ~CfxEndpoint() override;

    // Listens on cfx/listen; false with problem() when it cannot (no credentials, the address
    // taken). Waits for the listener at most a few seconds.
    bool start();
    void stop();
    bool isListening() const { return listening; }
    // The port listened on (the one the system chose when cfx/listen names port 0).
    int port() const { return boundPort; }
    QString problem() const { return lastProblem; }

    // The vendor, model and version this program answers with, and the URI callers reach it by.
    static CfxEndpointIdentity identityOf(const CfxSettings &settings, int port, bool tls);

Q_SIGNALS:
    void problemChanged(const QString &problem);
    // A request was answered (its message name), on the endpoint's thread.
    void answered(const QString &requestName);

private:
    class Engine;
    friend class Engine;
    // A request's plain JSON, answered here; the engine sends the response in the request's form.
    void answer(quint64 peer, quint64 request, const QByteArray &body);
    void setProblem(const QString &problem);

    const CfxSettings settings;
    const CfxStation station;
    std::unique_ptr<CfxRequests> requests;
    std::shared_ptr<Engine> engine;
    bool listening = false;
    int boundPort = 0;
    QString lastProblem;
};

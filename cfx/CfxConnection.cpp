/*
 * Turns the station's MES settings and credentials file into Proton connection options, and
 * recognises and words a broker's refusal of the login. options() reads the credentials file only
 * when one is named, so an empty path yields an anonymous connection without TLS. loginRefused()
 * and loginRefusedText() are used after the broker answers, with the user that options() reported.
 */
#include "cfx/CfxConnection.h"

#include "cfx/CfxCredentials.h"

#include <QCoreApplication>

#include <proton/connection_options.hpp>
#include <proton/error_condition.hpp>
#include <proton/ssl.hpp>

namespace {
QString tr(const char *text)
{
    return QCoreApplication::translate("CfxPublisher", text);
}

std::string utf8(const QString &text)
{
    return text.toStdString();
}
}

bool CfxConnection::options(const CfxSettings &settings, proton::connection_options *options, QString *user,
                            QString *problem)
{
    // Proton durations are in milliseconds, so this asks for a 30 s idle timeout.
    options->idle_timeout(proton::duration(30000));
    CfxCredentials credentials;
    // A failed read returns before *user is set, with the reason already in *problem.
    if (!settings.credentialsFile.isEmpty() && !CfxCredentials::read(settings.credentialsFile, &credentials, problem))
        return false;
    if (credentials.hasLogin()) {
        options->user(utf8(credentials.user));
        options->password(utf8(credentials.password));
        options->sasl_allowed_mechs("PLAIN");
        // A factory network broker without TLS takes PLAIN too; with amqps it goes encrypted.
        options->sasl_allow_insecure_mechs(true);
    } else if (!credentials.certFile.isEmpty()) {
        // A client certificate without a user makes the certificate the identity, so only EXTERNAL
        // is offered.
        options->sasl_allowed_mechs("EXTERNAL");
    }
    if (credentials.hasTls()) {
        const std::string ca = utf8(credentials.caFile);
        // With a certificate, the client presents it; otherwise only the CA is given, to check the
        // broker. Either way, the broker's name is checked against its certificate.
        if (!credentials.certFile.isEmpty())
            options->ssl_client_options(proton::ssl_client_options(
                proton::ssl_certificate(utf8(credentials.certFile), utf8(credentials.keyFile)), ca,
                proton::ssl::VERIFY_PEER_NAME));
        else
            options->ssl_client_options(proton::ssl_client_options(ca, proton::ssl::VERIFY_PEER_NAME));
    }
    *user = credentials.user;
    return true;
}

bool CfxConnection::loginRefused(const proton::error_condition &condition)
{
    // Either the AMQP condition name or the phrase in the description counts, so a broker that
    // states the refusal only in words is recognised too.
    return condition.name() == "amqp:unauthorized-access"
           || QString::fromStdString(condition.description()).contains(QLatin1String("Authentication failed"));
}

QString CfxConnection::loginRefusedText(const CfxSettings &settings, const QString &user, const QString &description)
{
    return user.isEmpty() ? tr("The MES broker %1 refused an anonymous login (%2): set cfx/credentials to a "
                               "credentials file.")
                                .arg(settings.broker, description)
                          : tr("The MES broker %1 refused the login of %2 (%3): check the user and password in %4.")
                                .arg(settings.broker, user, description, settings.credentialsFile);
}

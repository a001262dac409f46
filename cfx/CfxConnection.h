// What the MES publisher and the work order receiver share about a connection to the broker:
// the login and TLS of the credentials file as Proton's connection options, and whether an
// error the broker gave is a refused login.
#pragma once

#include "cfx/CfxSettings.h"

#include <QString>

namespace proton {
class connection_options;
class error_condition;
}

class CfxConnection
{
public:
    // The options for settings' broker: false with the reason in words when the credentials
    // file is refused. *user gets the login's user (empty: anonymous).
    static bool options(const CfxSettings &settings, proton::connection_options *options, QString *user,
                        QString *problem);
    static bool loginRefused(const proton::error_condition &condition);
    // The broker's refusal of the login in words, naming the user and the file, never the password.
    static QString loginRefusedText(const CfxSettings &settings, const QString &user, const QString &description);
};

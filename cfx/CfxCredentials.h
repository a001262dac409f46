// The broker login of the MES publisher, from a file of its own that only its owner may read:
//   user=station7
//   password=...
//   ca=/etc/ledconfig/mes-ca.pem        (optional: the CA that signed the broker's certificate)
//   cert=/etc/ledconfig/station7.pem    (optional: the station's client certificate ...)
//   key=/etc/ledconfig/station7.key     (... and its key)
// Blank lines and lines starting with # are skipped. A file its group or others may read is
// refused. The password is never traced, printed or part of any message.
#pragma once

#include <QString>

struct CfxCredentials
{
    QString user;
    QString password;
    QString caFile;
    QString certFile;
    QString keyFile;

    bool hasLogin() const { return !user.isEmpty(); }
    bool hasTls() const { return !caFile.isEmpty() || !certFile.isEmpty(); }

    // Reads the file; false with the reason in words (never quoting a password).
    static bool read(const QString &path, CfxCredentials *credentials, QString *problem);
};

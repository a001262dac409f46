// What a dashboard request asks for, read from its query parameters, and where the dashboard may
// listen. Pure functions, so that every refusal can be checked without a server.
#pragma once

#include "records/RecordFilter.h"

#include <QString>
#include <QStringList>

#include <functional>

struct DashboardQuery
{
    RecordFilter filter;   // period, station and model; the rest as a default filter
    QString error;         // empty when every parameter was understood
};

struct ListenAddress
{
    QString host;
    int port = 0;          // 0: any free port
    QString error;         // empty when host and port were understood
};

class DashboardRequest
{
public:
    // The parameters a figures request takes.
    static const QStringList &parameterNames();   // since, until, station, model

    // A date or time as `ledconfig-cli log --since` reads it: local time unless it ends in Z or
    // an offset; a date alone is local midnight. Invalid when it is neither.
    static QDateTime timeOf(const QString &text);

    // Reads the parameters of a request: name and every value given for it. Unknown names,
    // repeated or unreadable values and a period that ends before it begins are refused.
    using Parameters = QList<QPair<QString, QString>>;
    static DashboardQuery queryOf(const Parameters &parameters);

    // "HOST:PORT", "[IPv6]:PORT" or a port alone (on 127.0.0.1).
    static ListenAddress listenAddressOf(const QString &text);
    // Whether only this machine can reach the address: 127.0.0.0/8, ::1 or "localhost".
    static bool isLoopback(const QString &host);
};

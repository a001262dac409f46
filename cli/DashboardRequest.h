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
    QString period;        // the period parameter as given (hours back from now), empty without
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
    static const QStringList &parameterNames();   // since, until, period, station, model
    // The longest period, in hours: ten years.
    static constexpr int longestPeriodHours = 87600;

    // A date or time as `ledconfig-cli log --since` reads it: local time unless it ends in Z or
    // an offset; a date alone is local midnight. Invalid when it is neither.
    static QDateTime timeOf(const QString &text);

    // Reads the parameters of a request: name and every value given for it. Unknown names,
    // repeated or unreadable values, since with period and a period that ends before it begins
    // are refused. period counts whole hours back from now ("all": no beginning).
    using Parameters = QList<QPair<QString, QString>>;
    static DashboardQuery queryOf(const Parameters &parameters, const QDateTime &now = QDateTime::currentDateTimeUtc());

    // "HOST:PORT", "[IPv6]:PORT" or a port alone (on 127.0.0.1).
    static ListenAddress listenAddressOf(const QString &text);
    // Whether only this machine can reach the address: 127.0.0.0/8, ::1 or "localhost".
    static bool isLoopback(const QString &host);

    // The names a request's Host header may give (see isOwnHost) for a server listening on
    // listenHost: that host; with it localhost, 127.0.0.1 and [::1] when it is a loopback
    // address, or the machine's host names when it is not; and when it is every address
    // (0.0.0.0, ::), also the machine's addresses and the loopback names. IPv6 addresses are
    // in brackets, everything in lower case.
    static QStringList hostNamesOf(const QString &listenHost, const QStringList &machineNames,
                                   const QStringList &machineAddresses);
    // Whether a Host header gives one of names, without a port or with this one. A page of
    // another name that resolves to this machine (DNS rebinding) gives its own name.
    static bool isOwnHost(const QString &hostHeader, const QStringList &names, int port);
};

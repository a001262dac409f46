/*
 * Turns the dashboard's inputs into checked values. queryOf reads query parameters into a
 * RecordFilter and a period, and listenAddressOf reads the --listen text. hostNamesOf builds the
 * host names a server accepts, and isOwnHost tests a Host header against them. Problems come back
 * as error text, and an empty error means the values can be used. Every accepted time is converted
 * to UTC, so the bounds compare on one clock.
 */
#include "cli/DashboardRequest.h"

#include <QHostAddress>
#include <QSet>

const QStringList &DashboardRequest::parameterNames()
{
    // queryOf refuses any name outside this list, and its error text repeats the list.
    static const QStringList names{QStringLiteral("since"), QStringLiteral("until"), QStringLiteral("period"),
                                   QStringLiteral("station"), QStringLiteral("model")};
    return names;
}

QDateTime DashboardRequest::timeOf(const QString &text)
{
    // A full ISO time is tried first. A bare date such as 2026-12-01 then falls back to local
    // midnight of that day. Text that is neither gives an invalid QDateTime.
    QDateTime time = QDateTime::fromString(text, Qt::ISODate);
    if (!time.isValid())
        time = QDateTime(QDate::fromString(text, Qt::ISODate), QTime(0, 0), Qt::LocalTime);
    return time.isValid() ? time.toUTC() : QDateTime();
}

namespace {
QString refusal(const QString &name, const QString &value, const QString &expected)
{
    return QStringLiteral("%1 takes %2, not \"%3\"").arg(name, expected, value);
}

QString readPeriod(const QString &value, const QDateTime &now, DashboardQuery *query)
{
    // all leaves filter.from unset, so no lower bound applies.
    if (value == QLatin1String("all")) {
        query->period = value;
        return QString();
    }
    bool ok = false;
    const int hours = value.toInt(&ok);
    if (!ok || hours < 1 || hours > DashboardRequest::longestPeriodHours)
        return refusal(QStringLiteral("period"), value,
                       QStringLiteral("a number of hours from 1 to %1, or all").arg(DashboardRequest::longestPeriodHours));
    query->period = value;
    // The product is formed in 64 bits. For example, period 8 sets from to now minus 28800
    // seconds.
    query->filter.from = now.addSecs(-3600LL * hours);
    return QString();
}

QString readValue(const QString &name, const QString &value, RecordFilter *filter)
{
    if (name == QLatin1String("since") || name == QLatin1String("until")) {
        // An offset's "+" left unencoded arrives as a space, which no date or time holds.
        const QDateTime time = DashboardRequest::timeOf(QString(value).replace(QLatin1Char(' '), QLatin1Char('+')));
        if (!time.isValid())
            return refusal(name, value, QStringLiteral("a date such as 2026-12-01 or a time such as 2026-12-01T06:00Z"));
        (name == QLatin1String("since") ? filter->from : filter->to) = time;
    } else if (name == QLatin1String("station")) {
        filter->station = value;
    } else if (!value.isEmpty()) {
        // Only model reaches this branch, because queryOf passes only known names. An empty value
        // leaves the filter's model unchanged. -1 is accepted, and any lower code is refused.
        bool ok = false;
        const int code = value.toInt(&ok);
        if (!ok || code < -1)
            return refusal(name, value, QStringLiteral("a model code (-1 for an unknown model)"));
        filter->modelCode = code;
    }
    return QString();
}
}

DashboardQuery DashboardRequest::queryOf(const Parameters &parameters, const QDateTime &now)
{
    DashboardQuery query;
    QSet<QString> seen;
    // Parameters are checked in order, and the first problem ends the loop. The error therefore
    // names only that parameter, and later parameters are not read.
    for (const auto &parameter : parameters) {
        const QString &name = parameter.first;
        if (!parameterNames().contains(name))
            query.error = QStringLiteral("unknown parameter \"%1\"; the parameters are %2")
                              .arg(name, parameterNames().join(QStringLiteral(", ")));
        else if (seen.contains(name))
            query.error = QStringLiteral("%1 is given more than once").arg(name);
        else if (name == QLatin1String("period"))
            query.error = readPeriod(parameter.second, now, &query);
        else
            query.error = readValue(name, parameter.second, &query.filter);
        if (!query.error.isEmpty())
            return query;
        seen.insert(name);
    }
    // since and period would both set filter.from, so a request must pick one.
    if (seen.contains(QStringLiteral("since")) && seen.contains(QStringLiteral("period"))) {
        query.error = QStringLiteral("give since or period, not both");
        return query;
    }
    // This check also compares until against a start that period set. Equal bounds are refused.
    if (query.filter.from.isValid() && query.filter.to.isValid() && query.filter.to <= query.filter.from)
        query.error = QStringLiteral("until must come after since");
    return query;
}

ListenAddress DashboardRequest::listenAddressOf(const QString &text)
{
    ListenAddress address;
    const int colon = text.lastIndexOf(QLatin1Char(':'));
    address.host = colon < 0 ? QStringLiteral("127.0.0.1") : text.left(colon);
    if (address.host.startsWith(QLatin1Char('[')) && address.host.endsWith(QLatin1Char(']')))
        address.host = address.host.mid(1, address.host.size() - 2);
    bool ok = false;
    address.port = text.mid(colon + 1).toInt(&ok);
    if (!ok || address.port < 0 || address.port > 65535)
        address.error = QStringLiteral("--listen takes HOST:PORT with a port from 0 to 65535, not %1").arg(text);
    else if (address.host != QLatin1String("localhost") && QHostAddress(address.host).isNull())
        address.error = QStringLiteral("--listen takes an IP address or localhost, not %1").arg(address.host);
    else if (address.host != QLatin1String("localhost"))
        address.host = QHostAddress(address.host).toString();   // as the system writes it: 127.1 is 127.0.0.1
    return address;
}

bool DashboardRequest::isLoopback(const QString &host)
{
    return host == QLatin1String("localhost") || QHostAddress(host).isLoopback();
}

namespace {
// A host as a Host header gives it: an address as the system writes it, IPv6 in brackets and
// without its scope; a name in lower case.
QString hostHeaderNameOf(const QString &host)
{
    QHostAddress address(host);
    if (address.isNull())
        return host.toLower();
    if (address.protocol() != QAbstractSocket::IPv6Protocol)
        return address.toString();
    // The scope is dropped and the text lowered, so differently written forms of one IPv6 address
    // give the same entry.
    address.setScopeId(QString());
    return QLatin1Char('[') + address.toString().toLower() + QLatin1Char(']');
}

bool isEveryAddress(const QString &host)
{
    const QHostAddress address(host);
    return address == QHostAddress::AnyIPv4 || address == QHostAddress::AnyIPv6;
}
}

QStringList DashboardRequest::hostNamesOf(const QString &listenHost, const QStringList &machineNames,
                                          const QStringList &machineAddresses)
{
    // The listen host's own form comes first. A loopback or any-address listen also accepts the
    // localhost forms. Machine names are added unless the listen host is loopback, and machine
    // addresses only when the server listens on every address.
    QStringList names{hostHeaderNameOf(listenHost)};
    const bool everyAddress = isEveryAddress(listenHost);
    if (isLoopback(listenHost) || everyAddress)
        names << QStringLiteral("localhost") << QStringLiteral("127.0.0.1") << QStringLiteral("[::1]");
    if (!isLoopback(listenHost))
        for (const QString &name : machineNames)
            names << name.toLower();
    if (everyAddress)
        for (const QString &address : machineAddresses)
            names << hostHeaderNameOf(address);
    // Empty entries and repeats are removed.
    names.removeAll(QString());
    names.removeDuplicates();
    return names;
}

bool DashboardRequest::isOwnHost(const QString &hostHeader, const QStringList &names, int port)
{
    QString name = hostHeader.trimmed().toLower();
    // The port follows the bracket of an IPv6 address, else the one colon a name may hold.
    const int portColon = name.startsWith(QLatin1Char('[')) ? name.indexOf(QLatin1Char(']')) + 1
                                                            : name.indexOf(QLatin1Char(':'));
    // A port, when present, must equal the listening port. For example, example:8080 against port
    // 8080 leaves example, while any other port refuses the header. In a bracketed form the port
    // colon follows the bracket. An unclosed bracket yields 0 and skips this check.
    if (portColon > 0 && portColon < name.size()) {
        if (name.at(portColon) != QLatin1Char(':') || name.mid(portColon + 1) != QString::number(port))
            return false;
        name.truncate(portColon);
    }
    // A bracketed address is normalized the same way as the names list, so [0:0:0:0:0:0:0:1]
    // matches [::1].
    if (name.startsWith(QLatin1Char('[')) && name.endsWith(QLatin1Char(']')))
        name = hostHeaderNameOf(name.mid(1, name.size() - 2));
    // An empty name never matches.
    return !name.isEmpty() && names.contains(name);
}

// Feeds arbitrary dashboard requests through the reader of their query parameters, and arbitrary
// texts through the readers of --listen and of a request's Host header. The first line is the
// query (as a browser sends it, percent-encoded), the second the --listen value, the third a Host.
#include "cli/DashboardRequest.h"

#include <QHostAddress>
#include <QUrlQuery>

#include <cstddef>
#include <cstdint>

namespace {
const QDateTime now(QDate(2026, 12, 13), QTime(19, 30), Qt::UTC);

void checkQuery(const QString &text)
{
    DashboardRequest::Parameters parameters;
    for (const auto &item : QUrlQuery(text).queryItems(QUrl::FullyDecoded))
        parameters.append(item);
    const DashboardQuery query = DashboardRequest::queryOf(parameters, now);
    if (!query.error.isEmpty())
        return;
    const RecordFilter &filter = query.filter;
    if (filter.from.isValid() && filter.to.isValid() && filter.to <= filter.from)
        __builtin_trap();   // a period taken begins before it ends
    if (filter.modelCode < -1 && filter.modelCode != RecordFilter::anyModel)
        __builtin_trap();
    if (!query.period.isEmpty() && query.period != QLatin1String("all") &&
        (filter.from > now.addSecs(-3600) || filter.from < now.addSecs(-3600LL * DashboardRequest::longestPeriodHours)))
        __builtin_trap();   // a period counts 1 to longestPeriodHours back from now
}

void checkListen(const QString &listen, const QString &host)
{
    const ListenAddress address = DashboardRequest::listenAddressOf(listen);
    if (!address.error.isEmpty())
        return;
    if (address.port < 0 || address.port > 65535 ||
        (address.host != QLatin1String("localhost") && QHostAddress(address.host).isNull()))
        __builtin_trap();
    const QStringList names = DashboardRequest::hostNamesOf(address.host, {QStringLiteral("station7")},
                                                            {QStringLiteral("192.168.1.5"), QStringLiteral("fe80::1%eth0")});
    // Every name it gives is its own, with or without the port; another port is not.
    for (const QString &name : names)
        if (!DashboardRequest::isOwnHost(name, names, address.port) ||
            !DashboardRequest::isOwnHost(name + QLatin1Char(':') + QString::number(address.port), names, address.port) ||
            DashboardRequest::isOwnHost(name + QLatin1Char(':') + QString::number(address.port + 1), names, address.port))
            __builtin_trap();
    if (DashboardRequest::isOwnHost(host, names, address.port) && host.trimmed().isEmpty())
        __builtin_trap();
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QStringList lines = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<int>(size))
                                  .split(QLatin1Char('\n'));
    checkQuery(lines.value(0));
    checkListen(lines.value(1), lines.value(2));
    return 0;
}

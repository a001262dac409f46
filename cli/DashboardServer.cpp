/*
 * Serves the dashboard's files and figure endpoints over a BoundedHttpServer. Every request first
 * passes a pre-routing check that adds the common headers, answers 421 to a Host that is not one
 * of the server's names, and answers 405 to any method but GET or HEAD. Figure requests read their
 * parameters with DashboardRequest::queryOf and then go through Parts::figuresOf, which holds a
 * mutex and reuses the last look-up of the same key for one second. The calls go in order: the
 * constructor sets the routes, bind takes the port and the host names, run serves on its own
 * thread, waitUntilRunning, and then stop.
 */
#include "cli/DashboardServer.h"

#include "cli/BoundedHttpServer.h"
#include "cli/DashboardJson.h"
#include "records/ProductionRecord.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHostInfo>
#include <QNetworkInterface>
#include <QTcpServer>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>

namespace {
const char *const jsonType = "application/json; charset=utf-8";

// An unreadable or missing file gives an empty string, which serveFile answers with a 404 rather
// than an empty body.
std::string fileBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::string();
    return file.readAll().toStdString();
}

// Each answer forbids caching (the figures change as runs come in) and anything but this
// server's own scripts on the page.
void addCommonHeaders(httplib::Response &response)
{
    response.set_header("Cache-Control", "no-store");
    response.set_header("X-Content-Type-Options", "nosniff");
    response.set_header("Content-Security-Policy", "default-src 'self'; style-src 'self' 'unsafe-inline'; frame-ancestors 'none'");
}

void answerError(httplib::Response &response, int status, const QString &message)
{
    response.status = status;
    response.set_content(DashboardJson::error(message).toStdString(), jsonType);
}

// httplib keeps every name-value pair, repeats included, so queryOf sees a repeated name and can
// refuse it.
DashboardRequest::Parameters parametersOf(const httplib::Request &request)
{
    DashboardRequest::Parameters parameters;
    for (const auto &parameter : request.params)
        parameters.append({QString::fromStdString(parameter.first), QString::fromStdString(parameter.second)});
    return parameters;
}

using FiguresAnswer = std::function<QByteArray(const FiguresLookup &, const RecordFilter &)>;

// The bare host name, and the qualified name when Qt knows a local domain: host "a" with domain
// "b" gives "a" and "a.b".
QStringList machineNames()
{
    QStringList names{QHostInfo::localHostName()};
    if (!QHostInfo::localDomainName().isEmpty())
        names << QHostInfo::localHostName() + QLatin1Char('.') + QHostInfo::localDomainName();
    return names;
}

// Qt writes IPv6 addresses here without brackets; hostNamesOf puts names into the form a Host
// header uses.
QStringList machineAddresses()
{
    QStringList addresses;
    for (const QHostAddress &address : QNetworkInterface::allAddresses())
        addresses << address.toString();
    return addresses;
}

// Why httplib could not bind, found by trying the address once more with Qt, which tells.
QString bindProblem(const ListenAddress &address)
{
    // A host with a colon is IPv6 and is bracketed, so "::1" on port 8080 reads "[::1]:8080".
    const QString where = address.host.contains(QLatin1Char(':')) ? QStringLiteral("[%1]:%2") : QStringLiteral("%1:%2");
    const QString named = where.arg(address.host).arg(address.port);
    QTcpServer probe;
    // QHostAddress takes only literal addresses, so "localhost" is mapped to the IPv4 loopback by
    // hand.
    const QHostAddress host = address.host == QLatin1String("localhost") ? QHostAddress(QHostAddress::LocalHost)
                                                                         : QHostAddress(address.host);
    // When Qt can listen where httplib could not, there is no reason to tell, so only the address
    // is named.
    if (probe.listen(host, quint16(address.port)))
        return QStringLiteral("Cannot listen on %1.").arg(named);
    if (probe.serverError() == QAbstractSocket::AddressInUseError)
        return QStringLiteral("Cannot listen on %1: the address is in use (another ledconfig-cli serve or another "
                              "program listens there).")
            .arg(named);
    return QStringLiteral("Cannot listen on %1: %2.").arg(named, probe.errorString());
}
}

struct DashboardServer::Parts
{
    ProductionRecord &record;
    BoundedHttpServer server;
    int port = 0;
    QStringList hostNames;   // the names a request's Host may give (set by bind)
    std::atomic_bool ended{false};
    // The four files are read once, when Parts is built; serveFile answers an empty one with 404
    // and its message.
    std::string page = fileBytes(QStringLiteral(":/dashboard/index.html"));
    std::string script = fileBytes(QStringLiteral(":/dashboard/dashboard.js"));
    std::string style = fileBytes(QStringLiteral(":/dashboard/dashboard.css"));
    std::string chartJs = fileBytes(QStringLiteral(LEDCONFIG_CHARTJS_FILE));

    // A refresh of the page asks its figure endpoints for one query at once: the first request
    // reads the figures, the others (within a second) take the same ones rather than read them
    // again. A failed read is not kept.
    static constexpr qint64 sharedForMs = 1000;
    // Guards the three fields below, and because figuresOf holds it through the record look-up,
    // requests arriving together wait for the first look-up and then take its result from the
    // cache.
    std::mutex figuresMutex;
    QString lastKey;
    QElapsedTimer lastAge;
    FiguresLookup lastLookup;

    explicit Parts(ProductionRecord &record) : record(record) {}

    // A period counted back from now is the same period for the requests of one refresh.
    static QString keyOf(const DashboardQuery &query, bool choicesOnly)
    {
        const RecordFilter &filter = query.filter;
        // A period counted back from now is keyed by its text, not by its start time, because
        // queryOf gives each request its own now: two requests for period=24 a few milliseconds
        // apart get different start times but the same key "period 24".
        const QString from = query.period.isEmpty() ? filter.from.toString(Qt::ISODateWithMs) : QStringLiteral("period ") + query.period;
        // choicesOnly is part of the key, so the station and model lists never take the full
        // figures of the same filter, or the other way round.
        return QStringList{from, filter.to.toString(Qt::ISODateWithMs), filter.station,
                           QString::number(filter.modelCode), QString::number(choicesOnly)}
            .join(QLatin1Char('\n'));
    }

    FiguresLookup figuresOf(const DashboardQuery &query, bool choicesOnly)
    {
        const RecordFilter &filter = query.filter;
        const std::lock_guard<std::mutex> lock(figuresMutex);
        const QString key = keyOf(query, choicesOnly);
        // A key always holds four newlines, so the empty lastKey left after a failed read never
        // matches; lastAge is invalid until the first look-up.
        if (key == lastKey && lastAge.isValid() && !lastAge.hasExpired(sharedForMs))
            return lastLookup;
        // Runs under the lock, so the dashboard makes one record look-up at a time, each waiting
        // at most recordWaitMs.
        FiguresLookup lookup = record.figuresOf(filter, recordWaitMs, choicesOnly);
        // The failed lookup is still returned to this caller, but clearing the key makes the next
        // request read again.
        lastKey = lookup.error.isEmpty() ? key : QString();
        lastLookup = lookup;
        lastAge.start();
        return lookup;
    }

    void serveFile(const char *pattern, const std::string &bytes, const char *type, const QString &missing)
    {
        // bytes is a Parts member, so the reference stays valid as long as the server in the same
        // Parts; missing is copied.
        server.Get(pattern, [&bytes, type, missing](const httplib::Request &, httplib::Response &response) {
            if (bytes.empty())
                answerError(response, 404, missing);
            else
                response.set_content(bytes, type);
        });
    }

    // A figures look-up: 400 for parameters it cannot take, 503 when the record cannot be read.
    void serveFigures(const char *pattern, bool choicesOnly, const FiguresAnswer &answer)
    {
        server.Get(pattern, [this, choicesOnly, answer](const httplib::Request &request, httplib::Response &response) {
            // queryOf takes the current UTC time as now, so a period is counted from the moment of
            // each request.
            const DashboardQuery query = DashboardRequest::queryOf(parametersOf(request));
            if (!query.error.isEmpty())
                return answerError(response, 400, query.error);
            const FiguresLookup lookup = figuresOf(query, choicesOnly);
            if (!lookup.error.isEmpty())
                return answerError(response, 503, lookup.error);
            // Only the summary answer uses the filter; the other endpoints pass it on unused.
            response.set_content(answer(lookup, query.filter).toStdString(), jsonType);
        });
    }

    // Answers only requests to one of its own names: a page of another name (DNS rebinding)
    // reads nothing. A plain-text reason, which does not list the names.
    bool refusedHost(const httplib::Request &request, httplib::Response &response) const
    {
        const QString host = QString::fromStdString(request.get_header_value("Host"));
        if (DashboardRequest::isOwnHost(host, hostNames, port))
            return false;
        // The header is cut to 200 characters so that a long Host does not make a long reply.
        response.status = 421;
        response.set_content(QStringLiteral("Misdirected request: this dashboard does not answer to the name \"%1\".\n")
                                 .arg(host.left(200))
                                 .toStdString(),
                             "text/plain; charset=utf-8");
        return true;
    }

    void route()
    {
        // The headers are set first so that refusals carry them too, and the Host is checked
        // before the method, so a foreign name gets 421 even for a POST.
        server.set_pre_routing_handler([this](const httplib::Request &request, httplib::Response &response) {
            addCommonHeaders(response);
            if (refusedHost(request, response))
                return httplib::Server::HandlerResponse::Handled;
            if (request.method == "GET" || request.method == "HEAD")
                return httplib::Server::HandlerResponse::Unhandled;
            response.set_header("Allow", "GET, HEAD");
            answerError(response, 405, QStringLiteral("The dashboard is read-only: GET and HEAD only."));
            return httplib::Server::HandlerResponse::Handled;
        });
        // Fills in only a 404 that has no body yet, such as an unknown path; a 404 body already
        // set by serveFile is kept.
        server.set_error_handler([](const httplib::Request &request, httplib::Response &response) {
            if (response.body.empty() && response.status == 404)
                answerError(response, 404, QStringLiteral("Nothing at %1.").arg(QString::fromStdString(request.path)));
        });
        const QString notBuiltIn = QStringLiteral("The program was built without its page.");
        serveFile("/", page, "text/html; charset=utf-8", notBuiltIn);
        serveFile("/dashboard.js", script, "text/javascript; charset=utf-8", notBuiltIn);
        serveFile("/dashboard.css", style, "text/css; charset=utf-8", notBuiltIn);
        serveFile("/chart.js", chartJs, "text/javascript; charset=utf-8",
                  QStringLiteral("Chart.js is not installed: it comes from the package libjs-chart.js (%1).")
                      .arg(QStringLiteral(LEDCONFIG_CHARTJS_FILE)));
        serveFigures("/api/summary", false, &DashboardJson::summary);
        serveFigures("/api/hours", false,
                     [](const FiguresLookup &lookup, const RecordFilter &) { return DashboardJson::hours(lookup); });
        serveFigures("/api/failures", false,
                     [](const FiguresLookup &lookup, const RecordFilter &) { return DashboardJson::failures(lookup); });
        // The station and model endpoints ask only for the choices (choicesOnly true); the other
        // three ask for the full figures.
        serveFigures("/api/stations", true,
                     [](const FiguresLookup &lookup, const RecordFilter &) { return DashboardJson::stations(lookup); });
        serveFigures("/api/models", true,
                     [](const FiguresLookup &lookup, const RecordFilter &) { return DashboardJson::models(lookup); });
    }
};

DashboardServer::DashboardServer(ProductionRecord &record) : parts(std::make_unique<Parts>(record))
{
    // The routes are set once, before bind, so they are in place before any request can arrive.
    parts->route();
}

DashboardServer::~DashboardServer() = default;

bool DashboardServer::bind(const ListenAddress &address, QString *error)
{
    const std::string host = address.host.toStdString();
    // Port 0 lets httplib choose a free port and return it, or -1; bind_to_port only says yes or
    // no, so its answer is turned into the asked port or -1.
    parts->port = address.port == 0 ? parts->server.bind_to_any_port(host)
                                    : (parts->server.bind_to_port(host, address.port) ? address.port : -1);
    if (parts->port <= 0) {
        *error = bindProblem(address);
        return false;
    }
    // The Host names are set only after a successful bind, and before run, so the first request is
    // checked against them.
    parts->hostNames = DashboardRequest::hostNamesOf(address.host, machineNames(), machineAddresses());
    return true;
}

int DashboardServer::port() const
{
    return parts->port;
}

void DashboardServer::run()
{
    // Blocks until stop; ended is also set when listening fails at once, which frees
    // waitUntilRunning.
    parts->server.listen_after_bind();
    parts->ended = true;
}

void DashboardServer::waitUntilRunning() const
{
    // Polls every millisecond; without the ended check, a run that returned at once would leave
    // this waiting forever.
    while (!parts->server.is_running() && !parts->ended)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void DashboardServer::stop()
{
    parts->server.stop();
}

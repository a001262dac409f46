/*
 * Runs an AMQP request endpoint for MES callers on a Proton proactor thread of its own. Engine
 * listens, logs callers in with PLAIN against the credentials file's user and password, optionally
 * over TLS with the station's certificate, and decodes request messages. Each body is posted to
 * the CfxEndpoint's thread, where CfxRequests builds the response. answered() hands the response
 * back under the mutex and wakes the connection; on the proactor thread it then moves to a ready
 * queue and goes out on the caller's reply-to link. start() opens the engine; stop() ends and
 * joins its thread.
 */
#include "cfx/CfxEndpoint.h"

#include "base/ToolSettings.h"
#include "base/Trace.h"
#include "cfx/CfxCredentials.h"
#include "cfx/CfxGzip.h"
#include "records/RecordSettings.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QUuid>

#include <proton/codec.h>
#include <proton/condition.h>
#include <proton/connection.h>
#include <proton/delivery.h>
#include <proton/event.h>
#include <proton/link.h>
#include <proton/listener.h>
#include <proton/message.h>
#include <proton/netaddr.h>
#include <proton/proactor.h>
#include <proton/sasl.h>
#include <proton/sasl_plugin.h>
#include <proton/session.h>
#include <proton/ssl.h>
#include <proton/terminus.h>
#include <proton/transport.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

Q_DECLARE_LOGGING_CATEGORY(cfxTrace)

namespace {
// Requests a caller may have on their way at once on one link.
constexpr int linkCredit = 100;
// How long open() waits for the listener to report that it opened or failed.
constexpr int listenWaitMs = 5000;

// ---- the PLAIN login, checked through Proton's SASL plug-in interface -------------------

struct Login
{
    // The only user and password the PLAIN check accepts, copied from the credentials by the
    // Engine's constructor.
    std::string user;
    std::string password;
};

// Compares without stopping at the first difference, so that the time taken says nothing of
// how much of a guess was right.
bool sameText(const std::string &expected, const char *given, size_t size)
{
    // A length mismatch alone marks the texts as different, while the loop still runs over every
    // given byte; indexing modulo the expected size keeps the reads inside it. For example,
    // expected "abc" and given "abcabc" match byte for byte, but the sizes differ, so the result
    // is false.
    unsigned difference = expected.size() == size ? 0 : 1;
    for (size_t i = 0; i < size; ++i)
        difference |= unsigned(quint8(given[i]) ^ quint8(expected.empty() ? 0 : expected[i % expected.size()]));
    return difference == 0;
}

// PLAIN's one message: authorisation id, NUL, user, NUL, password.
bool plainMatches(const Login &login, const pn_bytes_t &message)
{
    const char *start = message.start;
    const char *end = start + message.size;
    // The first NUL ends the authorisation id, which is not checked. The second NUL ends the user,
    // and the password runs to the end of the message. A message without both NULs fails.
    const char *first = static_cast<const char *>(std::memchr(start, 0, message.size));
    if (!first)
        return false;
    const char *user = first + 1;
    const char *second = static_cast<const char *>(std::memchr(user, 0, size_t(end - user)));
    if (!second)
        return false;
    const char *password = second + 1;
    const bool userMatches = sameText(login.user, user, size_t(second - user));
    const bool passwordMatches = sameText(login.password, password, size_t(end - password));
    // Both comparisons run before the results are combined. An empty configured user never logs
    // in, even when the message's user is empty too.
    return !login.user.empty() && userMatches && passwordMatches;
}

void loginFree(pn_transport_t *) {}
const char *loginMechanisms(pn_transport_t *)
{
    return "PLAIN";
}
// Only the server side is offered: the server starts by posting its mechanisms, and client
// initialisation is refused.
bool loginInitServer(pn_transport_t *transport)
{
    pnx_sasl_set_desired_state(transport, SASL_POSTED_MECHANISMS);
    return true;
}
bool loginInitClient(pn_transport_t *)
{
    return false;
}
void loginPrepareWrite(pn_transport_t *) {}

void loginProcessInit(pn_transport_t *transport, const char *mechanism, const pn_bytes_t *received)
{
    // The context is the Engine's Login, registered on each transport in accept(). The outcome is
    // posted at once, because PLAIN needs no challenge.
    const auto *login = static_cast<const Login *>(pnx_sasl_get_context(transport));
    if (login && mechanism && std::strcmp(mechanism, "PLAIN") == 0 && received && plainMatches(*login, *received))
        pnx_sasl_set_succeeded(transport, login->user.c_str(), nullptr);
    else
        pnx_sasl_set_failed(transport);
    pnx_sasl_set_desired_state(transport, SASL_POSTED_OUTCOME);
}

// PLAIN has one message, so any further response fails the login.
void loginProcessResponse(pn_transport_t *transport, const pn_bytes_t *)
{
    pnx_sasl_set_failed(transport);
    pnx_sasl_set_desired_state(transport, SASL_POSTED_OUTCOME);
}

bool loginProcessMechanisms(pn_transport_t *, const char *)
{
    return false;
}
void loginProcessChallenge(pn_transport_t *, const pn_bytes_t *) {}
void loginProcessOutcome(pn_transport_t *, const pn_bytes_t *) {}
bool loginCanEncrypt(pn_transport_t *)
{
    return false;
}
ssize_t loginMaxEncryptSize(pn_transport_t *)
{
    return 0;
}
// The last two table entries share this function, which writes nothing and returns 0, together
// with loginCanEncrypt() refusing a SASL security layer.
ssize_t loginCode(pn_transport_t *, pn_bytes_t, pn_bytes_t *)
{
    return 0;
}

const pnx_sasl_implementation plainLogin{loginFree,           loginMechanisms,        loginInitServer,
                                         loginInitClient,     loginPrepareWrite,      loginProcessInit,
                                         loginProcessResponse, loginProcessMechanisms, loginProcessChallenge,
                                         loginProcessOutcome, loginCanEncrypt,        loginMaxEncryptSize,
                                         loginCode,           loginCode};

std::string utf8(const QString &text)
{
    return text.toStdString();
}

QString textOf(const char *text)
{
    return text ? QString::fromUtf8(text) : QString();
}

QString conditionText(pn_condition_t *condition)
{
    if (!condition || !pn_condition_is_set(condition))
        return QString();
    const QString description = textOf(pn_condition_get_description(condition));
    const QString name = textOf(pn_condition_get_name(condition));
    // A name of "amqp:unauthorized-access" with the description "bad login" gives
    // "amqp:unauthorized-access: bad login"; an unset condition gives an empty text.
    return description.isEmpty() ? name : QStringLiteral("%1: %2").arg(name, description);
}

QByteArray bodyOf(pn_message_t *message)
{
    pn_data_t *body = pn_message_body(message);
    // Rewinding puts the cursor before the first value, so pn_data_next() reaches the body itself.
    // Only a binary or string body is read; any other type yields an empty array.
    pn_data_rewind(body);
    if (!pn_data_next(body))
        return QByteArray();
    pn_bytes_t bytes {0, nullptr};
    switch (pn_data_type(body)) {
    case PN_BINARY:
        bytes = pn_data_get_binary(body);
        break;
    case PN_STRING:
        bytes = pn_data_get_string(body);
        break;
    default:
        break;
    }
    return QByteArray(bytes.start, int(bytes.size));
}
}

// Everything here runs on the proactor's thread, but for answered() and the members under the
// mutex.
class CfxEndpoint::Engine
{
public:
    // A certificate in the credentials makes the endpoint serve TLS. A domain that cannot load the
    // certificate and key is only noted here, and open() reports it.
    Engine(const CfxSettings &settings, const CfxCredentials &credentials, CfxEndpoint *owner)
        : stationHandle(utf8(settings.handle)), address(utf8(settings.listen)), owner(owner)
    {
        login.user = utf8(credentials.user);
        login.password = utf8(credentials.password);
        if (!credentials.certFile.isEmpty()) {
            tls = pn_ssl_domain(PN_SSL_MODE_SERVER);
            if (!tls || pn_ssl_domain_set_credentials(tls, utf8(credentials.certFile).c_str(),
                                                      utf8(credentials.keyFile).c_str(), nullptr)
                            != 0)
                tlsProblem = QStringLiteral("the certificate %1 or its key %2 cannot be used for TLS")
                                 .arg(credentials.certFile, credentials.keyFile);
        }
    }

    // close() joins the proactor thread before the TLS domain is freed, because accept() on that
    // thread initialises transports with it.
    ~Engine()
    {
        close();
        if (tls)
            pn_ssl_domain_free(tls);
    }

    bool open(int *port, QString *problem)
    {
        if (!tlsProblem.isEmpty()) {
            *problem = tlsProblem;
            return false;
        }
        proactor = pn_proactor();
        listener = pn_listener();
        // The listener's outcome arrives as an event on the proactor thread, so the thread is
        // started before open() waits for it.
        pn_proactor_listen(proactor, listener, address.c_str(), 16);
        thread = std::thread([this] { run(); });
        std::unique_lock<std::mutex> lock(mutex);
        // Waits until listened() or the end of run() sets listenAnswered, or 5 s pass; a timeout
        // returns false with an empty problem.
        ended.wait_for(lock, std::chrono::milliseconds(listenWaitMs), [this] { return listenAnswered; });
        *port = listenPort;
        *problem = listenProblem;
        return listenAnswered && listenProblem.isEmpty();
    }

    void close()
    {
        if (!proactor)
            return;
        // Disconnecting closes the listener and every connection, after which the proactor goes
        // inactive and run() returns, so the join ends. The proactor is freed only once no thread
        // uses it.
        pn_proactor_disconnect(proactor, nullptr);
        if (thread.joinable())
            thread.join();
        pn_proactor_free(proactor);
        proactor = nullptr;
    }

    // From the owner's thread: a request's response, to go out on its connection.
    void answered(quint64 peerId, quint64 requestId, const QByteArray &body)
    {
        // The peers map is shared with the proactor thread. The wake makes that thread run
        // takeAnswers() and flush() for this connection.
        std::lock_guard<std::mutex> lock(mutex);
        const auto found = peers.find(peerId);
        if (found == peers.end())
            return;   // the caller has gone
        found->second.answers.push_back({requestId, body});
        pn_connection_wake(found->second.connection);
    }

    bool usesTls() const { return tls != nullptr; }

private:
    struct Answer
    {
        quint64 request;
        QByteArray body;
    };
    // One accepted connection, found by the id that the owner's thread passes back with each
    // response.
    struct Peer
    {
        pn_connection_t *connection = nullptr;
        std::deque<Answer> answers;   // under the mutex
    };
    // What a response needs from its request, kept until the response is sent or the connection
    // closes.
    struct Request
    {
        std::string replyTo;
        bool gzip = false;
        pn_atom_t id {};           // the request's message id, the response's correlation id ...
        std::string idBytes;       // ... whose text or bytes are kept here
    };
    // Kept per connection and touched only on the proactor thread: the requests still awaiting a
    // response, by request id, and the responses taken from the peer but not yet sent.
    struct Waiting
    {
        std::map<quint64, Request> requests;
        std::deque<Answer> ready;
    };

    void run()
    {
        bool done = false;
        while (!done) {
            pn_event_batch_t *batch = pn_proactor_wait(proactor);
            while (pn_event_t *event = pn_event_batch_next(batch))
                done = dispatch(event) || done;
            // Each batch is handed back before the next wait. After the inactive event,
            // listenAnswered is set as well, so an open() that is still waiting returns early.
            pn_proactor_done(proactor, batch);
        }
        std::lock_guard<std::mutex> lock(mutex);
        listenAnswered = true;
        ended.notify_all();
    }

    // True when the loop is to end.
    bool dispatch(pn_event_t *event)
    {
        switch (pn_event_type(event)) {
        case PN_LISTENER_OPEN:
            listened(pn_event_listener(event), QString());
            break;
        case PN_LISTENER_CLOSE:
            listened(pn_event_listener(event), conditionText(pn_listener_condition(pn_event_listener(event))));
            break;
        case PN_LISTENER_ACCEPT:
            accept(pn_event_listener(event));
            break;
        case PN_CONNECTION_REMOTE_OPEN:
            // The caller's open is answered with the station handle as the container id.
            pn_connection_set_container(pn_event_connection(event), stationHandle.c_str());
            pn_connection_open(pn_event_connection(event));
            break;
        case PN_SESSION_REMOTE_OPEN:
            pn_session_open(pn_event_session(event));
            break;
        case PN_LINK_REMOTE_OPEN:
            openLink(pn_event_link(event));
            break;
        case PN_LINK_REMOTE_CLOSE:
            pn_link_close(pn_event_link(event));
            break;
        case PN_SESSION_REMOTE_CLOSE:
            pn_session_close(pn_event_session(event));
            break;
        case PN_CONNECTION_REMOTE_CLOSE:
            pn_connection_close(pn_event_connection(event));
            break;
        case PN_DELIVERY:
            delivery(pn_event_delivery(event));
            break;
        // Credit from a caller may let queued responses go out.
        case PN_LINK_FLOW:
            flush(pn_event_connection(event));
            break;
        case PN_CONNECTION_WAKE:
            takeAnswers(pn_event_connection(event));
            flush(pn_event_connection(event));
            break;
        // The transport's condition tells why the connection ended, including a refused login.
        case PN_TRANSPORT_CLOSED:
            closed(pn_event_connection(event), pn_transport_condition(pn_event_transport(event)));
            break;
        // No listener or connection is left, as happens after close() disconnects the proactor.
        case PN_PROACTOR_INACTIVE:
            return true;
        default:
            break;
        }
        return false;
    }

    void listened(pn_listener_t *opened, const QString &problem)
    {
        char host[256] = {};
        char port[32] = {};
        if (problem.isEmpty())
            pn_netaddr_host_port(pn_listener_addr(opened), host, sizeof host, port, sizeof port);
        std::lock_guard<std::mutex> lock(mutex);
        listenPort = QByteArray(port).toInt();
        // The first call records its outcome; later calls record only a problem, so a failing
        // close is reported without an empty problem clearing an earlier failure. The port is read
        // only when there is no problem, so a failing close sets it to 0.
        if (!listenAnswered || !problem.isEmpty())
            listenProblem = problem;
        listenAnswered = true;
        ended.notify_all();
    }

    void accept(pn_listener_t *from)
    {
        pn_connection_t *connection = pn_connection();
        pn_transport_t *transport = pn_transport();
        pn_transport_set_server(transport);
        // Every caller must authenticate. The SASL steps come from the plainLogin table, with this
        // engine's Login as context, and only PLAIN is offered.
        pn_transport_require_auth(transport, true);
        pn_sasl_t *sasl = pn_sasl(transport);
        pn_sasl_allowed_mechs(sasl, "PLAIN");
        // Without TLS the factory's network carries the login as the broker's does.
        pn_sasl_set_allow_insecure_mechs(sasl, true);
        pnx_sasl_set_implementation(transport, &plainLogin, &login);
        // With a TLS domain, the caller must also encrypt.
        if (tls) {
            pn_ssl_init(pn_ssl(transport), tls, nullptr);
            pn_transport_require_encryption(transport, true);
        }
        // The peer is registered under the mutex before the connection is handed to the proactor,
        // so answered() can find it once requests arrive.
        const quint64 id = ++lastPeer;
        {
            std::lock_guard<std::mutex> lock(mutex);
            peers[id].connection = connection;
        }
        peerOf[connection] = id;
        pn_listener_accept2(from, connection, transport);
    }

    // Requests come to the station's handle; responses go out on links the callers open to
    // their reply-to addresses, settled as they are sent.
    void openLink(pn_link_t *link)
    {
        // Mirroring the caller's source and target echoes back the addresses it asked for.
        pn_terminus_copy(pn_link_source(link), pn_link_remote_source(link));
        pn_terminus_copy(pn_link_target(link), pn_link_remote_target(link));
        if (pn_link_is_receiver(link)) {
            const char *target = pn_terminus_get_address(pn_link_remote_target(link));
            // A receiver for a named address other than the station handle is opened and closed at
            // once with amqp:not-found, so the caller learns why. An empty or missing target is
            // taken as the station.
            if (target && *target && stationHandle != target) {
                pn_condition_format(pn_link_condition(link), "amqp:not-found",
                                    "requests to this station go to %s", stationHandle.c_str());
                pn_link_open(link);
                pn_link_close(link);
                return;
            }
            pn_link_open(link);
            // Gives the caller credit for linkCredit requests.
            pn_link_flow(link, linkCredit);
            return;
        }
        // Response links send pre-settled, so the caller's disposition is never waited for.
        pn_link_set_snd_settle_mode(link, PN_SND_SETTLED);
        pn_link_open(link);
    }

    void delivery(pn_delivery_t *delivery)
    {
        pn_link_t *link = pn_delivery_link(delivery);
        // On a sender, a delivery that the caller has updated is settled here.
        if (pn_link_is_sender(link)) {
            if (pn_delivery_updated(delivery))
                pn_delivery_settle(delivery);
            return;
        }
        // Only complete messages are read; a partial one comes back as a later delivery event.
        if (!pn_delivery_readable(delivery) || pn_delivery_partial(delivery))
            return;
        std::vector<char> bytes(pn_delivery_pending(delivery));
        const ssize_t read = pn_link_recv(link, bytes.data(), bytes.size());
        pn_link_advance(link);
        pn_message_t *message = pn_message();
        const bool decoded = read >= 0 && pn_message_decode(message, bytes.data(), size_t(read)) == 0;
        // Each request is accepted or rejected and settled before it is answered, so a later
        // failure in answering is not reported on this delivery.
        pn_delivery_update(delivery, decoded ? PN_ACCEPTED : PN_REJECTED);
        pn_delivery_settle(delivery);
        // Credit is topped back up to linkCredit once it falls below half: at 49 the caller gets
        // 51 more.
        if (pn_link_credit(link) < linkCredit / 2)
            pn_link_flow(link, linkCredit - pn_link_credit(link));
        if (decoded)
            take(pn_session_connection(pn_link_session(link)), message);
        pn_message_free(message);
    }

    // The request is answered on the owner's thread, as it may touch the station.
    void take(pn_connection_t *connection, pn_message_t *message)
    {
        const auto peer = peerOf.find(connection);
        if (peer == peerOf.end())
            return;
        Request request;
        // A missing reply-to is kept as empty, which lets replyLink() fall back to any sender
        // link.
        request.replyTo = pn_message_get_reply_to(message) ? pn_message_get_reply_to(message) : "";
        const char *encoding = pn_message_get_content_encoding(message);
        QByteArray body = bodyOf(message);
        // A body counts as gzip by its content encoding or by its own bytes. One that fails to
        // decompress is passed on empty.
        request.gzip = (encoding && qstricmp(encoding, "gzip") == 0) || CfxGzip::looksCompressed(body);
        if (request.gzip && CfxGzip::decompress(body, &body) != CfxGzip::Outcome::Unpacked)
            body.clear();
        request.id = pn_message_get_id(message);
        // The id's text or bytes point into the message, which delivery() frees after this
        // returns, so they are copied; send() points the correlation id at the copy.
        if (request.id.type == PN_STRING || request.id.type == PN_BINARY || request.id.type == PN_SYMBOL)
            request.idBytes.assign(request.id.u.as_bytes.start, request.id.u.as_bytes.size);
        const quint64 requestId = ++lastRequest;
        // Request ids rise across all connections, so one id never names two requests.
        waiting[peer->second].requests[requestId] = request;
        // Posted to the owner: a call still queued when the owner goes is dropped with it, and
        // the owner ends this thread before it goes.
        CfxEndpoint *const target = owner;
        const quint64 peerId = peer->second;
        // The lambda captures copies, so the body outlives the message; answer() runs later on the
        // owner's thread.
        QMetaObject::invokeMethod(
            owner, [target, peerId, requestId, body] { target->answer(peerId, requestId, body); }, Qt::QueuedConnection);
    }

    // Runs on the wake: moves the owner's responses from the shared peer into this connection's
    // ready queue under the mutex, keeping their order.
    void takeAnswers(pn_connection_t *connection)
    {
        const auto peer = peerOf.find(connection);
        if (peer == peerOf.end())
            return;
        std::lock_guard<std::mutex> lock(mutex);
        std::deque<Answer> &answers = peers[peer->second].answers;
        for (Answer &answer : answers)
            waiting[peer->second].ready.push_back(std::move(answer));
        answers.clear();
    }

    pn_link_t *replyLink(pn_connection_t *connection, const std::string &replyTo) const
    {
        pn_link_t *any = nullptr;
        for (pn_link_t *link = pn_link_head(connection, PN_LOCAL_ACTIVE); link;
             link = pn_link_next(link, PN_LOCAL_ACTIVE)) {
            if (!pn_link_is_sender(link))
                continue;
            const char *target = pn_terminus_get_address(pn_link_remote_target(link));
            if (target && replyTo == target)
                return link;
            if (!any)
                any = link;
        }
        // A request with no reply-to goes out on the first active sender. One whose reply-to has
        // no matching link gets no link, and flush() drops its response.
        return replyTo.empty() ? any : nullptr;
    }

    // Sends the answers ready, in order, as far as the callers' links give credit.
    void flush(pn_connection_t *connection)
    {
        const auto peer = peerOf.find(connection);
        if (peer == peerOf.end())
            return;
        Waiting &queue = waiting[peer->second];
        while (!queue.ready.empty()) {
            const Answer &answer = queue.ready.front();
            const auto found = queue.requests.find(answer.request);
            // A response whose request is gone is skipped.
            if (found == queue.requests.end()) {
                queue.ready.pop_front();
                continue;
            }
            pn_link_t *link = replyLink(connection, found->second.replyTo);
            // Responses leave strictly in order: one that waits for credit holds back every
            // response behind it, even those bound for other links.
            if (link && pn_link_credit(link) <= 0)
                return;   // sent when the caller gives credit
            if (!link)
                Trace::line(cfxTrace(), QStringLiteral("MES request: no link to the reply-to address %1; the response is "
                                                       "dropped")
                                            .arg(QString::fromStdString(found->second.replyTo)));
            else
                send(link, found->second, answer.body);
            // Whether sent or dropped, the request and its response are removed.
            queue.requests.erase(found);
            queue.ready.pop_front();
        }
    }

    void send(pn_link_t *link, const Request &request, const QByteArray &json)
    {
        // The response is compressed only when the request was.
        const QByteArray body = request.gzip ? CfxGzip::compress(json) : json;
        pn_message_t *message = pn_message();
        // Each response gets a fresh UUID as its message id. Its subject is the MessageName of the
        // response JSON, which is empty when the JSON has none.
        const std::string id = utf8(QUuid::createUuid().toString(QUuid::WithoutBraces));
        pn_data_put_string(pn_message_id(message), pn_bytes(id.size(), id.c_str()));
        pn_atom_t correlation = request.id;
        if (!request.idBytes.empty())
            correlation.u.as_bytes = pn_bytes(request.idBytes.size(), request.idBytes.data());
        pn_message_set_correlation_id(message, correlation);
        if (!request.replyTo.empty())
            pn_message_set_address(message, request.replyTo.c_str());
        const std::string name =
            utf8(QJsonDocument::fromJson(json).object().value(QStringLiteral("MessageName")).toString());
        pn_message_set_subject(message, name.c_str());
        pn_message_set_content_type(message, "application/json");
        if (request.gzip)
            pn_message_set_content_encoding(message, "gzip");
        pn_message_set_inferred(message, true);
        pn_data_put_binary(pn_message_body(message), pn_bytes(size_t(body.size()), body.constData()));
        // Delivery tags count up across every link of the engine.
        const quint64 tag = ++lastDelivery;
        pn_delivery_t *delivery = pn_delivery(link, pn_dtag(reinterpret_cast<const char *>(&tag), sizeof tag));
        pn_rwbytes_t buffer {0, nullptr};
        // pn_message_send encodes into a buffer that it allocates; the buffer is freed here once
        // the message is sent.
        pn_message_send(message, link, &buffer);
        std::free(buffer.start);
        pn_message_free(message);
        // The link sends settled: the caller's response is not waited for.
        pn_delivery_settle(delivery);
    }

    void closed(pn_connection_t *connection, pn_condition_t *condition)
    {
        const QString why = conditionText(condition);
        // Refused logins are traced by matching the condition text; other endings leave no trace.
        if (why.contains(QLatin1String("unauthorized")) || why.contains(QLatin1String("Authentication failed")))
            Trace::line(cfxTrace(), QStringLiteral("MES request: a caller's login was refused (%1)").arg(why));
        const auto peer = peerOf.find(connection);
        if (peer == peerOf.end())
            return;
        // Once the peer is erased, answered() drops any responses still coming for this
        // connection.
        waiting.erase(peer->second);
        {
            std::lock_guard<std::mutex> lock(mutex);
            peers.erase(peer->second);
        }
        peerOf.erase(peer);
    }

    const std::string stationHandle;
    const std::string address;
    CfxEndpoint *const owner;
    Login login;
    // Non-null only when a certificate was given; accept() then puts every transport under TLS
    // with it.
    pn_ssl_domain_t *tls = nullptr;
    QString tlsProblem;
    pn_proactor_t *proactor = nullptr;
    pn_listener_t *listener = nullptr;
    std::thread thread;
    quint64 lastPeer = 0;
    quint64 lastRequest = 0;
    quint64 lastDelivery = 0;
    // Proactor-thread maps: from a connection to its peer id, and from a peer id to its waiting
    // requests.
    std::map<pn_connection_t *, quint64> peerOf;
    std::map<quint64, Waiting> waiting;

    // The mutex guards the members below it, which open(), answered() and the proactor thread
    // share; ended signals each change of listenAnswered.
    std::mutex mutex;
    std::condition_variable ended;
    std::map<quint64, Peer> peers;
    bool listenAnswered = false;
    int listenPort = 0;
    QString listenProblem;
};

CfxEndpoint::CfxEndpoint(const CfxSettings &settings, const CfxStation &station, QObject *parent)
    : QObject(parent), settings(settings), station(station)
{
}

CfxEndpoint::~CfxEndpoint()
{
    stop();
}

CfxEndpointIdentity CfxEndpoint::identityOf(const CfxSettings &settings, int port, bool tls)
{
    CfxEndpointIdentity identity;
    identity.handle = settings.handle;
    const QString host = settings.listen.section(QLatin1Char(':'), 0, -2);
    identity.requestUri = QStringLiteral("%1://%2:%3")
                              .arg(tls ? QStringLiteral("amqps") : QStringLiteral("amqp"),
                                   host.isEmpty() || host == QLatin1String("0.0.0.0") ? RecordSettings::hostName() : host)
                              .arg(port);
    identity.vendor = ToolSettings::organisation();
    identity.model = ToolSettings::application();
    identity.softwareVersion = RecordSettings::appVersion();
    return identity;
}

bool CfxEndpoint::start()
{
    // An endpoint that is already listening returns true at once; one whose settings don't listen
    // returns false without a problem.
    if (listening || !settings.listening())
        return listening;
    CfxCredentials credentials;
    QString problem;
    // Callers log in with the file's user, so a file and a user are both required. A failed read
    // leaves its own reason in problem.
    if (settings.credentialsFile.isEmpty())
        problem = tr("The MES request endpoint on %1 needs cfx/credentials: callers log in with its user and "
                     "password.")
                      .arg(settings.listen);
    else if (CfxCredentials::read(settings.credentialsFile, &credentials, &problem) && !credentials.hasLogin())
        problem = tr("The MES credentials file %1 has no user: callers of the request endpoint log in with it.")
                      .arg(settings.credentialsFile);
    if (!problem.isEmpty()) {
        setProblem(problem);
        return false;
    }
    // The engine is created only after the credentials pass, and it is discarded when it cannot
    // listen, so stop() has nothing to close.
    engine = std::make_shared<Engine>(settings, credentials, this);
    int port = 0;
    if (!engine->open(&port, &problem)) {
        engine.reset();
        setProblem(tr("The MES request endpoint cannot listen on %1: %2").arg(settings.listen, problem));
        return false;
    }
    boundPort = port;
    // The response builder gets the bound port and whether TLS is on, so the identity it reports
    // matches the listener.
    requests = std::make_unique<CfxRequests>(identityOf(settings, port, engine->usesTls()), station);
    listening = true;
    Trace::line(cfxTrace(), QStringLiteral("MES: taking requests on %1 (port %2)").arg(settings.listen).arg(port));
    // A successful start clears any earlier problem.
    setProblem(QString());
    return true;
}

void CfxEndpoint::stop()
{
    if (!engine)
        return;
    // close() joins the proactor thread, so no new request is posted after this; posted calls that
    // still run find no engine and return.
    engine->close();
    engine.reset();
    listening = false;
}

void CfxEndpoint::answer(quint64 peer, quint64 request, const QByteArray &body)
{
    // Runs on the owner's thread for each posted request.
    if (!engine || !requests)
        return;
    const QByteArray response = requests->answer(body);
    engine->answered(peer, request, response);
    // The signal carries the request's MessageName, not the response's.
    emit answered(QJsonDocument::fromJson(body).object().value(QStringLiteral("MessageName")).toString());
}

void CfxEndpoint::setProblem(const QString &problem)
{
    // Each new problem is traced and signalled once; an empty problem is signalled but not traced.
    if (problem == lastProblem)
        return;
    lastProblem = problem;
    if (!problem.isEmpty())
        Trace::line(cfxTrace(), QStringLiteral("MES: %1").arg(problem));
    emit problemChanged(problem);
}

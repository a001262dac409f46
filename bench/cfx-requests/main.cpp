// The station's MES request endpoint under a run of requests: an in-process endpoint on a free
// loopback port, and a Proton C++ client on a thread of its own that sends CFX.AreYouThereRequest
// one after another over one connection, each as soon as the previous response came, and times
// each round trip. Prints the median and the 99th percentile in milliseconds.
//
//   bench-cfx-requests [--count N]
#include "cfx/CfxEndpoint.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QUuid>

#include <proton/connection.hpp>
#include <proton/connection_options.hpp>
#include <proton/container.hpp>
#include <proton/delivery.hpp>
#include <proton/message.hpp>
#include <proton/message_id.hpp>
#include <proton/messaging_handler.hpp>
#include <proton/receiver_options.hpp>
#include <proton/sender.hpp>
#include <proton/target_options.hpp>
#include <proton/tracker.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

namespace {
// The endpoint's handle: it is the CFX Target of every request, and through utf8Handle the address
// that both AMQP links attach to.
const QString handle = QStringLiteral("Corvane.ledconfig.BENCH");
using Clock = std::chrono::steady_clock;

// Keeps exactly one request in flight over one connection: each response records a round trip and
// sends the next request, until count times are recorded and the connection is closed. main reads
// milliseconds and error only after the container's run has returned on the client thread.
class Caller : public proton::messaging_handler
{
public:
    Caller(std::string url, std::string user, std::string password, int count)
        : url(std::move(url)), user(std::move(user)), password(std::move(password)), count(count)
    {
        // Built once: every send reuses the same compact JSON bytes and the same RequestID, and
        // only the AMQP message id changes from request to request.
        const QJsonObject request{{"MessageName", "CFX.AreYouThereRequest"},
                                  {"Version", "1.7"},
                                  {"Source", "MES.Bench.1"},
                                  {"Target", handle},
                                  {"RequestID", "REQUEST-BENCH"},
                                  {"MessageBody", QJsonObject{{"$type", "CFX.AreYouThereRequest, CFX"}}}};
        body = QJsonDocument(request).toJson(QJsonDocument::Compact).toStdString();
    }

    // Round-trip times in arrival order; its size is also the number of responses so far and the
    // id of the next request.
    std::vector<double> milliseconds;
    // The text of the last error condition; a later error overwrites an earlier one, and main
    // prints it when responses are missing.
    std::string error;

private:
    // sasl_allow_insecure_mechs lets PLAIN send the password over a connection without TLS. The
    // receiver's source is the handle and its target is replyTo, the same address every request
    // names in reply_to.
    void on_container_start(proton::container &container) override
    {
        proton::connection_options options;
        options.user(user).password(password).sasl_allowed_mechs("PLAIN").sasl_allow_insecure_mechs(true);
        proton::connection connection = container.connect(url, options);
        connection.open_receiver(utf8Handle(), proton::receiver_options().target(
                                                   proton::target_options().address(replyTo)));
        sender = connection.open_sender(utf8Handle());
    }

    void on_sendable(proton::sender &) override
    {
        // on_sendable can fire again whenever credit is refreshed; the flag lets only the first
        // one start the chain, so a single request stays outstanding.
        if (!started) {
            started = true;
            sendNext();
        }
    }

    void on_message(proton::delivery &delivery, proton::message &) override
    {
        // Any delivery closes one round trip, timed from the single sentAt of the request last
        // sent; the message content is not looked at.
        milliseconds.push_back(std::chrono::duration<double, std::milli>(Clock::now() - sentAt).count());
        // Closing the connection after the count-th response lets proton's container run return,
        // which ends the client thread.
        if (int(milliseconds.size()) >= count)
            delivery.connection().close();
        else
            sendNext();
    }

    void on_error(const proton::error_condition &condition) override { error = condition.what(); }

    void sendNext()
    {
        // The body is sent as binary with inferred set, so it travels as a data section and not as
        // an AMQP string. The id is the number of responses so far, e.g. "3" for the fourth
        // request. sentAt is taken right before send, so each time includes the library's send
        // path.
        proton::message request;
        request.body(proton::binary(body.begin(), body.end()));
        request.inferred(true);
        request.reply_to(replyTo);
        request.id(proton::message_id(std::to_string(milliseconds.size())));
        request.content_type("application/json");
        sentAt = Clock::now();
        sender.send(request);
    }

    static std::string utf8Handle() { return handle.toStdString(); }

    const std::string url;
    const std::string user;
    const std::string password;
    const int count;
    // Fresh for each Caller, so this run's replies have an address no other run uses.
    const std::string replyTo = "bench-" + QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
    std::string body;
    proton::sender sender;
    bool started = false;
    Clock::time_point sentAt;
};

// Takes values by copy, so sorting leaves the caller's order untouched. index is share*(n-1)
// rounded to nearest and clamped to n-1: for 1000 values, 0.99 gives 989.51, so index 989 (the
// 990th smallest), and 0.5 gives 500. The vector must not be empty; main calls this only after at
// least count (at least 1) times came.
double percentile(std::vector<double> values, double share)
{
    std::sort(values.begin(), values.end());
    const size_t index = std::min(values.size() - 1, size_t(share * double(values.size() - 1) + 0.5));
    return values.at(index);
}
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({"count", "requests to send (1000)", "N", "1000"});
    parser.process(app);
    // toInt gives 0 for text that is not a number; qMax turns that and any negative value into 1.
    const int count = qMax(1, parser.value("count").toInt());

    // Declared before the endpoint, so the directory and the credentials file in it are removed
    // only after the endpoint is destroyed.
    QTemporaryDir folder;
    // A random password for each run, written to the file the endpoint reads as user mes and also
    // handed to the client.
    const QString password = QUuid::createUuid().toString(QUuid::WithoutBraces);
    QFile credentials(folder.filePath("credentials"));
    if (!credentials.open(QIODevice::WriteOnly))
        return 1;
    credentials.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    credentials.write(QStringLiteral("user=mes\npassword=%1\n").arg(password).toUtf8());
    credentials.close();

    CfxSettings settings;
    settings.handle = handle;
    // Port 0 lets the system choose a free port; endpoint.port() reports the one chosen for the
    // client's URL.
    settings.listen = QStringLiteral("127.0.0.1:0");
    settings.credentialsFile = credentials.fileName();
    CfxStation station;
    station.headCount = [] { return 1; };
    CfxEndpoint endpoint(settings, station);
    if (!endpoint.start()) {
        std::fprintf(stderr, "%s\n", qPrintable(endpoint.problem()));
        return 1;
    }

    Caller caller(QStringLiteral("amqp://127.0.0.1:%1").arg(endpoint.port()).toStdString(), "mes",
                  password.toStdString(), count);
    // The endpoint runs on Qt's event loop in the main thread and the client on proton's container
    // in this thread. When run returns, because the connection closed or failed, a queued invoke
    // from this thread ends app.exec.
    std::thread client([&caller, &app] {
        proton::container(caller).run();
        QMetaObject::invokeMethod(&app, &QCoreApplication::quit, Qt::QueuedConnection);
    });
    app.exec();
    client.join();
    // A failed connection ends run early, leaving fewer times than count; error then holds
    // proton's reason, if it reported one.
    if (int(caller.milliseconds.size()) < count) {
        std::fprintf(stderr, "only %zu of %d responses came: %s\n", caller.milliseconds.size(), count,
                     caller.error.c_str());
        return 1;
    }
    std::printf("requests %d over one connection\n", count);
    std::printf("median %.3f ms, 99th percentile %.3f ms\n", percentile(caller.milliseconds, 0.5),
                percentile(caller.milliseconds, 0.99));
    return 0;
}

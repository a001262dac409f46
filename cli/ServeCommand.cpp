// ledconfig-cli serve: the line dashboard on this machine (see DashboardServer).
#include "base/ToolSettings.h"
#include "cli/CliLink.h"
#include "cli/Commands.h"
#include "cli/DashboardServer.h"
#include "records/ProductionRecord.h"

#include <csignal>
#include <cstdio>
#include <thread>
#include <unistd.h>

namespace {
int stopPipe[2] = {-1, -1};

// Only a byte into the pipe: the main thread, waiting on the other end, stops the server.
void onStopSignal(int)
{
    const char byte = 1;
    const ssize_t ignored = ::write(stopPipe[1], &byte, 1);
    (void)ignored;
}

bool watchStopSignals()
{
    if (::pipe(stopPipe) != 0)
        return false;
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    return ::sigaction(SIGINT, &action, nullptr) == 0 && ::sigaction(SIGTERM, &action, nullptr) == 0;
}

void waitForStopSignal()
{
    char byte = 0;
    while (::read(stopPipe[0], &byte, 1) < 0 && errno == EINTR) {
    }
}

void err(const QString &text)
{
    std::fprintf(stderr, "%s\n", qPrintable(text));
    std::fflush(stderr);
}
}

int Commands::serve(const QCommandLineParser &options)
{
    const ListenAddress address = DashboardRequest::listenAddressOf(options.value(QStringLiteral("listen")));
    if (!address.error.isEmpty()) {
        err(address.error);
        return CliLink::Usage;
    }
    // The figures of the line are for the line's own people: another machine reaches them only
    // when the settings say so.
    if (!DashboardRequest::isLoopback(address.host) && !ToolSettings::dashboardAllowsNetwork()) {
        err(QStringLiteral("Refusing to listen on %1: it can be reached from other machines. Set "
                           "dashboard/allowNetwork=true in the settings to allow it.")
                .arg(address.host));
        return CliLink::Usage;
    }
    if (!watchStopSignals()) {
        err(QStringLiteral("Cannot watch for Ctrl-C."));
        return CliLink::Usage;
    }
    ProductionRecord record;
    DashboardServer server(record);
    QString problem;
    if (!server.bind(address, &problem)) {
        err(problem);
        return CliLink::Usage;
    }
    const QString host = address.host.contains(QLatin1Char(':')) ? QStringLiteral("[%1]").arg(address.host) : address.host;
    std::printf("Serving the line dashboard on http://%s:%d/ (Ctrl-C ends)\n", qPrintable(host), server.port());
    std::fflush(stdout);
    std::thread serving([&server] { server.run(); });
    server.waitUntilRunning();
    waitForStopSignal();
    server.stop();
    serving.join();
    return CliLink::Success;
}

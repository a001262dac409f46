// ledconfig-cli serve: the line dashboard on this machine (see DashboardServer).
#include "base/ToolSettings.h"
#include "cli/CliLink.h"
#include "cli/Commands.h"
#include "cli/DashboardServer.h"
#include "cli/StopSignals.h"
#include "records/ProductionRecord.h"

#include <cstdio>
#include <thread>

namespace {
void err(const QString &text)
{
    std::fprintf(stderr, "%s\n", qPrintable(text));
    std::fflush(stderr);
}
}

int Commands::serve(const QCommandLineParser &options)
{
    // listenAddressOf reads the --listen text; a bare port means 127.0.0.1.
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
    // The handlers are installed before the server starts, so Ctrl-C writes into the pipe instead
    // of ending the process mid-request.
    if (!StopSignals::watch()) {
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
    // stop() before run takes requests would not end it, and join would then wait forever.
    server.waitUntilRunning();
    // Blocks until a SIGINT or SIGTERM byte arrives.
    StopSignals::take();
    server.stop();
    serving.join();
    return CliLink::Success;
}

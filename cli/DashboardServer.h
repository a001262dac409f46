// The line dashboard over HTTP (cpp-httplib): the page, its script, Chart.js from the system's
// libjs-chart.js, and the figures of the production record as JSON. Read-only: GET and HEAD
// only, every other method is answered 405; a Host header that names another server, 421 (see
// DashboardRequest::isOwnHost). Each connection has time limits (BoundedHttpServer), so slow
// clients hold none of the server's threads for long. Requests are served on its threads; each
// figures look-up runs on the production record's own thread (ProductionRecord::figuresOf), one
// after another, so no connection is shared between threads.
#pragma once

#include "cli/DashboardRequest.h"

#include <QString>

#include <memory>

class ProductionRecord;

class DashboardServer
{
public:
    explicit DashboardServer(ProductionRecord &record);
    ~DashboardServer();
    DashboardServer(const DashboardServer &) = delete;
    DashboardServer &operator=(const DashboardServer &) = delete;

    // Takes the address; false and why not in words when it cannot.
    bool bind(const ListenAddress &address, QString *error);
    // The port bound (the one chosen when 0 was asked for).
    int port() const;
    // Serves until stop() is called.
    void run();
    // Returns once run() takes requests: a stop() before that would not end it.
    void waitUntilRunning() const;
    // Ends run(); safe from another thread.
    void stop();

    // How long a request waits for the record before it answers 503.
    static constexpr int recordWaitMs = 30000;

private:
    struct Parts;
    std::unique_ptr<Parts> parts;
};

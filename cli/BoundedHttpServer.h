// cpp-httplib's server with time limits on each connection, so that no client holds one of its
// few threads for long: a request must arrive whole (request line and headers) within
// requestSeconds of its first byte, however slowly it trickles in; an answer must be taken
// within answerSeconds; a connection idle for the keep-alive time (1 s) is closed. httplib
// itself only bounds each single read, which a client sending a byte now and then never hits.
// It also takes its port alone: a second server on the same port fails to bind instead of
// sharing the requests (httplib's own sockets allow that with SO_REUSEPORT).
#pragma once

#include <httplib.h>

class BoundedHttpServer : public httplib::Server
{
public:
    static constexpr int threadCount = 8;
    static constexpr int requestSeconds = 5;
    static constexpr int answerSeconds = 10;
    static constexpr int keepAliveSeconds = 1;

    BoundedHttpServer();

private:
    // Serves the requests of one connection, each under the limits above, then closes it.
    bool process_and_close_socket(socket_t sock) override;
};

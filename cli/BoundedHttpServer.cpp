#include "cli/BoundedHttpServer.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <chrono>
#include <cstring>

namespace {
using Clock = std::chrono::steady_clock;

// Waits until the socket is ready for events, at most until the deadline.
bool waitFor(socket_t sock, short events, Clock::time_point deadline)
{
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return false;
        pollfd ready{sock, events, 0};
        const int count = ::poll(&ready, 1, static_cast<int>(left));
        if (count > 0)
            return true;
        if (count == 0 || errno != EINTR)
            return false;
    }
}

void addressOf(const sockaddr_storage &address, socklen_t length, std::string &ip, int &port)
{
    char host[NI_MAXHOST] = {};
    char service[NI_MAXSERV] = {};
    if (::getnameinfo(reinterpret_cast<const sockaddr *>(&address), length, host, sizeof host, service,
                      sizeof service, NI_NUMERICHOST | NI_NUMERICSERV) != 0)
        return;
    ip = host;
    port = std::atoi(service);
}

// The connection as httplib's request parser reads and writes it: reads wait no longer than the
// current request's deadline, writes no longer than its answer's.
class DeadlineStream : public httplib::Stream
{
public:
    explicit DeadlineStream(socket_t sock) : sock(sock) {}

    // A request begins: it must have arrived by readDeadline, its answer be taken by the
    // answer deadline, counted from its first write.
    void startRequest()
    {
        readDeadline = Clock::now() + std::chrono::seconds(BoundedHttpServer::requestSeconds);
        answerDeadline = Clock::time_point();
    }

    bool hasBytesAhead() const { return start < end; }

    // Whether the request's time ran out while it was read.
    bool overdue() const { return timedOut; }

    bool is_readable() const override
    {
        if (hasBytesAhead() || waitFor(sock, POLLIN, readDeadline))
            return true;
        timedOut = true;
        return false;
    }

    bool is_writable() const override { return waitFor(sock, POLLOUT, writeDeadline()); }

    ssize_t read(char *ptr, size_t size) override
    {
        if (start == end) {
            if (!is_readable())
                return -1;
            const ssize_t count = receive();
            if (count <= 0)
                return count;
            start = 0;
            end = static_cast<size_t>(count);
        }
        const size_t taken = std::min(size, end - start);
        std::memcpy(ptr, buffer + start, taken);
        start += taken;
        return static_cast<ssize_t>(taken);
    }

    ssize_t write(const char *ptr, size_t size) override
    {
        if (answerDeadline == Clock::time_point())
            answerDeadline = Clock::now() + std::chrono::seconds(BoundedHttpServer::answerSeconds);
        if (!is_writable())
            return -1;
        ssize_t sent;
        do
            sent = ::send(sock, ptr, size, MSG_NOSIGNAL);
        while (sent < 0 && errno == EINTR);
        return sent;
    }

    void get_remote_ip_and_port(std::string &ip, int &port) const override
    {
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        if (::getpeername(sock, reinterpret_cast<sockaddr *>(&address), &length) == 0)
            addressOf(address, length, ip, port);
    }

    void get_local_ip_and_port(std::string &ip, int &port) const override
    {
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        if (::getsockname(sock, reinterpret_cast<sockaddr *>(&address), &length) == 0)
            addressOf(address, length, ip, port);
    }

    socket_t socket() const override { return sock; }

private:
    Clock::time_point writeDeadline() const
    {
        return answerDeadline == Clock::time_point() ? Clock::now() + std::chrono::seconds(BoundedHttpServer::answerSeconds)
                                                     : answerDeadline;
    }

    ssize_t receive()
    {
        ssize_t count;
        do
            count = ::recv(sock, buffer, sizeof buffer, 0);
        while (count < 0 && errno == EINTR);
        return count;
    }

    socket_t sock;
    Clock::time_point readDeadline;
    mutable bool timedOut = false;
    Clock::time_point answerDeadline;
    // Bytes read ahead, which may already belong to the next request on the connection.
    char buffer[4096];
    size_t start = 0;
    size_t end = 0;
};

// Only SO_REUSEADDR, so that a restarted server binds at once while its old connections linger
// in TIME_WAIT; without SO_REUSEPORT a port another server listens on is refused.
void portOfItsOwn(socket_t sock)
{
    const int yes = 1;
    ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
}
}

BoundedHttpServer::BoundedHttpServer()
{
    new_task_queue = [] { return new httplib::ThreadPool(threadCount); };
    set_socket_options(portOfItsOwn);
    set_keep_alive_timeout(keepAliveSeconds);
}

bool BoundedHttpServer::process_and_close_socket(socket_t sock)
{
    DeadlineStream stream(sock);
    bool served = false;
    for (size_t left = keep_alive_max_count_; left > 0 && svr_sock_ != INVALID_SOCKET; --left) {
        // The next request's first byte, or the end of an idle connection.
        if (!stream.hasBytesAhead() &&
            !waitFor(sock, POLLIN, Clock::now() + std::chrono::seconds(keep_alive_timeout_sec_)))
            break;
        stream.startRequest();
        bool closed = false;
        served = process_request(stream, left == 1, closed, nullptr);
        // The rest of a request that ran out of time would be read as the next one.
        if (!served || closed || stream.overdue())
            break;
    }
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    return served;
}

// The least a sender can do with the MES's messages: one Proton C++ sender to the address that
// sends as much as the broker gives credit for and counts the accepts, nothing else; the rate
// the publisher is measured against.
#pragma once

#include "BenchBroker.h"

#include <QString>

#include <proton/connection.hpp>
#include <proton/message.hpp>
#include <proton/messaging_handler.hpp>
#include <proton/sender.hpp>

#include <chrono>
#include <vector>

class PlainSender : public proton::messaging_handler
{
public:
    PlainSender(const BenchBroker &broker, const QString &address, std::vector<proton::message> messages);

    // Sends every message and waits until the broker accepted each; false with the reason.
    bool run(QString *error);
    // From the container's start (the connection) to the last accept.
    double seconds() const;

private:
    void on_container_start(proton::container &container) override;
    void on_connection_open(proton::connection &connection) override;
    void on_sendable(proton::sender &sender) override;
    void on_tracker_accept(proton::tracker &tracker) override;
    void on_tracker_reject(proton::tracker &tracker) override;
    void on_tracker_release(proton::tracker &tracker) override;
    void on_error(const proton::error_condition &condition) override;
    void fail(const std::string &why);

    const BenchBroker &broker;
    const std::string address;
    const std::vector<proton::message> messages;
    proton::connection connection;
    size_t sent = 0;
    size_t accepted = 0;
    std::chrono::steady_clock::time_point startedAt;
    std::chrono::steady_clock::time_point finishedAt;
    std::string failure;
};

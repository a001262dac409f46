// Takes every message an address of the broker holds, as the MES would (accepting each), and
// keeps their UniqueIDs (the AMQP message id): whether a phase's messages all arrived, and an
// empty queue for the next phase. Ends once no message has come for a while: a short while once
// as many as expected have come, a long one before (a broker busy with a long queue pauses).
#pragma once

#include "BenchBroker.h"

#include <QString>

#include <proton/connection.hpp>
#include <proton/messaging_handler.hpp>

#include <chrono>
#include <set>
#include <string>

class QueueDrain : public proton::messaging_handler
{
public:
    QueueDrain(const BenchBroker &broker, const QString &address, int expected);

    // Runs until the queue has been idle; false with the reason in *error.
    bool run(QString *error);

    int received() const { return count; }
    const std::set<std::string> &uniqueIds() const { return ids; }

private:
    void on_container_start(proton::container &container) override;
    void on_connection_open(proton::connection &connection) override;
    void on_message(proton::delivery &delivery, proton::message &message) override;
    void on_error(const proton::error_condition &condition) override;
    void checkIdle();

    const BenchBroker &broker;
    const std::string address;
    const int expected;
    proton::connection connection;
    std::chrono::steady_clock::time_point lastMessage;
    std::set<std::string> ids;
    int count = 0;
    std::string failure;
};

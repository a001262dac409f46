/*
 * Receives from one address until it goes quiet. run() blocks in the Proton container; each
 * message raises the count and adds its id to a set. A check on the connection's work queue every
 * 200 ms closes the connection once no message has come for the idle limit, which ends run(). The
 * limit is 1 s once the count reaches expected and 20 s before that.
 */
#include "QueueDrain.h"

#include <proton/container.hpp>
#include <proton/error_condition.hpp>
#include <proton/message.hpp>
#include <proton/message_id.hpp>
#include <proton/receiver_options.hpp>
#include <proton/source_options.hpp>
#include <proton/work_queue.hpp>

namespace {
const proton::duration checkEvery(200);
// Once all expected messages came, a short silence ends the drain; before that, a long one is
// tolerated.
const std::chrono::milliseconds idleOnceAllCame(1000);
const std::chrono::milliseconds idleBefore(20000);
}

QueueDrain::QueueDrain(const BenchBroker &broker, const QString &address, int expected)
    : broker(broker), address(address.toStdString()), expected(expected)
{
}

bool QueueDrain::run(QString *error)
{
    proton::container container(*this);
    try {
        container.run();
    } catch (const std::exception &exception) {
        failure = exception.what();
    }
    // A count short of expected still returns true; the caller compares received() with what it
    // sent.
    if (failure.empty())
        return true;
    *error = QString::fromStdString(failure);
    return false;
}

void QueueDrain::on_container_start(proton::container &container)
{
    // The idle clock starts at connecting, so an empty queue ends after 20 s, or after 1 s when
    // expected is zero or less.
    lastMessage = std::chrono::steady_clock::now();
    connection = container.connect(broker.url().toStdString(), broker.connectionOptions());
}

// Attached as the publisher's sender is: RabbitMQ refuses a link to a /queue/ address whose
// durability differs from the queue's.
void QueueDrain::on_connection_open(proton::connection &opened)
{
    proton::source_options source =
        proton::source_options().durability_mode(proton::source::UNSETTLED_STATE).expiry_policy(proton::source::NEVER);
    // A window of 1000 lets the broker push up to 1000 messages ahead of the handler.
    opened.open_receiver(address, proton::receiver_options().source(source).credit_window(1000));
    opened.work_queue().schedule(checkEvery, [this] { checkIdle(); });
}

void QueueDrain::on_message(proton::delivery &, proton::message &message)
{
    ++count;
    // The set drops duplicates, so a message delivered twice makes uniqueIds().size() smaller than
    // received().
    ids.insert(proton::coerce<std::string>(message.id()));
    lastMessage = std::chrono::steady_clock::now();
}

void QueueDrain::on_error(const proton::error_condition &condition)
{
    failure = condition.what();
    if (connection && connection.active())
        connection.close();
}

void QueueDrain::checkIdle()
{
    // A closed connection, after an error or the idle close, stops the checks from rescheduling.
    if (!connection || !connection.active())
        return;
    // Example: with expected 500 and 499 received 5 s ago it keeps waiting; once the 500th has
    // come, 1 s of silence closes the connection.
    const std::chrono::milliseconds idle = count >= expected ? idleOnceAllCame : idleBefore;
    if (std::chrono::steady_clock::now() - lastMessage >= idle) {
        connection.close();
        return;
    }
    connection.work_queue().schedule(checkEvery, [this] { checkIdle(); });
}

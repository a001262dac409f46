/*
 * Sends a fixed list of messages over one Proton connection and times it. run() blocks while the
 * container drives the callbacks: the connection opens, a sender is attached, messages go out as
 * credit allows, and accepts are counted. The last accept stamps the finish time and closes the
 * connection, which lets the container return. A reject, release or error keeps the first reason
 * and closes the connection; run() turns that reason, or too few accepts, into false.
 */
#include "PlainSender.h"

#include <proton/container.hpp>
#include <proton/error_condition.hpp>
#include <proton/sender_options.hpp>
#include <proton/target_options.hpp>
#include <proton/tracker.hpp>

PlainSender::PlainSender(const BenchBroker &broker, const QString &address, std::vector<proton::message> messages)
    : broker(broker), address(address.toStdString()), messages(std::move(messages))
{
}

bool PlainSender::run(QString *error)
{
    proton::container container(*this);
    try {
        container.run();
    } catch (const std::exception &exception) {
        failure = exception.what();
    }
    // The container can end without an error while accepts are still short, for example when the
    // broker closes the connection.
    if (failure.empty() && accepted < messages.size())
        failure = "the connection ended before every message was accepted";
    if (failure.empty())
        return true;
    *error = QString::fromStdString(failure);
    return false;
}

double PlainSender::seconds() const
{
    // Meaningful only after run() returned true; until the last accept, finishedAt keeps its
    // default value.
    return std::chrono::duration<double>(finishedAt - startedAt).count();
}

void PlainSender::on_container_start(proton::container &container)
{
    startedAt = std::chrono::steady_clock::now();
    connection = container.connect(broker.url().toStdString(), broker.connectionOptions());
}

// The target as the publisher opens it.
void PlainSender::on_connection_open(proton::connection &opened)
{
    const proton::target_options target =
        proton::target_options().durability_mode(proton::target::UNSETTLED_STATE).expiry_policy(proton::target::NEVER);
    opened.open_sender(address, proton::sender_options().target(target));
}

void PlainSender::on_sendable(proton::sender &sender)
{
    // sent persists between calls, so each new grant of credit resumes where the previous one ran
    // out.
    while (sender.credit() > 0 && sent < messages.size())
        sender.send(messages[sent++]);
}

void PlainSender::on_tracker_accept(proton::tracker &tracker)
{
    // Only the accept that brings the count to the total stamps the time and closes.
    if (++accepted < messages.size())
        return;
    finishedAt = std::chrono::steady_clock::now();
    tracker.connection().close();
}

void PlainSender::on_tracker_reject(proton::tracker &) { fail("the broker refused a message"); }

void PlainSender::on_tracker_release(proton::tracker &) { fail("the broker released a message"); }

void PlainSender::on_error(const proton::error_condition &condition) { fail(condition.what()); }

void PlainSender::fail(const std::string &why)
{
    // Later failures keep the first reason, which is usually the cause.
    if (failure.empty())
        failure = why;
    if (connection && connection.active())
        connection.close();
}

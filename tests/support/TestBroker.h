// The RabbitMQ broker the test command starts for the MES publishing tests
// (scripts/test-rabbitmq.sh): where it is, from the test run's environment (LEDCONFIG_TEST_AMQP_*),
// halting and resuming it for an outage, and the messages a queue holds, drained with Proton's
// Python binding (tests/cfx/cfx_receive.py), one JSON object each.
#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

class TestBroker
{
public:
    static bool isSet();
    static QString url();
    static QString credentialsFile();
    // A queue address no other test uses ("/queue/<prefix>-<random>").
    static QString newAddress(const QString &prefix);
    static bool halt(QString *output);
    static bool resume(QString *output);
    // Every message the address holds, in order (each {subject, content_type, durable, body}),
    // waiting idleSeconds for more after the last; false with the reason in *error.
    static bool drain(const QString &address, QList<QJsonObject> *messages, QString *error, double idleSeconds = 1.5);

private:
    static bool control(const QString &command, QString *output);
};

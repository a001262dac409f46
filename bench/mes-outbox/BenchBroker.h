// The AMQP 1.0 broker the benchmark sends to: the one the LEDCONFIG_TEST_AMQP_* variables name
// (as the test command sets them), else a throw-away RabbitMQ of its own started with
// scripts/test-rabbitmq.sh in a temporary folder and stopped again at the end.
#pragma once

#include <QString>

#include <proton/connection_options.hpp>

class BenchBroker
{
public:
    BenchBroker() = default;
    ~BenchBroker();
    BenchBroker(const BenchBroker &) = delete;
    BenchBroker &operator=(const BenchBroker &) = delete;

    // Finds or starts the broker and reads its login; false with the reason in *error.
    bool open(QString *error);

    QString url() const { return brokerUrl; }
    QString credentialsFile() const { return credentials; }
    // The login every connection of the benchmark uses (PLAIN, as the publisher's).
    proton::connection_options connectionOptions() const;

private:
    bool startOwn(QString *error);
    bool readEnvFile(const QString &path, QString *error);
    static bool script(const QString &command, const QString &folder, QString *output);

    QString brokerUrl;
    QString credentials;
    QString ownFolder;   // set while a broker of its own runs
    QString user;
    QString password;
};

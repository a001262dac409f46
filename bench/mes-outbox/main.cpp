// Benchmark: a record file with many program runs waiting for the MES broker, published by the
// MES publisher (CfxPublisher) until its outbox is empty, against the very same messages sent by
// a plain Proton C++ sender that does nothing but send and count accepts. Prints both rates and
// their ratio against the goal; the queue is drained after each phase, and every message of a
// phase must have arrived (else exit code 1).
//   bench-mes-outbox [--runs N] [--keep FOLDER]
// The broker is the one LEDCONFIG_TEST_AMQP_* name, else one started for the benchmark.
#include "BenchBroker.h"
#include "PlainSender.h"
#include "QueueDrain.h"

#include "cfx/CfxMessages.h"
#include "cfx/CfxPublisher.h"
#include "records/MesOutbox.h"
#include "support/WaitingRuns.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QTemporaryDir>
#include <QUuid>

#include <proton/message_id.hpp>

#include <cstdio>
#include <limits>

namespace {
const QString handle = QStringLiteral("Corvane.ledconfig.BENCH");
const QString lane = QStringLiteral("1");
const QString readConnection = QStringLiteral("mes-outbox-bench");

void progress(const QString &text)
{
    std::fprintf(stderr, "%s\n", qPrintable(text));
}

// The runs as the publisher reads them from the file, and their messages.
bool waitingMessages(const QString &file, QVector<CfxMessage> *messages, int *runs, QString *error)
{
    bool read = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), readConnection);
        db.setDatabaseName(file);
        QVector<MesOutboxEntry> entries;
        MesOutbox outbox(db);
        read = db.open() && outbox.waiting(std::numeric_limits<int>::max(), 0, &entries);
        *error = db.lastError().text() + outbox.lastError().text();
        for (const MesOutboxEntry &entry : entries)
            *messages += CfxMessages::ofRun(entry.run, handle, lane);
        *runs = entries.size();
        db.close();
    }
    QSqlDatabase::removeDatabase(readConnection);
    return read;
}

int outboxSize(const QString &file)
{
    int count = -1;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), readConnection);
        db.setDatabaseName(file);
        if (db.open())
            MesOutbox(db).size(&count);
        db.close();
    }
    QSqlDatabase::removeDatabase(readConnection);
    return count;
}

// As the publisher sends a message: its UniqueID as the message id, the name as the subject,
// durable, the JSON as one data section.
proton::message amqpMessage(const CfxMessage &cfx)
{
    proton::message message;
    message.id(proton::message_id(cfx.uniqueId.toStdString()));
    message.subject(cfx.name.toStdString());
    message.content_type("application/json");
    message.durable(true);
    message.body(proton::binary(cfx.json.constData(), cfx.json.constData() + cfx.json.size()));
    message.inferred(true);
    return message;
}

// Seconds for the publisher to empty the outbox, from its start; negative when it did not.
double publish(const BenchBroker &broker, const QString &file, const QString &address, int messages, QString *error)
{
    CfxSettings settings;
    settings.broker = broker.url();
    settings.address = address;
    settings.handle = handle;
    settings.lane = lane;
    settings.credentialsFile = broker.credentialsFile();
    settings.recordFile = file;
    settings.retryMaxSeconds = 1;
    settings.heartbeatSeconds = 300;
    CfxPublisher publisher(settings);
    QElapsedTimer clock;
    clock.start();
    publisher.start();
    // Generous: a hundred messages a second at the least.
    const bool sent = publisher.waitUntilSent(qMax(120000, messages * 10));
    const double seconds = clock.nsecsElapsed() / 1e9;
    if (!sent)
        *error = QStringLiteral("the publisher did not empty the outbox: %1").arg(publisher.status().problem);
    return sent ? seconds : -1;
}

// Drains the queue; true when every one of the messages was among what it held.
bool drainedAll(const BenchBroker &broker, const QString &address, const QVector<CfxMessage> &messages, QString *error)
{
    QueueDrain drain(broker, address, messages.size());
    if (!drain.run(error))
        return false;
    int missing = 0;
    for (const CfxMessage &message : messages)
        missing += drain.uniqueIds().count(message.uniqueId.toStdString()) == 0 ? 1 : 0;
    if (missing > 0)
        *error = QStringLiteral("%1 of %2 messages did not arrive").arg(missing).arg(messages.size());
    return missing == 0;
}

void printRate(const char *what, int messages, double seconds)
{
    std::printf("%-20s %d messages in %.2f s: %.0f messages/s\n", what, messages, seconds, messages / seconds);
}
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Times the MES publisher against a plain AMQP sender."));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("runs"), QStringLiteral("Waiting program runs (default 10000)."), QStringLiteral("N"),
                      QStringLiteral("10000")});
    parser.addOption({QStringLiteral("keep"), QStringLiteral("Write the record file into this folder."),
                      QStringLiteral("FOLDER")});
    parser.process(app);
    const int runCount = parser.value(QStringLiteral("runs")).toInt();
    if (runCount < 1) {
        std::fprintf(stderr, "--runs: a number, 1 or more\n");
        return 2;
    }
    QTemporaryDir temporary;
    const QString folder = parser.isSet(QStringLiteral("keep")) ? parser.value(QStringLiteral("keep")) : temporary.path();
    const QString file = folder + QStringLiteral("/mes-outbox-bench.sqlite");
    QFile::remove(file);

    QString error;
    BenchBroker broker;
    if (!broker.open(&error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    progress(QStringLiteral("storing %1 waiting runs ...").arg(runCount));
    QVector<CfxMessage> messages;
    int runs = 0;
    if (!WaitingRuns::store(file, WaitingRuns::programRuns(runCount, QStringLiteral("bench")), &error)
        || !waitingMessages(file, &messages, &runs, &error)) {
        std::fprintf(stderr, "The record could not be made: %s\n", qPrintable(error));
        return 1;
    }
    const QString address = QStringLiteral("/queue/mes-outbox-bench-%1").arg(QUuid::createUuid().toString(QUuid::Id128).left(12));
    std::printf("runs %d, messages %d, broker %s, address %s\n", runs, int(messages.size()), qPrintable(broker.url()),
                qPrintable(address));

    progress(QStringLiteral("the MES publisher ..."));
    const double publisherSeconds = publish(broker, file, address, messages.size(), &error);
    if (publisherSeconds < 0 || outboxSize(file) != 0 || !drainedAll(broker, address, messages, &error)) {
        std::fprintf(stderr, "The publisher's phase failed: %s\n", qPrintable(error));
        return 1;
    }
    printRate("MES publisher", messages.size(), publisherSeconds);

    progress(QStringLiteral("the plain sender ..."));
    std::vector<proton::message> plain;
    plain.reserve(size_t(messages.size()));
    for (const CfxMessage &message : messages)
        plain.push_back(amqpMessage(message));
    PlainSender sender(broker, address, std::move(plain));
    if (!sender.run(&error) || !drainedAll(broker, address, messages, &error)) {
        std::fprintf(stderr, "The plain sender's phase failed: %s\n", qPrintable(error));
        return 1;
    }
    printRate("plain Proton sender", messages.size(), sender.seconds());

    const double ratio = 100.0 * sender.seconds() / publisherSeconds;
    std::printf("publisher / plain sender: %.0f %% (goal: at least 50 %%): %s\n", ratio, ratio >= 50 ? "met" : "not met");
    return 0;
}

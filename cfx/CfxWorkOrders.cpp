/*
 * Receives the MES's scheduling messages on a Qpid Proton container running on its own
 * std::thread, stores their orders in the station's SQLite record and tells the Qt side through
 * queued signals. CfxWorkOrders owns the thread and a shared Engine: start launches Engine::run,
 * and stop asks the loop to end, waits up to three seconds, then stops the container outright and
 * joins. Inside the engine a 200 ms tick drives reconnection with doubling backoff. Each delivery
 * is rejected, accepted or released by what CfxSchedule::read and the store made of it. The status
 * read by other threads sits under one mutex.
 */
#include "cfx/CfxWorkOrders.h"

#include "base/Trace.h"
#include "cfx/CfxConnection.h"
#include "cfx/CfxSchedule.h"
#include "records/RecordSchema.h"
#include "records/ScheduledOrders.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSqlDatabase>

#include <proton/connection.hpp>
#include <proton/connection_options.hpp>
#include <proton/container.hpp>
#include <proton/delivery.hpp>
#include <proton/error_condition.hpp>
#include <proton/message.hpp>
#include <proton/messaging_handler.hpp>
#include <proton/receiver.hpp>
#include <proton/receiver_options.hpp>
#include <proton/source_options.hpp>
#include <proton/transport.hpp>
#include <proton/work_queue.hpp>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

Q_DECLARE_LOGGING_CATEGORY(cfxTrace)

namespace {
// The loop's one timer: the next try to connect waits on it, and a stop ends within one tick.
constexpr std::chrono::milliseconds tickEvery(200);
using Clock = std::chrono::steady_clock;

std::string utf8(const QString &text)
{
    // toStdString yields UTF-8 bytes, the encoding Proton takes for addresses and container ids.
    return text.toStdString();
}

QString fromUtf8(const std::string &text)
{
    return QString::fromStdString(text);
}

// The body's bytes: CFX endpoints send their JSON as a data section; an AMQP string is taken too.
bool bodyBytes(const proton::message &message, QByteArray *bytes)
{
    const proton::value &body = message.body();
    // Data and string bodies are both copied into the QByteArray; any other AMQP type gives false
    // and the message is rejected.
    if (body.type() == proton::BINARY) {
        const proton::binary binary = proton::get<proton::binary>(body);
        *bytes = QByteArray(reinterpret_cast<const char *>(binary.data()), int(binary.size()));
        return true;
    }
    if (body.type() == proton::STRING) {
        const std::string text = proton::get<std::string>(body);
        *bytes = QByteArray(text.data(), int(text.size()));
        return true;
    }
    return false;
}
}

// Everything here runs on the container's thread, but for the members under the mutex.
class CfxWorkOrders::Engine : public proton::messaging_handler
{
public:
    Engine(const CfxSettings &settings, CfxWorkOrders *owner)
        : settings(settings), owner(owner), container(*this, "ledconfig-orders-" + utf8(settings.handle)),
          connectionName(QStringLiteral("cfx-orders-%1").arg(quintptr(this), 0, 16))
    {
        // With auto_stop off the container keeps running after its last connection closes, so the
        // retry loop survives; only endLoop or awaitEnd stop it.
        container.auto_stop(false);
    }

    void run()
    {
        try {
            // Blocks until the container stops; a Proton exception ends the receiver and is shown
            // as a lasting problem.
            container.run();
        } catch (const std::exception &error) {
            setProblem(tr("The MES work order receiver stopped: %1").arg(QString::fromLocal8Bit(error.what())), true);
        }
        // The record connection was made on this thread, so it is closed and removed here before
        // the thread ends.
        if (QSqlDatabase::contains(connectionName)) {
            QSqlDatabase::database(connectionName, false).close();
            QSqlDatabase::removeDatabase(connectionName);
        }
        std::lock_guard<std::mutex> lock(mutex);
        // running is cleared under the mutex before notifying, so awaitEnd's predicate sees it.
        running = false;
        status.connected = false;
        ended.notify_all();
    }

    void requestStop()
    {
        std::lock_guard<std::mutex> lock(mutex);
        // The stop is scheduled as work so endLoop runs on the container's thread; once run has
        // returned, nothing is scheduled.
        if (running)
            container.schedule(proton::duration(0), proton::work([this] { endLoop(); }));
    }

    void awaitEnd(int timeoutMs)
    {
        std::unique_lock<std::mutex> lock(mutex);
        // If the loop has not ended in time, the container is stopped directly from the calling
        // thread.
        if (!ended.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return !running; }))
            container.stop();
    }

    CfxWorkOrders::Status snapshot() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return status;
    }

private:
    // ---- the connection -------------------------------------------------------------------

    void on_container_start(proton::container &) override
    {
        // Connects at once, then starts the tick that carries every later retry.
        connect();
        tick();
    }

    void tick()
    {
        // Once ending, the tick is not rescheduled, so no timer keeps the loop alive.
        if (loopEnding)
            return;
        // retryLater only marks connectDue and a time; the reconnect happens here, at most one
        // tick late.
        if (connectDue && Clock::now() >= connectAt) {
            connectDue = false;
            connect();
        }
        container.schedule(proton::duration(tickEvery.count()), [this] { tick(); });
    }

    void endLoop()
    {
        // Set before stopping so that failed and on_transport_close, which may run as connections
        // close, neither report nor retry.
        loopEnding = true;
        container.stop();
    }

    void connect()
    {
        proton::connection_options options;
        QString problem;
        // Options that cannot be built are a lasting problem and wait the longest interval before
        // the next try.
        if (!CfxConnection::options(settings, &options, &user, &problem)) {
            setProblem(problem, true);
            retryLater(true);
            return;
        }
        try {
            container.connect(utf8(settings.broker), options);
        } catch (const std::exception &error) {
            setProblem(tr("The MES broker %1 cannot be used: %2").arg(settings.broker, QString::fromLocal8Bit(error.what())),
                       true);
            retryLater(true);
        }
    }

    // As the publisher's sender attaches: RabbitMQ declares the queue of a /queue/ address
    // durable for a durable terminus. A message is settled only once it is stored.
    void on_connection_open(proton::connection &connection) override
    {
        // UNSETTLED_STATE with a NEVER expiry asks for a durable source kept across disconnects,
        // so orders not yet settled are delivered again.
        proton::source_options source =
            proton::source_options().durability_mode(proton::source::UNSETTLED_STATE).expiry_policy(proton::source::NEVER);
        // auto_accept is off so each delivery is settled only in on_message, after storing; a
        // credit of 10 bounds how many are in flight.
        connection.open_receiver(utf8(settings.workOrdersAddress),
                                 proton::receiver_options().source(source).auto_accept(false).credit_window(10));
    }

    void on_receiver_open(proton::receiver &) override
    {
        // A working link resets the backoff to one second and forgets an earlier refused login;
        // the empty problem then clears what is shown.
        backoffMs = 1000;
        loginRefused = false;
        {
            std::lock_guard<std::mutex> lock(mutex);
            status.connected = true;
        }
        Trace::line(cfxTrace(), QStringLiteral("MES: taking work orders from %1, address %2")
                                    .arg(settings.broker, settings.workOrdersAddress));
        setProblem(QString(), false);
    }

    void on_transport_error(proton::transport &transport) override { failed(transport.error()); }
    void on_connection_error(proton::connection &connection) override { failed(connection.error()); }
    void on_session_error(proton::session &session) override { failed(session.error()); }
    void on_receiver_error(proton::receiver &link) override { failed(link.error()); }
    void on_error(const proton::error_condition &condition) override { failed(condition); }

    void failed(const proton::error_condition &condition)
    {
        if (loopEnding)
            return;
        const QString name = fromUtf8(condition.name());
        const QString description = fromUtf8(condition.description());
        // A refused login is lasting, and later errors of the same attempt are kept from
        // overwriting its text.
        if (CfxConnection::loginRefused(condition)) {
            loginRefused = true;
            setProblem(CfxConnection::loginRefusedText(settings, user, description), true);
            return;
        }
        if (loginRefused)
            return;
        const QString what = description.isEmpty() ? name : QStringLiteral("%1: %2").arg(name, description);
        // These conditions point at the address rather than the network, so they are reported as
        // lasting; all others are transient.
        if (name == QLatin1String("amqp:not-found") || name == QLatin1String("amqp:precondition-failed")
            || name == QLatin1String("amqp:not-allowed"))
            setProblem(tr("The MES broker %1 refused the work order address %2 (%3).")
                           .arg(settings.broker, settings.workOrdersAddress, what),
                       true);
        else
            setProblem(tr("The MES broker %1 cannot be reached for work orders (%2); they are taken when it can.")
                           .arg(settings.broker, what),
                       false);
    }

    void on_transport_close(proton::transport &) override
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            status.connected = false;
            // failedTries counts every close outside shutdown, including one after a working
            // connection.
            if (!loopEnding)
                ++status.failedTries;
        }
        if (!loopEnding)
            retryLater(loginRefused);
    }

    void retryLater(bool longest)
    {
        const qint64 maxMs = qint64(settings.retryMaxSeconds) * 1000;
        const qint64 wait = longest ? maxMs : qMin(backoffMs, maxMs);
        // Example with retryMaxSeconds 30: waits go 1, 2, 4, 8, 16, 30, 30 s; a longest wait still
        // doubles the next backoff.
        backoffMs = qMin(backoffMs * 2, maxMs);
        connectDue = true;
        connectAt = Clock::now() + std::chrono::milliseconds(wait);
    }

    // ---- the messages ---------------------------------------------------------------------

    void on_message(proton::delivery &delivery, proton::message &message) override
    {
        QByteArray body;
        CfxScheduleMessage read;
        QString problem;
        // Only an exact "gzip" content encoding sets the flag; read also checks the leading bytes
        // itself.
        const bool gzipped = message.content_encoding() == "gzip";
        if (!bodyBytes(message, &body))
            problem = QStringLiteral("its body is neither data nor text");
        // A body that cannot be read or parsed is rejected, so the broker does not deliver it
        // again.
        if (!problem.isEmpty() || !CfxSchedule::read(body, gzipped, settings.handle, &read, &problem)) {
            Trace::line(cfxTrace(), QStringLiteral("MES: a work order message (subject %1) is rejected: %2")
                                        .arg(fromUtf8(message.subject()), problem));
            delivery.reject();
            count(&Status::rejected);
            return;
        }
        // Messages of other names or for other stations are accepted and counted, so they leave
        // the queue without being stored.
        if (read.kind == CfxScheduleMessage::Kind::NotForThisStation) {
            Trace::line(cfxTrace(), QStringLiteral("MES: %1 for %2 from %3 is not for this station (%4): ignored")
                                        .arg(read.name, read.target.isEmpty() ? QStringLiteral("no target") : read.target,
                                             read.source, settings.handle));
            delivery.accept();
            count(&Status::ignored);
            return;
        }
        QString stored;
        if (!store(read, &stored)) {
            // Given back to the broker, and taken again on the next connection.
            delivery.release();
            // Closing the connection as well sends the engine through on_transport_close and its
            // usual retry.
            delivery.connection().close();
            return;
        }
        delivery.accept();
        Trace::line(cfxTrace(), QStringLiteral("MES: %1").arg(stored));
        count(&Status::stored);
        CfxWorkOrders *target = owner;
        // ordersChanged is emitted through a queued call, so it runs on the owner's thread rather
        // than the container's.
        QMetaObject::invokeMethod(owner, [target] { Q_EMIT target->ordersChanged(); }, Qt::QueuedConnection);
    }

    void count(int Status::*counter)
    {
        std::lock_guard<std::mutex> lock(mutex);
        // A pointer to member lets this one locked helper raise any of the counters.
        ++(status.*counter);
    }

    // Stores the orders (a scheduled one with its time of arrival and sender); *done says what
    // was done in words.
    bool store(CfxScheduleMessage message, QString *done)
    {
        // When the record cannot be opened, false makes on_message release the message.
        if (!openRecord())
            return false;
        ScheduledOrders orders(QSqlDatabase::database(connectionName, false));
        const bool scheduled = message.kind == CfxScheduleMessage::Kind::Scheduled;
        // One UTC ISO 8601 time stamps every order of the message.
        const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
        QStringList numbers;
        for (ScheduledOrder &order : message.orders) {
            order.scheduledBy = message.source;
            order.received = now;
            // Example: order 42 with batch B7 is listed as 42/B7, and without a batch as 42.
            numbers << (order.batch.isEmpty() ? order.workOrder : QStringLiteral("%1/%2").arg(order.workOrder, order.batch));
        }
        // The problem is transient, since the released message comes back.
        if (!(scheduled ? orders.schedule(message.orders) : orders.unschedule(message.orders))) {
            setProblem(tr("Work orders from the MES cannot be stored in the production record %1 (%2); the broker "
                          "gives them again.")
                           .arg(settings.recordFile, orders.lastError().text()),
                       false);
            return false;
        }
        *done = QStringLiteral("%1 work orders %2 from %3")
                    .arg(scheduled ? QStringLiteral("scheduled") : QStringLiteral("unscheduled"),
                         numbers.join(QStringLiteral(", ")), message.source);
        return true;
    }

    // The record's file on this thread, its tables brought up to date; a newer file is not touched.
    bool openRecord()
    {
        // One named connection per engine, reused across messages; database with open set to false
        // does not open it.
        QSqlDatabase db = QSqlDatabase::contains(connectionName) ? QSqlDatabase::database(connectionName, false)
                                                                 : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
        if (db.isOpen())
            return true;
        QDir().mkpath(QFileInfo(settings.recordFile).absolutePath());
        db.setDatabaseName(settings.recordFile);
        // A five-second busy timeout lets a write wait for a lock on the SQLite file instead of
        // failing at once.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
        int found = 0;
        QSqlError error;
        const RecordSchema::Outcome outcome = db.open() ? RecordSchema::prepare(db, &found, &error)
                                                        : RecordSchema::Outcome::Failed;
        if (outcome == RecordSchema::Outcome::Ready)
            return true;
        // Only a newer schema is lasting; a failure to open or prepare is transient and tried
        // again with the next message.
        const QString why = outcome == RecordSchema::Outcome::Newer
                                ? tr("it is of a newer version (%1) than this tool knows").arg(found)
                                : (db.lastError().isValid() ? db.lastError() : error).text();
        db.close();
        setProblem(tr("Work orders from the MES cannot be stored in the production record %1: %2.")
                       .arg(settings.recordFile, why),
                   outcome == RecordSchema::Outcome::Newer);
        return false;
    }

    // ---- the status -----------------------------------------------------------------------

    void setProblem(const QString &problem, bool lasting)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            // An unchanged problem is neither traced nor signalled again, so repeated failures
            // during backoff do not flood the trace.
            if (status.problem == problem && status.lasting == lasting)
                return;
            status.problem = problem;
            status.lasting = lasting;
        }
        if (!problem.isEmpty())
            Trace::line(cfxTrace(), QStringLiteral("MES: %1").arg(problem));
        CfxWorkOrders *target = owner;
        // problem and lasting are copied into the lambda, so the signal carries the values as they
        // were set.
        QMetaObject::invokeMethod(
            owner, [target, problem, lasting] { Q_EMIT target->problemChanged(problem, lasting); }, Qt::QueuedConnection);
    }

    const CfxSettings settings;
    CfxWorkOrders *const owner;
    proton::container container;
    const QString connectionName;
    // Filled by CfxConnection::options and used in the refused-login text.
    QString user;
    qint64 backoffMs = 1000;
    bool loginRefused = false;
    bool loopEnding = false;
    bool connectDue = false;
    Clock::time_point connectAt;

    mutable std::mutex mutex;
    std::condition_variable ended;
    // Starts true: until run returns, requestStop schedules endLoop and awaitEnd waits.
    bool running = true;
    CfxWorkOrders::Status status;
};

CfxWorkOrders::CfxWorkOrders(const CfxSettings &settings, QObject *parent)
    : QObject(parent), settings(settings), engine(std::make_shared<Engine>(settings, this))
{
}

CfxWorkOrders::~CfxWorkOrders()
{
    stop();
}

void CfxWorkOrders::start()
{
    // A second start while a thread exists does nothing.
    if (!enabled() || thread.joinable())
        return;
    const std::shared_ptr<Engine> running = engine;
    thread = std::thread([running] { running->run(); });
}

void CfxWorkOrders::stop()
{
    if (!thread.joinable())
        return;
    engine->requestStop();
    // Waits three seconds for the loop to end before stopping the container directly; join then
    // waits for run to return.
    engine->awaitEnd(3000);
    thread.join();
}

CfxWorkOrders::Status CfxWorkOrders::status() const
{
    // A copy taken under the engine's mutex, so any thread may read it.
    return engine->snapshot();
}

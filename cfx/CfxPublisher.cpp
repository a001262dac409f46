#include "cfx/CfxPublisher.h"

#include "base/Trace.h"
#include "cfx/CfxConnection.h"
#include "cfx/CfxMessages.h"
#include "records/MesOutbox.h"
#include "records/MesOutboxNews.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QThread>

#include <proton/connection.hpp>
#include <proton/connection_options.hpp>
#include <proton/container.hpp>
#include <proton/error_condition.hpp>
#include <proton/message.hpp>
#include <proton/message_id.hpp>
#include <proton/messaging_handler.hpp>
#include <proton/sender.hpp>
#include <proton/sender_options.hpp>
#include <proton/target_options.hpp>
#include <proton/tracker.hpp>
#include <proton/transport.hpp>
#include <proton/work_queue.hpp>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>

Q_LOGGING_CATEGORY(cfxTrace, "ledconfig.cfx")

namespace {
// Runs read from the outbox at a time; their messages go out as the broker gives credit.
constexpr int loadBatch = 50;
// Runs this program stores are announced as they are stored (MesOutboxNews); the outbox is
// looked into on its own only for runs another program stored in the same file.
constexpr std::chrono::milliseconds pollEvery(10000);
// The one timer of the loop: the poll, the heartbeat, the next try to connect and the end of
// a stop all wait on it. Proton's loop ends only once no timer is pending, so no longer timer
// is ever set: a stop ends the loop within one tick.
constexpr std::chrono::milliseconds tickEvery(200);
// The broker's accepts are noted in the outbox together, in one transaction at most this long
// after the first of them (and at once when nothing more is awaited): a transaction for each
// accept, with its waits for the disk, would hold the broker's rate back many times over. A
// note lost in a crash means a resend with the same UniqueID, which the MES drops.
constexpr std::chrono::milliseconds noteEvery(200);
using Clock = std::chrono::steady_clock;

std::string utf8(const QString &text)
{
    return text.toStdString();
}

QString fromUtf8(const std::string &text)
{
    return QString::fromStdString(text);
}

proton::duration milliseconds(qint64 ms)
{
    return proton::duration(ms);
}
}

// Everything here runs on the container's thread, but for the few members under the mutex,
// which the owner's thread reads and the requests it schedules.
class CfxPublisher::Engine : public proton::messaging_handler
{
public:
    Engine(const CfxSettings &settings, CfxPublisher *owner)
        : settings(settings), owner(owner), container(*this, "ledconfig-" + utf8(settings.handle)),
          connectionName(QStringLiteral("cfx-outbox-%1").arg(quintptr(this), 0, 16))
    {
        container.auto_stop(false);
    }

    // The thread's work: the container's loop, then the file's connection closes on the thread
    // that opened it.
    void run()
    {
        try {
            container.run();
        } catch (const std::exception &error) {
            setProblem(tr("The MES publisher stopped: %1").arg(QString::fromLocal8Bit(error.what())), true);
        }
        writeNotes();
        if (QSqlDatabase::contains(connectionName)) {
            QSqlDatabase::database(connectionName, false).close();
            QSqlDatabase::removeDatabase(connectionName);
        }
        std::lock_guard<std::mutex> lock(mutex);
        running = false;
        status.connected = false;
        ended.notify_all();
    }

    // From the owner's thread: a look into the outbox now. Gives the number of this wake; the
    // status's served says when what waits has been counted after it.
    quint64 requestWake()
    {
        const quint64 ticket = ++wakes;
        schedule(0, [this, ticket] {
            countDue = true;
            readToEnd = false;
            fillOnConnection([this, ticket] {
                std::lock_guard<std::mutex> lock(mutex);
                status.served = qMax(status.served, ticket);
            });
        });
        return ticket;
    }

    // From the thread that stored them: runs were committed into the outbox. They count as
    // waiting from now on, before the loop has looked at them.
    void runsQueued(int runs)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            ++queuedNews;
            status.waiting = qMax(status.waiting, 0) + runs;
        }
        schedule(0, [this] {
            readToEnd = false;
            fillOnConnection();
        });
    }

    // From the owner's thread: a message that is not a run's (a state change, a fault), sent
    // after those before it, kept across lost connections until the broker accepts it.
    void requestPublish(const CfxMessage &message)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            ++status.outstanding;
        }
        schedule(0, [this, message] {
            Outgoing outgoing;
            outgoing.message = message;
            outgoing.kept = true;
            control.push_back(outgoing);
            fillOnConnection();
        });
    }

    void requestStop(int timeoutMs)
    {
        schedule(0, [this, timeoutMs] { beginStop(timeoutMs); });
    }

    // Waits for the loop to end, at most timeoutMs; then it is ended without waiting for anyone.
    void awaitEnd(int timeoutMs)
    {
        std::unique_lock<std::mutex> lock(mutex);
        if (!ended.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return !running; }))
            container.stop();
    }

    CfxPublisher::Status snapshot() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return status;
    }

private:
    struct Outgoing
    {
        CfxMessage message;
        qint64 runId = 0;   // 0: not a run's (a state change, a fault or a heartbeat)
        int allParts = 0;
        bool kept = false;  // sent on a later connection when this one is lost (not a heartbeat)
    };

    // Work on the container's thread, unless it has ended.
    void schedule(qint64 ms, std::function<void()> work)
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (running)
            container.schedule(milliseconds(ms), proton::work(std::move(work)));
    }

    // ---- the connection -------------------------------------------------------------------

    void on_container_start(proton::container &) override
    {
        connect();
        tick();
    }

    void tick()
    {
        const Clock::time_point now = Clock::now();
        if (stopping) {
            if (now >= stopDeadline)
                endLoop();
        } else {
            if (connectDue && now >= connectAt) {
                connectDue = false;
                connect();
            }
            if (sender && now >= nextHeartbeat) {
                Outgoing beat;
                beat.message = CfxMessages::heartbeat(settings.handle, settings.heartbeatSeconds,
                                                      QDateTime::currentDateTimeUtc());
                control.push_back(beat);
                nextHeartbeat = now + std::chrono::seconds(settings.heartbeatSeconds);
                nextPoll = now;
            }
            if (now >= nextPoll) {
                nextPoll = now + pollEvery;
                countDue = true;
                readToEnd = false;
                fillOnConnection();
            } else if (!notes.empty() && now - oldestNote >= noteEvery) {
                settle();
            }
        }
        if (!loopEnding)
            container.schedule(proton::duration(tickEvery.count()), [this] { tick(); });
    }

    // A timer's work runs outside any connection: what it sends goes out only when it runs on
    // the connection's own work queue, after which the connection writes. then runs after the
    // fill, which has counted what waits.
    void fillOnConnection(const std::function<void()> &then = std::function<void()>())
    {
        const auto work = [this, then] {
            fill();
            if (then)
                then();
        };
        if (!sender || !sender.work_queue().add(work))
            work();
    }

    void endLoop()
    {
        loopEnding = true;
        container.stop();
    }

    void connect()
    {
        if (stopping)
            return;
        proton::connection_options options;
        QString problem;
        if (!CfxConnection::options(settings, &options, &user, &problem)) {
            setProblem(problem, true);
            retryLater(true);
            return;
        }
        opened = false;
        try {
            container.connect(utf8(settings.broker), options);
        } catch (const std::exception &error) {
            setProblem(tr("The MES broker %1 cannot be used: %2").arg(settings.broker, QString::fromLocal8Bit(error.what())),
                       true);
            retryLater(true);
        }
    }

    void on_connection_open(proton::connection &connection) override
    {
        const proton::target_options target = proton::target_options()
                                                  .durability_mode(proton::target::UNSETTLED_STATE)
                                                  .expiry_policy(proton::target::NEVER);
        connection.open_sender(utf8(settings.address), proton::sender_options().target(target));
    }

    void on_sender_open(proton::sender &opened) override
    {
        sender = opened;
        nextHeartbeat = Clock::now() + std::chrono::seconds(settings.heartbeatSeconds);
        this->opened = true;
        backoffMs = 1000;
        loginRefused = false;
        {
            std::lock_guard<std::mutex> lock(mutex);
            status.connected = true;
        }
        Trace::line(cfxTrace(), QStringLiteral("MES: connected to %1, address %2").arg(settings.broker, settings.address));
        setProblem(QString(), false);
        fill();
    }

    void on_sendable(proton::sender &) override { fill(); }

    void on_transport_error(proton::transport &transport) override { failed(transport.error()); }
    void on_connection_error(proton::connection &connection) override { failed(connection.error()); }
    void on_session_error(proton::session &session) override { failed(session.error()); }
    void on_sender_error(proton::sender &link) override { failed(link.error()); }
    void on_error(const proton::error_condition &condition) override { failed(condition); }

    void failed(const proton::error_condition &condition)
    {
        if (stopping)   // the connection the stop ends
            return;
        const QString name = fromUtf8(condition.name());
        const QString description = fromUtf8(condition.description());
        if (CfxConnection::loginRefused(condition)) {
            loginRefused = true;
            setProblem(CfxConnection::loginRefusedText(settings, user, description), true);
            return;
        }
        if (loginRefused)
            return;
        const QString what = description.isEmpty() ? name : QStringLiteral("%1: %2").arg(name, description);
        if (name == QLatin1String("amqp:not-found") || name == QLatin1String("amqp:precondition-failed")
            || name == QLatin1String("amqp:not-allowed"))
            setProblem(tr("The MES broker %1 refused the address %2 (%3).").arg(settings.broker, settings.address, what),
                       true);
        else
            setProblem(tr("The MES broker %1 cannot be reached (%2); runs wait in the station's record and are sent "
                          "when it can.")
                           .arg(settings.broker, what),
                       false);
    }

    void on_transport_close(proton::transport &) override
    {
        sender = proton::sender();
        pending.clear();
        lastLoadedId = 0;
        readToEnd = false;
        keepControlForNextConnection();
        settle();   // the notes written: nothing more is awaited
        {
            std::lock_guard<std::mutex> lock(mutex);
            status.connected = false;
            if (!stopping)
                ++status.failedTries;
        }
        if (stopping) {
            endLoop();
            return;
        }
        if (opened && problemNow().isEmpty())
            setProblem(tr("The MES broker %1 closed the connection; runs wait in the station's record and are sent "
                          "when it can.")
                           .arg(settings.broker),
                       false);
        retryLater(loginRefused);
    }

    // What was sent but not accepted goes again first; heartbeats are not sent late.
    void keepControlForNextConnection()
    {
        std::deque<Outgoing> kept;
        for (const auto &flying : inFlight)
            if (flying.second.kept)
                kept.push_back(flying.second);
        for (const Outgoing &outgoing : control)
            if (outgoing.kept)
                kept.push_back(outgoing);
        inFlight.clear();
        control = kept;
    }

    // The next try after the wait, which doubles each time up to the longest; a refused login
    // waits the longest at once (it is tried again: the file may have been put right).
    void retryLater(bool longest)
    {
        const qint64 maxMs = qint64(settings.retryMaxSeconds) * 1000;
        const qint64 wait = longest ? maxMs : qMin(backoffMs, maxMs);
        backoffMs = qMin(backoffMs * 2, maxMs);
        connectDue = true;
        connectAt = Clock::now() + std::chrono::milliseconds(wait);
    }

    // ---- the outbox -----------------------------------------------------------------------

    // The record's file, opened on this thread; false while there is none yet or it cannot be
    // opened (nothing waits then, as far as can be told).
    bool openOutbox()
    {
        if (QSqlDatabase::contains(connectionName) && QSqlDatabase::database(connectionName, false).isOpen())
            return true;
        if (settings.recordFile.isEmpty() || !QFileInfo::exists(settings.recordFile))
            return false;
        QSqlDatabase db = QSqlDatabase::contains(connectionName)
                              ? QSqlDatabase::database(connectionName, false)
                              : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
        db.setDatabaseName(settings.recordFile);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
        if (!db.open()) {
            setProblem(tr("The production record %1 cannot be opened to send its runs (%2).")
                           .arg(settings.recordFile, db.lastError().text()),
                       false);
            return false;
        }
        relaxSyncInWal(db);
        return true;
    }

    // A record file in WAL mode stays whole with synchronous=NORMAL and loses at most its last
    // commits on a power loss: for the notes, a resend. The setting is this connection's alone.
    // In the rollback journal the record uses, NORMAL could spoil the file on a power loss: it
    // is left as it is there.
    static void relaxSyncInWal(const QSqlDatabase &db)
    {
        QSqlQuery mode(db);
        if (mode.exec(QStringLiteral("PRAGMA journal_mode")) && mode.next()
            && mode.value(0).toString().compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0)
            QSqlQuery(db).exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
    }

    bool outboxPresent()
    {
        if (!openOutbox())
            return false;
        bool present = false;
        MesOutbox outbox(QSqlDatabase::database(connectionName, false));
        return outbox.exists(&present) && present;
    }

    // What waits is counted in memory: the runs this program stores are added as their news
    // comes, the runs noted as sent are taken off. The outbox is counted only at the start, on
    // a wake or a poll (runs another program stored), when the figure reaches zero (so that
    // "nothing waits" is said of the file, not of the figure) and when the publisher has
    // nothing in hand while the figure says something waits.
    bool countNeeded() const
    {
        if (countDue)
            return true;
        const bool nothingInHand = pending.empty() && inFlight.empty() && notes.empty();
        std::lock_guard<std::mutex> lock(mutex);
        return nothingInHand && status.waiting != 0;
    }

    // A count that runs stored meanwhile have made old is not taken: the next fill counts again.
    void countWaiting()
    {
        quint64 newsBefore = 0;
        {
            std::lock_guard<std::mutex> lock(mutex);
            newsBefore = queuedNews;
        }
        int count = 0;
        if (outboxPresent())
            MesOutbox(QSqlDatabase::database(connectionName, false)).size(&count);
        std::lock_guard<std::mutex> lock(mutex);
        countDue = queuedNews != newsBefore;
        if (!countDue)
            status.waiting = count;
    }

    void updateOutstanding()
    {
        std::lock_guard<std::mutex> lock(mutex);
        status.outstanding = int(inFlight.size() + control.size());
    }

    // After a fill, and on the tick while notes wait: the notes written when due, what waits
    // counted when it must be.
    void settle()
    {
        if (!notes.empty() && (inFlight.empty() || Clock::now() - oldestNote >= noteEvery))
            writeNotes();
        if (countNeeded())
            countWaiting();
        updateOutstanding();
    }

    // The broker accepted the message: noted in memory, written with the next notes.
    void note(const Outgoing &accepted)
    {
        if (notes.empty())
            oldestNote = Clock::now();
        MesOutboxAccepts &run = notes[accepted.runId];
        run.runId = accepted.runId;
        run.bits |= accepted.message.part;
        run.all = accepted.allParts;
    }

    // The notes in one transaction; the runs they took off the outbox no longer wait. Notes
    // that cannot be written are kept and tried again with the next.
    void writeNotes()
    {
        if (notes.empty() || !openOutbox())
            return;
        QVector<MesOutboxAccepts> accepts;
        accepts.reserve(int(notes.size()));
        for (const auto &run : notes)
            accepts.append(run.second);
        MesOutbox outbox(QSqlDatabase::database(connectionName, false));
        int removed = 0;
        if (!outbox.accept(accepts, &removed)) {
            Trace::line(cfxTrace(), QStringLiteral("MES: the outbox cannot note %1 runs as sent (%2); tried again later, "
                                                   "else they are sent again with the same UniqueIDs")
                                        .arg(accepts.size())
                                        .arg(outbox.lastError().text()));
            oldestNote = Clock::now();
            return;
        }
        notes.clear();
        std::lock_guard<std::mutex> lock(mutex);
        if (status.waiting > 0)
            status.waiting = qMax(0, status.waiting - removed);
        countDue = countDue || status.waiting == 0;
    }

    // Reads the next runs of the outbox into the queue; false when none came: the outbox is
    // then not read again before runs are stored or looked for (news, a wake, the poll).
    bool loadMore()
    {
        readToEnd = true;
        if (!outboxPresent())
            return false;
        MesOutbox outbox(QSqlDatabase::database(connectionName, false));
        QVector<MesOutboxEntry> entries;
        if (!outbox.waiting(loadBatch, lastLoadedId, &entries)) {
            Trace::line(cfxTrace(), QStringLiteral("MES: the outbox cannot be read: %1").arg(outbox.lastError().text()));
            return false;
        }
        for (const MesOutboxEntry &entry : entries) {
            const int all = CfxMessages::partsOf(entry.run);
            const auto noted = notes.find(entry.run.id);
            const int accepted = entry.accepted | (noted == notes.end() ? 0 : noted->second.bits);
            bool left = false;
            for (const CfxMessage &message : CfxMessages::ofRun(entry.run, settings.handle, settings.lane))
                if (!(accepted & message.part)) {
                    pending.push_back({message, entry.run.id, all, false});
                    left = true;
                }
            // Nothing of it to send (a read publishes nothing), or every message of it taken
            // already (by the notes not written yet, or a row left behind): the next notes take
            // it off the outbox.
            if (!left)
                note({CfxMessage(), entry.run.id, all, false});
            lastLoadedId = entry.run.id;
        }
        readToEnd = entries.isEmpty();
        return !entries.isEmpty();
    }

    // Sends as much as the broker gives credit for: state changes and heartbeats first, then
    // the runs' messages in the outbox's order.
    void fill()
    {
        if (sender && sender.active()) {
            while (sender.credit() > 0) {
                Outgoing next;
                if (!control.empty()) {
                    next = control.front();
                    control.pop_front();
                } else if (!stopping && (!pending.empty() || (!readToEnd && loadMore())) && !pending.empty()) {
                    next = pending.front();
                    pending.pop_front();
                } else {
                    break;
                }
                send(next);
            }
        }
        settle();
    }

    void send(const Outgoing &outgoing)
    {
        proton::message message;
        message.id(proton::message_id(utf8(outgoing.message.uniqueId)));
        message.subject(utf8(outgoing.message.name));
        message.content_type("application/json");
        message.durable(true);
        message.body(proton::binary(outgoing.message.json.constData(), outgoing.message.json.constData() + outgoing.message.json.size()));
        // A binary body goes as a data section, as CFX endpoints send their JSON.
        message.inferred(true);
        const proton::tracker tracker = sender.send(message);
        inFlight[tagOf(tracker)] = outgoing;
    }

    static std::string tagOf(const proton::tracker &tracker)
    {
        const proton::binary tag = tracker.tag();
        return std::string(tag.begin(), tag.end());
    }

    void on_tracker_accept(proton::tracker &tracker) override
    {
        const auto found = inFlight.find(tagOf(tracker));
        if (found == inFlight.end())
            return;
        const Outgoing outgoing = found->second;
        inFlight.erase(found);
        if (outgoing.runId > 0) {
            note(outgoing);
            std::lock_guard<std::mutex> lock(mutex);
            ++status.accepted;
        }
        if (stopping && stopSent()) {
            tracker.connection().close();
            return;
        }
        fill();
    }

    // A message the broker would not take is kept and tried again on a new connection, later.
    void on_tracker_reject(proton::tracker &tracker) override
    {
        const auto found = inFlight.find(tagOf(tracker));
        const QString name = found == inFlight.end() ? QString() : found->second.message.name;
        setProblem(tr("The MES broker %1 refused a message %2; it stays in the outbox and is tried again.")
                       .arg(settings.broker, name),
                   true);
        tracker.connection().close();
    }

    void on_tracker_release(proton::tracker &tracker) override { tracker.connection().close(); }

    // ---- stopping -------------------------------------------------------------------------

    // No more runs are sent; the state changes and faults told before the stop go out first,
    // within the wait, on a connection that is open.
    void beginStop(int timeoutMs)
    {
        if (stopping)
            return;
        stopping = true;
        pending.clear();
        std::deque<Outgoing> told;
        for (const Outgoing &outgoing : control)
            if (outgoing.kept)
                told.push_back(outgoing);
        control = told;
        if (!sender || !sender.active() || stopSent() || !sender.work_queue().add([this] { fill(); })) {
            endLoop();
            return;
        }
        stopDeadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    }

    // Every state change and fault told has been accepted.
    bool stopSent() const
    {
        if (!control.empty())
            return false;
        for (const auto &flying : inFlight)
            if (flying.second.kept)
                return false;
        return true;
    }

    // ---- the status ---------------------------------------------------------------------

    QString problemNow() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return status.problem;
    }

    void setProblem(const QString &problem, bool lasting)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (status.problem == problem && status.lasting == lasting)
                return;
            status.problem = problem;
            status.lasting = lasting;
        }
        if (!problem.isEmpty())
            Trace::line(cfxTrace(), QStringLiteral("MES: %1").arg(problem));
        CfxPublisher *target = owner;
        QMetaObject::invokeMethod(
            owner, [target, problem, lasting] { Q_EMIT target->problemChanged(problem, lasting); }, Qt::QueuedConnection);
    }

    const CfxSettings settings;
    CfxPublisher *const owner;
    proton::container container;
    const QString connectionName;
    proton::sender sender;
    QString user;
    std::deque<Outgoing> control;   // state changes and heartbeats
    std::deque<Outgoing> pending;   // the runs' messages read from the outbox, not sent yet
    std::map<std::string, Outgoing> inFlight;
    std::map<qint64, MesOutboxAccepts> notes;   // accepts not written to the outbox yet, by run
    Clock::time_point oldestNote;
    bool countDue = true;                       // what waits is to be counted in the outbox
    qint64 lastLoadedId = 0;
    bool readToEnd = false;                     // no run after lastLoadedId when last read
    qint64 backoffMs = 1000;
    bool opened = false;          // the current connection got as far as an open sender
    bool loginRefused = false;
    bool stopping = false;
    bool loopEnding = false;
    bool connectDue = false;
    Clock::time_point connectAt;
    Clock::time_point nextPoll;
    Clock::time_point nextHeartbeat;
    Clock::time_point stopDeadline;

    std::atomic<quint64> wakes{0};
    mutable std::mutex mutex;
    std::condition_variable ended;
    bool running = true;
    quint64 queuedNews = 0;
    CfxPublisher::Status status;
};

CfxPublisher::CfxPublisher(const CfxSettings &settings, QObject *parent)
    : QObject(parent), settings(settings), engine(std::make_shared<Engine>(settings, this))
{
}

CfxPublisher::~CfxPublisher()
{
    stop();
}

void CfxPublisher::start()
{
    if (thread.joinable())
        return;
    const std::shared_ptr<Engine> running = engine;
    Engine *const listener = engine.get();
    newsListener = MesOutboxNews::listen(settings.recordFile, [listener](int runs) { listener->runsQueued(runs); });
    thread = std::thread([running] { running->run(); });
}

void CfxPublisher::stop(int timeoutMs)
{
    if (!thread.joinable())
        return;
    MesOutboxNews::stopListening(newsListener);
    engine->requestStop(timeoutMs);
    engine->awaitEnd(timeoutMs + 2000);
    thread.join();
}

void CfxPublisher::publish(const CfxMessage &message)
{
    if (thread.joinable())
        engine->requestPublish(message);
}

void CfxPublisher::wake()
{
    if (thread.joinable())
        engine->requestWake();
}

CfxPublisher::Status CfxPublisher::status() const
{
    return engine->snapshot();
}

bool CfxPublisher::waitUntilSent(int timeoutMs)
{
    if (!thread.joinable())
        return false;
    const int triesBefore = status().failedTries;
    const quint64 ticket = engine->requestWake();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const Status now = status();
        // Counted after the wake: runs stored just before are counted.
        if (now.served >= ticket && now.waiting == 0 && now.outstanding == 0)
            return true;
        if (!now.connected && (now.failedTries > triesBefore || now.lasting))
            return false;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        QThread::msleep(50);
    }
}

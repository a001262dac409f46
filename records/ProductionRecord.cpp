/*
 * Fronts the record's worker, which lives on its own thread, for the rest of the program. Runs and
 * events are given defaults here and queued to the worker. Look-ups come three ways: request
 * functions that return a ticket and answer by signal, calls through waitForWorker that block up
 * to a time-out, and eachRun/eachRow, which block with no limit. Tickets come from one counter.
 * Look-ups and figures keep their newest ticket in shared atomics, so a request overtaken while
 * queued is skipped. Status getters read the snapshot the worker keeps in the shared RecordStatus.
 */
#include "records/ProductionRecord.h"

#include "base/BackgroundWork.h"

#include "records/RecordWorker.h"

#include <QThread>

#include <chrono>
#include <future>
#include <memory>

namespace {
void registerTypes()
{
    // Registered so that these types can travel through the queued signals between the worker's
    // thread and this object's.
    qRegisterMetaType<RunRecord>();
    qRegisterMetaType<RecordFilter>();
    qRegisterMetaType<RecordLookup>();
    qRegisterMetaType<RecordExport>();
    qRegisterMetaType<FiguresLookup>();
    qRegisterMetaType<UnitStory>();
    qRegisterMetaType<CertificateLookup>();
    qRegisterMetaType<ScheduledOrdersLookup>();
}
}

ProductionRecord::ProductionRecord(QObject *parent) : ProductionRecord(RecordSettings::load(), parent)
{
}

ProductionRecord::ProductionRecord(const RecordSettings &settings, QObject *parent)
    : QObject(parent), recordSettings(settings), status(new RecordStatus), thread(new QThread),
      worker(new RecordWorker(settings, status)), newestLookup(std::make_shared<std::atomic<quint64>>(0)),
      exportCancelled(std::make_shared<std::atomic_bool>(false))
{
    registerTypes();
    thread->setObjectName(QStringLiteral("production record"));
    // The worker has no parent, so it can be moved. From here on its slots and the lambdas queued
    // to it run on the record's thread.
    worker->moveToThread(thread);
    // These connections cross threads, so each signal is queued and reaches its relay on this
    // object's thread.
    connect(worker, &RecordWorker::errorOccurred, this, &ProductionRecord::errorOccurred);
    connect(worker, &RecordWorker::errorCleared, this, &ProductionRecord::errorCleared);
    connect(worker, &RecordWorker::readOnlyChanged, this, &ProductionRecord::readOnlyChanged);
    connect(worker, &RecordWorker::runsStored, this, &ProductionRecord::runsStored);
    connect(worker, &RecordWorker::lookedUp, this, &ProductionRecord::lookedUp);
    connect(worker, &RecordWorker::pageRead, this, &ProductionRecord::pageRead);
    connect(worker, &RecordWorker::exportProgress, this, &ProductionRecord::exportProgress);
    connect(worker, &RecordWorker::exported, this, &ProductionRecord::exported);
    connect(worker, &RecordWorker::figuresRead, this, &ProductionRecord::figuresRead);
    thread->start();
    // Queued, so start() runs on the worker's thread once its event loop is running.
    QMetaObject::invokeMethod(worker, &RecordWorker::start, Qt::QueuedConnection);
}

ProductionRecord::~ProductionRecord()
{
    // Blocks until shutDown() has finished on the worker's thread. Only then is the thread
    // stopped, and the worker deleted once wait() has returned.
    QMetaObject::invokeMethod(worker, &RecordWorker::shutDown, Qt::BlockingQueuedConnection);
    thread->quit();
    thread->wait();
    delete worker;
    delete thread;
    delete status;
}

RunRecord ProductionRecord::add(RunRecord run)
{
    // Defaults are filled in on the caller's side, so the run returned is the one the worker
    // stores.
    if (run.uid.isEmpty())
        run.uid = RunRecord::newUid();
    if (!run.time.isValid())
        run.time = QDateTime::currentDateTimeUtc();
    if (run.station.isEmpty())
        run.station = recordSettings.station;
    if (run.operatorName.isEmpty())
        run.operatorName = recordSettings.operatorName;
    if (run.appVersion.isEmpty())
        run.appVersion = RecordSettings::appVersion();
    RecordWorker *target = worker;
    // The run is captured by value and goes to the worker's queue; the call returns before it is
    // stored.
    QMetaObject::invokeMethod(worker, [target, run] { target->store(run); }, Qt::QueuedConnection);
    return run;
}

void ProductionRecord::addEvent(StationEvent event)
{
    if (event.uid.isEmpty())
        event.uid = RunRecord::newUid();
    if (!event.time.isValid())
        event.time = QDateTime::currentDateTimeUtc();
    if (event.station.isEmpty())
        event.station = recordSettings.station;
    if (event.operatorName.isEmpty())
        event.operatorName = recordSettings.operatorName;
    RecordWorker *target = worker;
    QMetaObject::invokeMethod(worker, [target, event] { target->storeEvent(event); }, Qt::QueuedConnection);
}

// Runs work on the worker's thread and waits for its result; on time-out the work still runs
// and its result is dropped.
template<typename Result, typename Work>
bool ProductionRecord::waitForWorker(Work work, int timeoutMs, Result *result)
{
    // The promise is shared with the lambda, so after a time-out the late set_value still has a
    // live promise, with no one waiting on it.
    auto promise = std::make_shared<std::promise<Result>>();
    std::future<Result> future = promise->get_future();
    QMetaObject::invokeMethod(worker, [promise, work] { promise->set_value(work()); }, Qt::QueuedConnection);
    if (future.wait_for(std::chrono::milliseconds(timeoutMs)) != std::future_status::ready)
        return false;
    *result = future.get();
    return true;
}

bool ProductionRecord::flush(int timeoutMs)
{
    RecordWorker *target = worker;
    bool allStored = false;
    // True only when the worker answered in time and drain() reported everything stored.
    return waitForWorker([target] { return target->drain(); }, timeoutMs, &allStored) && allStored;
}

bool ProductionRecord::store(int timeoutMs)
{
    RecordWorker *target = worker;
    bool allStored = false;
    return waitForWorker([target] { return target->drain(RecordWorker::ServerTry::UnlessAway); }, timeoutMs,
                         &allStored)
           && allStored;
}

QString ProductionRecord::storeProblem(int timeoutMs)
{
    RecordWorker *target = worker;
    QString problem;
    if (!waitForWorker([target] { return target->storeProblem(); }, timeoutMs, &problem))
        problem = tr("The production record did not answer within %1 ms.").arg(timeoutMs);
    return problem;
}

QString ProductionRecord::lastError() const
{
    // Read from the snapshot the worker updates, without a trip to its thread.
    return status->snapshot().error;
}

bool ProductionRecord::isReadOnly() const
{
    return status->snapshot().readOnly;
}

QString ProductionRecord::readOnlyReason() const
{
    return status->snapshot().readOnlyReason;
}

int ProductionRecord::unsavedCount() const
{
    return status->snapshot().unsaved;
}

int ProductionRecord::unsentCount() const
{
    return status->snapshot().unsent;
}

quint64 ProductionRecord::requestStore()
{
    // One counter serves every kind of request, so a ticket names a single request.
    const quint64 ticket = ++lastTicket;
    RecordWorker *target = worker;
    QMetaObject::invokeMethod(
        worker,
        [this, target, ticket, work = BackgroundWork::begin()] {
            const bool stored = target->drain(RecordWorker::ServerTry::UnlessAway);
            // Posted back to this object, so storeEnded is emitted on its own thread.
            QMetaObject::invokeMethod(this, [this, ticket, stored, work] { Q_EMIT storeEnded(ticket, stored); },
                                      Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
    return ticket;
}

quint64 ProductionRecord::requestLookUp(const RecordFilter &filter, int limit)
{
    const quint64 ticket = ++lastTicket;
    // Stored before queuing: with tickets 5 and 6 queued, 5 finds 6 as newest when its turn comes
    // and is skipped.
    newestLookup->store(ticket);
    RecordWorker *target = worker;
    const auto newest = newestLookup;
    QMetaObject::invokeMethod(
        worker,
        [target, newest, ticket, filter, limit] {
            if (newest->load() == ticket)
                Q_EMIT target->lookedUp(ticket, target->lookUp(filter, limit));
        },
        Qt::QueuedConnection);
    return ticket;
}

void ProductionRecord::requestPage(quint64 lookupTicket, const RecordFilter &filter, int limit)
{
    RecordWorker *target = worker;
    const auto newest = newestLookup;
    QMetaObject::invokeMethod(
        worker,
        [target, newest, lookupTicket, filter, limit] {
            // A page is read only for the newest look-up; pages of an overtaken ticket are
            // dropped.
            if (newest->load() == lookupTicket)
                Q_EMIT target->pageRead(lookupTicket, target->page(filter, limit));
        },
        Qt::QueuedConnection);
}

quint64 ProductionRecord::requestFigures(const RecordFilter &filter)
{
    const quint64 ticket = ++lastTicket;
    newestFigures->store(ticket);
    RecordWorker *target = worker;
    const auto newest = newestFigures;
    QMetaObject::invokeMethod(
        worker,
        [target, newest, ticket, filter] {
            if (newest->load() == ticket)
                Q_EMIT target->figuresRead(ticket, target->figuresOf(filter, false));
        },
        Qt::QueuedConnection);
    return ticket;
}

quint64 ProductionRecord::requestStory(const QString &serial)
{
    const quint64 ticket = ++lastTicket;
    RecordWorker *target = worker;
    QMetaObject::invokeMethod(
        worker,
        [this, target, ticket, serial, work = BackgroundWork::begin()] {
            // Stories, certificates and scheduled orders keep no newest ticket: every request is
            // answered.
            const UnitStory story = target->storyOf(serial);
            QMetaObject::invokeMethod(this, [this, ticket, story, work] { Q_EMIT storyRead(ticket, story); },
                                      Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
    return ticket;
}

quint64 ProductionRecord::requestCertificate(const QString &workOrder)
{
    const quint64 ticket = ++lastTicket;
    RecordWorker *target = worker;
    QMetaObject::invokeMethod(
        worker,
        [this, target, ticket, workOrder, work = BackgroundWork::begin()] {
            const CertificateLookup lookup = target->certificateOf(workOrder);
            QMetaObject::invokeMethod(this, [this, ticket, lookup, work] { Q_EMIT certificateRead(ticket, lookup); },
                                      Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
    return ticket;
}

quint64 ProductionRecord::requestScheduledOrders()
{
    const quint64 ticket = ++lastTicket;
    RecordWorker *target = worker;
    QMetaObject::invokeMethod(
        worker,
        [this, target, ticket, work = BackgroundWork::begin()] {
            const ScheduledOrdersLookup lookup = target->scheduledOrders();
            QMetaObject::invokeMethod(
                this, [this, ticket, lookup, work] { Q_EMIT scheduledOrdersRead(ticket, lookup); }, Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
    return ticket;
}

ScheduledOrdersLookup ProductionRecord::scheduledOrders(int timeoutMs)
{
    RecordWorker *target = worker;
    ScheduledOrdersLookup lookup;
    if (!waitForWorker([target] { return target->scheduledOrders(); }, timeoutMs, &lookup))
        lookup.error = tr("The production record did not answer within %1 ms.").arg(timeoutMs);
    return lookup;
}

UnitStory ProductionRecord::storyOf(const QString &serial, int timeoutMs)
{
    RecordWorker *target = worker;
    UnitStory story;
    if (!waitForWorker([target, serial] { return target->storyOf(serial); }, timeoutMs, &story))
        story.error = tr("The production record did not answer within %1 ms.").arg(timeoutMs);
    return story;
}

quint64 ProductionRecord::requestExport(const RecordFilter &filter, const QString &path)
{
    const quint64 ticket = ++lastTicket;
    // Each export gets a new flag, so cancelExport() reaches only the latest one; earlier exports
    // keep their own flags.
    exportCancelled = std::make_shared<std::atomic_bool>(false);
    RecordWorker *target = worker;
    const auto cancelled = exportCancelled;
    QMetaObject::invokeMethod(
        worker,
        [target, ticket, filter, path, cancelled] {
            const auto progress = [target, ticket](int written, int total) {
                Q_EMIT target->exportProgress(ticket, written, total);
            };
            // The raw flag pointer stays valid while the lambda holds its shared pointer. Progress
            // is emitted from the worker's thread.
            Q_EMIT target->exported(ticket, target->exportCsv(filter, path, progress, cancelled.get()));
        },
        Qt::QueuedConnection);
    return ticket;
}

void ProductionRecord::cancelExport()
{
    // Only a flag: the worker's exportCsv sees it through the pointer it was given.
    exportCancelled->store(true);
}

RecordLookup ProductionRecord::summaryOf(const RecordFilter &filter, int timeoutMs)
{
    RecordWorker *target = worker;
    RecordLookup lookup;
    if (!waitForWorker([target, filter] { return target->summaryOf(filter); }, timeoutMs, &lookup))
        lookup.error = tr("The production record did not answer within %1 ms.").arg(timeoutMs);
    return lookup;
}

FiguresLookup ProductionRecord::figuresOf(const RecordFilter &filter, int timeoutMs, bool choicesOnly)
{
    RecordWorker *target = worker;
    FiguresLookup lookup;
    if (!waitForWorker([target, filter, choicesOnly] { return target->figuresOf(filter, choicesOnly); }, timeoutMs,
                       &lookup))
        lookup.error = tr("The production record did not answer within %1 ms.").arg(timeoutMs);
    return lookup;
}

CertificateLookup ProductionRecord::certificateOf(const QString &workOrder, int timeoutMs)
{
    RecordWorker *target = worker;
    CertificateLookup lookup;
    if (!waitForWorker([target, workOrder] { return target->certificateOf(workOrder); }, timeoutMs, &lookup))
        lookup.error = tr("The production record did not answer within %1 ms.").arg(timeoutMs);
    return lookup;
}

RecordExport ProductionRecord::eachRun(const RecordFilter &filter, const std::function<bool(const RunRecord &)> &take)
{
    RecordWorker *target = worker;
    // No time-out: future.get() waits until the worker has gone through every run, and take is
    // called on the worker's thread.
    auto promise = std::make_shared<std::promise<RecordExport>>();
    std::future<RecordExport> future = promise->get_future();
    QMetaObject::invokeMethod(
        worker, [promise, target, filter, take] { promise->set_value(target->eachRun(filter, take)); },
        Qt::QueuedConnection);
    return future.get();
}

RecordExport ProductionRecord::eachRow(const RecordFilter &filter, const QVector<int> &columns,
                                       const std::function<bool(const RunFields &)> &take)
{
    RecordWorker *target = worker;
    auto promise = std::make_shared<std::promise<RecordExport>>();
    std::future<RecordExport> future = promise->get_future();
    QMetaObject::invokeMethod(
        worker, [promise, target, filter, columns, take] { promise->set_value(target->eachRow(filter, columns, take)); },
        Qt::QueuedConnection);
    // Blocks like eachRun, with take called on the worker's thread for each row.
    return future.get();
}

RecordLookup ProductionRecord::lookUp(const RecordFilter &filter, int limit, int timeoutMs)
{
    RecordWorker *target = worker;
    RecordLookup lookup;
    if (!waitForWorker([target, filter, limit] { return target->lookUp(filter, limit); }, timeoutMs, &lookup))
        lookup.error = tr("The production record did not answer within %1 ms.").arg(timeoutMs);
    return lookup;
}

RecordExport ProductionRecord::exportCsv(const RecordFilter &filter, const QString &path, int timeoutMs)
{
    RecordWorker *target = worker;
    RecordExport outcome;
    // The overload without progress or cancelling.
    if (!waitForWorker([target, filter, path] { return target->exportCsv(filter, path); }, timeoutMs, &outcome))
        outcome.error = tr("The production record did not answer within %1 ms.").arg(timeoutMs);
    return outcome;
}

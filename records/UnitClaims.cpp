/*
 * Runs every ClaimsWorker call on a thread of its own. Each public call queues a lambda onto the
 * worker's thread, and answers come back as signals queued onto this object's thread, so requests
 * run in the order they were made. The asynchronous requests return a ticket from lastTicket that
 * the matching signal carries. claim and unitsMade instead block the caller until a timeout,
 * through state held by shared_ptr, because the queued work may outlive the wait. The destructor
 * lets all queued work finish before the thread ends.
 */
#include "records/UnitClaims.h"

#include "base/BackgroundWork.h"

#include "records/ClaimsWorker.h"

#include <QThread>

#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>

namespace {
ClaimAnswer notAnswered(int timeoutMs)
{
    ClaimAnswer answer;
    // Only the text is set, so the verdict stays at its default, Unreachable.
    answer.text = QStringLiteral("the production record did not answer within %1 ms").arg(timeoutMs);
    return answer;
}

// A claim waited for by a caller that may give up: a claim made after that is released at
// once, so that no unit stays claimed that nobody was told of.
struct WaitedClaim
{
    std::mutex mutex;
    std::condition_variable answered;
    // done and abandoned are read and written only under mutex. Whichever side locks first decides
    // whether the answer is delivered or the claim released.
    bool done = false;
    bool abandoned = false;
    ClaimAnswer answer;
};
}

UnitClaims::UnitClaims(const RecordSettings &settings, QObject *parent)
    : QObject(parent), thread(new QThread)
{
    qRegisterMetaType<ClaimAnswer>();
    worker = new ClaimsWorker(settings, [this](const QString &serial, const QString &text) {
        // The callback is called by the worker, so the emit is queued back to make passedTwice
        // come from this object's thread.
        QMetaObject::invokeMethod(this, [this, serial, text] { Q_EMIT passedTwice(serial, text); },
                                  Qt::QueuedConnection);
    });
    thread->setObjectName(QStringLiteral("unit claims"));
    // The worker is moved before start is queued, so start runs on the new thread.
    worker->moveToThread(thread);
    thread->start();
    ClaimsWorker *target = worker;
    QMetaObject::invokeMethod(worker, [target] { target->start(); }, Qt::QueuedConnection);
}

UnitClaims::~UnitClaims()
{
    ClaimsWorker *target = worker;
    // Blocks until shutDown, and every lambda queued before it, has run on the worker thread.
    // Calling it from that thread itself would never return.
    QMetaObject::invokeMethod(worker, [target] { target->shutDown(); }, Qt::BlockingQueuedConnection);
    thread->quit();
    thread->wait();
    // The worker is deleted only after the thread has been joined, so none of its code is still
    // running.
    delete worker;
    delete thread;
}

quint64 UnitClaims::requestClaim(const UnitClaim &claim)
{
    // An atomic pre-increment, so tickets start at 1 and two callers never get the same one.
    const quint64 ticket = ++lastTicket;
    ClaimsWorker *target = worker;
    QMetaObject::invokeMethod(
        worker,
        [this, target, ticket, claim, work = BackgroundWork::begin()] {
            const ClaimAnswer answer = target->claim(claim);
            QMetaObject::invokeMethod(this, [this, ticket, answer, work] { Q_EMIT claimAnswered(ticket, answer); },
                                      Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
    return ticket;
}

void UnitClaims::settle(const QString &serial, bool passed)
{
    ClaimsWorker *target = worker;
    QMetaObject::invokeMethod(worker, [target, serial, passed] { target->settle(serial, passed); },
                              Qt::QueuedConnection);
}

void UnitClaims::releaseAll()
{
    ClaimsWorker *target = worker;
    QMetaObject::invokeMethod(worker, [target] { target->releaseAll(); }, Qt::QueuedConnection);
}

quint64 UnitClaims::requestUnitsMade(const QString &workOrder, bool rework)
{
    const quint64 ticket = ++lastTicket;
    ClaimsWorker *target = worker;
    QMetaObject::invokeMethod(
        worker,
        [this, target, ticket, workOrder, rework, work = BackgroundWork::begin()] {
            QString error;
            const int made = target->unitsMade(workOrder, rework, &error);
            QMetaObject::invokeMethod(
                this, [this, ticket, made, error, work] { Q_EMIT unitsMadeRead(ticket, made, error); },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
    return ticket;
}

void UnitClaims::setOfflineAllowed(bool allowed)
{
    ClaimsWorker *target = worker;
    QMetaObject::invokeMethod(worker, [target, allowed] { target->setOfflineAllowed(allowed); },
                              Qt::QueuedConnection);
}

ClaimAnswer UnitClaims::claim(const UnitClaim &claim, int timeoutMs)
{
    const auto waited = std::make_shared<WaitedClaim>();
    ClaimsWorker *target = worker;
    QMetaObject::invokeMethod(
        worker,
        [target, waited, claim] {
            const ClaimAnswer answer = target->claim(claim);
            // The lock is taken only after the claim, so the caller may already have given up by
            // then.
            std::lock_guard<std::mutex> lock(waited->mutex);
            if (waited->abandoned) {
                // A unit claimed after the caller's timeout is settled as failed, which releases
                // it. Any other verdict holds nothing to release.
                if (answer.verdict == ClaimAnswer::Verdict::Claimed)
                    target->settle(claim.serial, false);
                return;
            }
            waited->answer = answer;
            waited->done = true;
            waited->answered.notify_all();
        },
        Qt::QueuedConnection);
    std::unique_lock<std::mutex> lock(waited->mutex);
    // The predicate also covers an answer that arrived before the wait began, and guards against
    // spurious wakeups.
    if (waited->answered.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&waited] { return waited->done; }))
        return waited->answer;
    // This is set while still holding the lock, so a late answer sees it. For example, with
    // timeoutMs 500, a claim that completes at 700 ms is released by the worker.
    waited->abandoned = true;
    return notAnswered(timeoutMs);
}

int UnitClaims::unitsMade(const QString &workOrder, bool rework, int timeoutMs, QString *error)
{
    struct Count
    {
        int made = 0;
        QString error;
    };
    // The promise is shared so the worker can still set it after this call has returned on a
    // timeout. A count holds nothing that needs releasing.
    auto promise = std::make_shared<std::promise<Count>>();
    std::future<Count> future = promise->get_future();
    ClaimsWorker *target = worker;
    QMetaObject::invokeMethod(
        worker,
        [target, promise, workOrder, rework] {
            Count count;
            count.made = target->unitsMade(workOrder, rework, &count.error);
            promise->set_value(count);
        },
        Qt::QueuedConnection);
    if (future.wait_for(std::chrono::milliseconds(timeoutMs)) != std::future_status::ready) {
        *error = notAnswered(timeoutMs).text;
        // After a timeout the count arrives later in a promise that nobody reads.
        return 0;
    }
    const Count count = future.get();
    *error = count.error;
    return count.made;
}

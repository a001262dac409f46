/*
 * Prints labels on a thread of their own. print counts a job as waiting and queues it to a worker
 * on that thread; the worker queues ended back here, which counts it down and signals. Queued
 * calls run in order, so labels end in the order asked.
 */
#include "station/LabelJobs.h"

#include "labels/LabelPrinter.h"

#include <QEventLoop>
#include <QThread>
#include <QTimer>

LabelJobs::LabelJobs(QObject *parent)
    : QObject(parent), thread(new QThread(this)), worker(new QObject)
{
    thread->setObjectName(QStringLiteral("labelJobs"));
    worker->moveToThread(thread);
    // The worker has no parent, so it is deleted once the thread finishes.
    connect(thread, &QThread::finished, worker, &QObject::deleteLater);
    thread->start();
}

// The thread stops after the labels queued before it: none asked for is dropped.
LabelJobs::~LabelJobs()
{
    // The quit is queued behind every pending print, so all of them run before wait returns.
    QMetaObject::invokeMethod(worker, [t = thread] { t->quit(); }, Qt::QueuedConnection);
    thread->wait();
}

void LabelJobs::print(const QString &queue, const LabelTemplate &layout, const LabelData &data)
{
    // The count rises before the job is queued, so pending and waitUntilDone see it at once.
    ++waiting;
    QMetaObject::invokeMethod(worker, [this, queue, layout, data] {
        QString why;
        if (!LabelPrinter(layout).print(data, queue, &why) && why.isEmpty())
            why = QStringLiteral("the print queue %1 did not take the label").arg(queue);
        QMetaObject::invokeMethod(this, [this, serial = data.serial, why] { ended(serial, why); },
                                  Qt::QueuedConnection);
    }, Qt::QueuedConnection);
}

void LabelJobs::ended(const QString &serial, const QString &reason)
{
    --waiting;
    if (reason.isEmpty())
        emit printed(serial);
    else
        emit notPrinted(serial, reason);
    if (waiting == 0)
        emit allDone();
}

bool LabelJobs::waitUntilDone(int timeoutMs)
{
    if (waiting == 0)
        return true;
    QEventLoop loop;
    // The loop ends on allDone or at the timeout, whichever comes first.
    connect(this, &LabelJobs::allDone, &loop, &QEventLoop::quit);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    return waiting == 0;
}

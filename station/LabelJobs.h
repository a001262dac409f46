// Unit labels printed on a thread of their own, one after another in the order asked for: a
// printer that is slow or hangs never holds up a scan, a run or the window. Each label's end
// comes back as a signal.
#pragma once

#include "labels/LabelData.h"
#include "labels/LabelTemplate.h"

#include <QObject>
#include <QString>

class QThread;

class LabelJobs : public QObject
{
    Q_OBJECT

public:
    explicit LabelJobs(QObject *parent = nullptr);
    // Prints what was asked for before it goes.
    ~LabelJobs() override;

    void print(const QString &queue, const LabelTemplate &layout, const LabelData &data);
    int pending() const { return waiting; }
    // Waits (running events) until every label asked for has ended, at most timeoutMs.
    bool waitUntilDone(int timeoutMs);

Q_SIGNALS:
    void printed(const QString &serial);
    void notPrinted(const QString &serial, const QString &reason);
    void allDone();

private:
    void ended(const QString &serial, const QString &reason);

    QThread *thread;
    QObject *worker;
    int waiting = 0;
};

// The runs of the station's file that wait for the MES broker (the cfx_outbox table), read and
// taken off by the MES publisher on a connection of its own: a run goes in with the transaction
// that stores it (RecordWorker, when cfx/broker is set), and leaves once the broker has accepted
// every message of it. Each message the broker accepted sets its bit in the run's row, so that a
// run half sent when the broker went away sends only the rest.
#pragma once

#include "records/RunRecord.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QVector>

struct MesOutboxEntry
{
    RunRecord run;
    int accepted = 0;   // the bits of the messages the broker has taken
};

// Messages of one run the broker accepted: their bits, and the bits of all the run's messages.
struct MesOutboxAccepts
{
    qint64 runId = 0;
    int bits = 0;
    int all = 0;
};

class MesOutbox
{
public:
    explicit MesOutbox(const QSqlDatabase &db);

    // Whether the file has the table yet (a file made by an older tool, or none yet, has not:
    // then nothing waits).
    bool exists(bool *present);
    // The oldest waiting runs, at most limit, after the run with row number afterId.
    bool waiting(int limit, qint64 afterId, QVector<MesOutboxEntry> *entries);
    // The broker accepted the message with this bit; the run leaves the outbox once every bit of
    // all is set. One transaction.
    bool accept(qint64 runId, int bit, int all);
    // The same for many runs, in one transaction; *removed: the runs that left the outbox.
    bool accept(const QVector<MesOutboxAccepts> &accepts, int *removed);
    bool size(int *count);

    QSqlError lastError() const { return error; }

private:
    bool failed(const class QSqlQuery &query);

    QSqlDatabase db;
    QSqlError error;
};

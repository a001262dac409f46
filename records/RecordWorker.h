// The production record's database work, on a thread of its own with its own connections:
// the station's SQLite file, the line's PostgreSQL server when one is set, the runs that wait
// for either, and the look-ups. ProductionRecord is its face on the caller's thread.
#pragma once

#include "records/LineFigures.h"
#include "records/OrderCertificate.h"
#include "records/RecordFilter.h"
#include "records/RecordQuery.h"
#include "records/RecordSettings.h"
#include "records/ScheduledOrders.h"
#include "records/RunRecord.h"
#include "records/StationEvent.h"
#include "records/StoreProblem.h"
#include "records/UnitStory.h"

#include <QMutex>
#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QTimer>
#include <QVector>

#include <atomic>
#include <functional>

// Where a read of the record went, and how it ended.
struct RecordSource
{
    QString source;   // the file or the server, in words
    QString notice;   // why the file and not the server
    QString error;    // empty when the read worked
    int given = 0;    // runs given out so far
};

// What the worker last found, readable from any thread.
class RecordStatus
{
public:
    struct Snapshot
    {
        QString error;            // the current problem in words; empty when all works
        bool readOnly = false;    // new runs cannot be stored where they belong, for good
        QString readOnlyReason;
        int unsaved = 0;          // runs held in memory only: no store took them yet
        int unsent = 0;           // runs in the station's file still to be sent to the server
    };

    Snapshot snapshot() const;
    void set(const Snapshot &snapshot);

private:
    mutable QMutex mutex;
    Snapshot current;
};

class RecordWorker : public QObject
{
    Q_OBJECT

public:
    RecordWorker(const RecordSettings &settings, RecordStatus *status);

    // Everything below runs on the worker's thread.

    // Whether a drain tries a server that failed the last time. Adding a run does not: it goes
    // into the file at once, and only the retry (or a flush) waits on a server that may hang.
    enum class ServerTry { EvenIfAway, UnlessAway };

    // Opens the file and sends on what an earlier session left for the server.
    void start();
    // Takes the run into the queue and stores what waits.
    void store(const RunRecord &run);
    // Takes the station's event into the queue: into the station's file, and from there to the
    // line's server when one is set.
    void storeEvent(const StationEvent &event);
    // Stores and sends everything that waits, now; true when no run is left in memory only.
    bool drain(ServerTry serverTry = ServerTry::EvenIfAway);
    // Whether a run added now would be stored (in the file, or on the server when one is set);
    // empty when it would, else why not in words.
    QString storeProblem();
    RecordLookup lookUp(const RecordFilter &filter, int limit);
    // The runs alone (a further page of a look-up), or the summary alone.
    RecordLookup page(const RecordFilter &filter, int limit);
    RecordLookup summaryOf(const RecordFilter &filter);
    // The line's figures over the filter's period, station and model, with the stations and
    // models to choose from; with choicesOnly the latter alone.
    FiguresLookup figuresOf(const RecordFilter &filter, bool choicesOnly);
    UnitStory storyOf(const QString &serial);
    // What a work order's certificate tells, in one read (see OrderCertificate).
    CertificateLookup certificateOf(const QString &workOrder);
    // The work orders the MES scheduled for this station (the file's scheduled_orders).
    ScheduledOrdersLookup scheduledOrders();
    // Every run the filter takes, one by one as it is read, none held.
    RecordExport eachRun(const RecordFilter &filter, const RecordQuery::RunSink &take);
    // The same as the values a listing writes, only the columns asked for (see RecordQuery::eachRow).
    RecordExport eachRow(const RecordFilter &filter, const QVector<int> &columns, const RecordQuery::RowSink &take);
    // Runs written so far, and the number the filter takes (-1 when not known).
    using ExportProgress = std::function<void(int written, int total)>;
    static constexpr int exportProgressStep = 1000;
    RecordExport exportCsv(const RecordFilter &filter, const QString &path,
                           const ExportProgress &progress = ExportProgress(),
                           const std::atomic_bool *cancelled = nullptr);
    // A last try for what waits, then the connections close.
    void shutDown();

Q_SIGNALS:
    void errorOccurred(const QString &message);
    void errorCleared();
    void readOnlyChanged(bool readOnly, const QString &reason);
    // Runs were stored (in the file or on the server): a look-up may show more.
    void runsStored();
    void lookedUp(quint64 ticket, const RecordLookup &lookup);
    void pageRead(quint64 lookupTicket, const RecordLookup &page);
    void exportProgress(quint64 ticket, int written, int total);
    void exported(quint64 ticket, const RecordExport &outcome);
    void figuresRead(quint64 ticket, const FiguresLookup &lookup);

private:
    enum class Store { Closed, Writable, ReadOnly };

    Store openFile();
    Store openServer();
    void openFileReadOnly(QSqlDatabase &db);
    QSqlDatabase fileDb() const;
    QSqlDatabase serverDb() const;

    bool saveToFile(const RunRecord &run);
    bool saveEventToFile(const StationEvent &event);
    void saveWaitingToFile();
    void sendWaiting();
    void sendOutbox();
    void sendWaitingToServer();
    void sendEventOutbox();
    bool sendEventsToServer(const QVector<StationEvent> &events);
    bool sendToServer(const QVector<RunRecord> &runs);
    void countUnsent();
    bool read(const std::function<bool(RecordQuery &)> &work, RecordSource *from);
    bool readOnServer(const std::function<bool(RecordQuery &)> &work, RecordSource *from);
    bool readWith(const std::function<bool(const QSqlDatabase &, QSqlError *)> &work, RecordSource *from);

    void fileFailed(const StoreProblem &problem);
    void serverFailed(const StoreProblem &problem);
    QString serverName() const;
    // The server failed the last try and no connection has worked since.
    bool serverAway() const;
    void report();
    void scheduleRetry();

    const RecordSettings settings;
    RecordStatus *status;
    const QString fileConnection;
    const QString serverConnection;
    Store file = Store::Closed;
    Store server = Store::Closed;
    StoreProblem fileProblem;
    StoreProblem serverProblem;
    QVector<RunRecord> waiting;
    QVector<StationEvent> waitingEvents;
    int unsent = 0;
    bool anyStored = false;   // a run went into a store during this drain
    QTimer retryTimer;
    RecordStatus::Snapshot reported;
};

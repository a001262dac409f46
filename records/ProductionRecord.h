// The production record: one row per finished run, kept in the station's SQLite file or, for
// a line of stations, on a PostgreSQL server with the file as the outbox while the server
// cannot be reached. All database work happens on a thread of its own: add() returns at once,
// so a run never waits on the database, and look-ups answer with a signal.
#pragma once

#include "records/LineFigures.h"
#include "records/OrderCertificate.h"
#include "records/RecordFilter.h"
#include "records/RecordSettings.h"
#include "records/RunFields.h"
#include "records/RunRecord.h"
#include "records/ScheduledOrders.h"
#include "records/StationEvent.h"
#include "records/UnitStory.h"

#include <QObject>

#include <atomic>
#include <functional>
#include <memory>
#include <QString>

class QThread;
class RecordStatus;
class RecordWorker;

class ProductionRecord : public QObject
{
    Q_OBJECT

public:
    // Opened from the tool's settings (see RecordSettings).
    explicit ProductionRecord(QObject *parent = nullptr);
    explicit ProductionRecord(const RecordSettings &settings, QObject *parent = nullptr);
    // Makes a last try to store what waits, then closes.
    ~ProductionRecord() override;

    const RecordSettings &settings() const { return recordSettings; }

    // Stores the run in the background. A blank uid, time, station, operator or version is
    // filled in here: a new uid, now, and the settings' station, operator and this version.
    // Returns the run as it goes to the record.
    RunRecord add(RunRecord run);
    // Adds a station's event (its uid, time, station and operator filled in when empty) to the
    // station's file, and from there to the line's server when one is set; like a run, it is
    // kept in memory until the file takes it.
    void addEvent(StationEvent event);

    // Stores and sends what waits and waits for it, at most timeoutMs: true when every run
    // added so far is in a store (the server, or the file while the server cannot take it).
    bool flush(int timeoutMs);
    // The same without waiting on a server that failed the last time (its runs stay in the
    // file's outbox): before a run is reported as done, the report never waits on the line.
    bool store(int timeoutMs);

    // store() in the background, answered with storeEnded: what waits on a run being in a store
    // (a box that may stay up for long) need not wait on the record.
    quint64 requestStore();

    // Whether a run added now would be stored, waiting at most timeoutMs: empty when it
    // would, else why not in words (checked before a driver is touched).
    QString storeProblem(int timeoutMs);

    // The current problem in words, empty while everything works.
    QString lastError() const;
    // New runs cannot be stored where they belong (the file, or the server when one is set)
    // for a lasting reason: a newer record version, a read-only or damaged file.
    bool isReadOnly() const;
    QString readOnlyReason() const;
    // Runs held in memory only, and runs in the file still to be sent to the server.
    int unsavedCount() const;
    int unsentCount() const;

    // Look-ups answer with lookedUp / exported and the number returned here. limit <= 0: all runs.
    // A look-up asked for drops the earlier ones that have not begun: only the newest filter
    // is worth reading.
    quint64 requestLookUp(const RecordFilter &filter, int limit);
    // The next runs of the look-up with that number (the filter continued after its last run
    // shown), answered with pageRead; dropped when a newer look-up was asked for.
    void requestPage(quint64 lookupTicket, const RecordFilter &filter, int limit);
    // The line's figures (see LineFigures), answered with figuresRead and the number returned;
    // dropped when newer figures were asked for before it began.
    quint64 requestFigures(const RecordFilter &filter);
    // Every run and station event of one unit serial (see UnitStory), answered with storyRead.
    quint64 requestStory(const QString &serial);
    UnitStory storyOf(const QString &serial, int timeoutMs);
    // What a work order's certificate tells (see OrderCertificate), answered with
    // certificateRead and the number returned.
    quint64 requestCertificate(const QString &workOrder);
    // The work orders the MES scheduled for this station (see ScheduledOrders), answered with
    // scheduledOrdersRead and the number returned; scheduledOrders waits at most timeoutMs.
    quint64 requestScheduledOrders();
    ScheduledOrdersLookup scheduledOrders(int timeoutMs);
    // Written as the runs are read, with exportProgress along the way; cancelExport stops the
    // export under way, which then writes nothing.
    quint64 requestExport(const RecordFilter &filter, const QString &path);
    void cancelExport();
    // The same, waiting for the answer (for programs without a window, and tests); a look-up
    // that takes longer than timeoutMs answers with an error.
    RecordLookup lookUp(const RecordFilter &filter, int limit, int timeoutMs);
    RecordExport exportCsv(const RecordFilter &filter, const QString &path, int timeoutMs);
    // The summary of the runs the filter takes, waiting at most timeoutMs.
    RecordLookup summaryOf(const RecordFilter &filter, int timeoutMs);
    // The line's figures (see LineFigures) with the stations and models, waiting at most
    // timeoutMs; safe to call from any thread, the look-ups run one after another on the
    // record's own. With choicesOnly the stations and models alone.
    FiguresLookup figuresOf(const RecordFilter &filter, int timeoutMs, bool choicesOnly = false);
    // The same, waiting at most timeoutMs; safe to call from any thread.
    CertificateLookup certificateOf(const QString &workOrder, int timeoutMs);
    // Gives every run the filter takes to take() as it is read, on the record's own thread,
    // waiting for as long as that lasts: a listing of any length holds no run.
    RecordExport eachRun(const RecordFilter &filter, const std::function<bool(const RunRecord &)> &take);
    // The same as the values a listing writes, with only these columns (places in
    // RunColumns::all()) filled in: what the command line's listings read.
    RecordExport eachRow(const RecordFilter &filter, const QVector<int> &columns,
                         const std::function<bool(const RunFields &)> &take);

Q_SIGNALS:
    void errorOccurred(const QString &message);
    void errorCleared();
    void readOnlyChanged(bool readOnly, const QString &reason);
    void runsStored();
    void storeEnded(quint64 ticket, bool stored);
    void lookedUp(quint64 ticket, const RecordLookup &lookup);
    void pageRead(quint64 lookupTicket, const RecordLookup &page);
    void exportProgress(quint64 ticket, int written, int total);
    void exported(quint64 ticket, const RecordExport &outcome);
    void figuresRead(quint64 ticket, const FiguresLookup &lookup);
    void storyRead(quint64 ticket, const UnitStory &story);
    void certificateRead(quint64 ticket, const CertificateLookup &lookup);
    void scheduledOrdersRead(quint64 ticket, const ScheduledOrdersLookup &lookup);

private:
    template<typename Result, typename Work>
    bool waitForWorker(Work work, int timeoutMs, Result *result);

    RecordSettings recordSettings;
    RecordStatus *status;
    QThread *thread;
    RecordWorker *worker;
    quint64 lastTicket = 0;
    std::shared_ptr<std::atomic<quint64>> newestLookup;
    std::shared_ptr<std::atomic<quint64>> newestFigures = std::make_shared<std::atomic<quint64>>(0);
    std::shared_ptr<std::atomic_bool> exportCancelled;
};

// UnitClaims' database work, on its thread with its own connections: where a claim is made
// (the line's server, or the station's file when no server is set or, offline allowed, while
// it is away), the claims this object holds, the settlements that wait for the server, and the
// claims passed offline that are put on the server once it is back.
#pragma once

#include "records/ClaimStore.h"
#include "records/RecordSettings.h"
#include "records/UnitClaims.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVector>

#include <functional>

class ClaimsWorker : public QObject
{
public:
    using PassedTwice = std::function<void(const QString &serial, const QString &text)>;

    ClaimsWorker(const RecordSettings &settings, const PassedTwice &passedTwice);

    // Everything below runs on the worker's thread.

    // Opens the record and releases the claims of this host's ended processes.
    void start();
    ClaimAnswer claim(const UnitClaim &claim);
    void settle(const QString &serial, bool passed);
    void releaseAll();
    int unitsMade(const QString &workOrder, bool rework, QString *error);
    void setOfflineAllowed(bool allowed) { offlineAllowed = allowed; }
    // Releases what is held, a last try for what waits, then the connections close.
    void shutDown();

    // The holder this process writes into its claims: "<host name>:<pid>".
    static QString holderOfThisProcess();

private:
    struct Held
    {
        bool rework = false;
        bool inFile = false;   // claimed in the station's file (no server, or offline)
        ClaimRow before;       // a rework's row before it was claimed
    };
    struct Settlement
    {
        QString serial;
        bool passed = false;
        Held held;
    };
    enum class ServerTry { EvenIfFailedLately, UnlessFailedLately };
    using StoreWork = std::function<bool(ClaimStore &)>;

    bool onServer(const StoreWork &work, ServerTry serverTry, QString *problem);
    bool onFile(const StoreWork &work, QString *problem);
    bool openServer(ServerTry serverTry, QString *problem);
    bool openFile(QString *problem);
    void serverFailed(const QString &problem);
    void fileFailed();
    QSqlDatabase serverDb() const;
    QSqlDatabase fileDb() const;

    // The settlements that wait and the offline claims, tried before each request.
    void catchUp();
    void settleWaiting();
    void sendOffline();
    void scheduleRetry();
    void releaseDeadHolders();

    QString serverUnreachableText(const QString &problem) const;
    static QString fileUnreadableText(const QString &problem);

    const RecordSettings settings;
    const PassedTwice passedTwice;
    const QString holder;
    const QString fileConnection;
    const QString serverConnection;
    bool fileOpen = false;
    bool serverOpen = false;
    QString serverProblem;
    QElapsedTimer serverFailedAt;   // valid once the server failed and until it answers again
    bool offlineAllowed = false;
    bool offlineWaiting = false;    // passed claims of the file may wait for the server
    QHash<QString, Held> held;
    QVector<Settlement> waiting;
    QTimer retryTimer;
};

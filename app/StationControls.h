// The window's face of the station: the Station menu (sign in and out, open and close a work
// order, unlock the settings, a work order's certificate), the station line under the panels, the lock on the settings
// while an order is open, and the batch view's strip where each unit's label is scanned. It
// holds no state of its own: everything it shows comes from the StationDesk's signals.
#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class HeadTile;
class ProductionRecord;
class QAction;
class QThread;
struct CertificateLookup;
struct ScheduledOrdersLookup;
class QMenu;
class QWidget;
class SignInView;
class StationDesk;
class StationHead;
class WorkOrderView;
class programView;
class Profile;

namespace Ui {
class MainWindow;
}

class StationControls : public QObject
{
    Q_OBJECT

public:
    struct Window
    {
        QWidget *widget = nullptr;                     // the main window, parent of the dialogs
        Ui::MainWindow *ui = nullptr;
        QList<QAction *> lockedActions;                 // actions that change the settings
        std::function<programView *()> batchView;      // built on first use
        std::function<void(const Profile &)> showProfile;
        std::function<void(bool locked)> lockPanels;
        ProductionRecord *record = nullptr;             // read for the work order's certificate
    };

    StationControls(StationDesk &desk, const Window &window, QObject *parent = nullptr);
    ~StationControls() override;

    // The Station menu, added to the given menu.
    void addMenu(QMenu *menu);
    // The batch view opened: its station strip, with a tile for each head and the series'
    // counts, shows when a station's series is open.
    void showBatchView(programView *view);

    SignInView *signInView();
    WorkOrderView *workOrderView();

private:
    void signIn();
    void openOrder();
    void showScheduledOrders(quint64 ticket, const ScheduledOrdersLookup &lookup);
    void unlockSettings();
    void allowWorkingOffline();
    void showLock(bool locked);
    void showStationLine();
    QString stationLine() const;
    void showUnitMessage(const QString &text, bool problem);
    void tellSignedOutWhenIdle(const QString &name);
    void showTiles();
    void showHead(StationHead *head);
    void showSeriesCounts();
    void showOrderComplete(const QString &text);
    void closeOrderFromView();
    void askForCertificate();
    void writeCertificate(quint64 ticket, const CertificateLookup &lookup);

    StationDesk &desk;
    Window window;
    QAction *signInAction = nullptr;
    QAction *signOutAction = nullptr;
    QAction *openOrderAction = nullptr;
    QAction *closeOrderAction = nullptr;
    QAction *unlockAction = nullptr;
    QAction *offlineAction = nullptr;
    QAction *certificateAction = nullptr;
    SignInView *signInDialog = nullptr;
    WorkOrderView *orderDialog = nullptr;
    programView *batchDialog = nullptr;
    QHash<StationHead *, QPointer<HeadTile>> tiles;
    // The certificate asked for: the record's look-up, then the file written on a thread of its own.
    quint64 certificateTicket = 0;
    quint64 scheduledTicket = 0;   // the newest read of the scheduled orders
    QString certificatePath;
    QPointer<QThread> certificateJob;
    std::shared_ptr<void> certificateWork;   // a BackgroundWork token while the certificate is made
};

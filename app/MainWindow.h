// The tool's only main window: owns the form, the dialogs and the link, shows what the
// driver session reports and hands the user's actions to it.
#pragma once

#include "app/SettingPanels.h"
#include "curves/dimcurve.h"
#include "curves/mtpcurve.h"
#include "link/ProductRecord.h"
#include "files/Profile.h"
#include "link/DriverSession.h"
#include "link/SerialTransport.h"
#include "link/RunOutcome.h"
#include "nfc/NfcReaderLibrary.h"
#include "nfc/NfcTagTransfer.h"

#include <QList>
#include <QMainWindow>
#include <QString>
#include <memory>

class AdvanceAccess;
class CurveDialogs;
class LinkLeds;
class ProfileFiles;
class ReadProgress;
class ProductionLog;
class ProductionRecord;
struct RunRecord;
class StationControls;
class StationDesk;
class CfxEndpoint;
class QMenu;
class DriverTransport;
class LinkClock;
class QAction;
class QDialog;
class QLineEdit;
class ToolLocator;
class programView;

namespace Ui {
class MainWindow;
}

class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    // What the window talks to the driver through. Left empty, the window uses its own
    // serial thread, the system's ports and Qt's timers; tests put a simulated link here.
    struct Link
    {
        DriverTransport *transport = nullptr;
        ToolLocator *tools = nullptr;
        LinkClock *clock = nullptr;
        ProductionRecord *record = nullptr;   // none: the record the settings name
    };

    explicit MainWindow(QWidget *parent = nullptr);
    explicit MainWindow(const Link &link, QWidget *parent = nullptr);
    ~MainWindow() override;

    // Enables Program, Read and Reset Operate Time and sets the driver combo box to the opposite.
    void setDriverActionsEnabled(bool enable);

    // Applies the product record at index to the panels; driverLinked tells whether a
    // driver of that product is attached.
    void applyProduct(bool driverLinked, qint16 index);

    // Shows the constant lumen flag, the operating time, the 100 % current and the table.
    void updateCloPanel();

    // Returns the window to the searching state.
    void connectionLost();

    // Sends one driver command over the linked interface.
    void sendCommand(int code);

    DriverSession &driverSession() const { return *session; }
    StationDesk &stationDesk() const { return *desk; }
    // The station's MES request endpoint (listening only when cfx/listen is set).
    CfxEndpoint &mesRequests() const { return *mesEndpoint; }
    StationControls &stationControls() const { return *station; }

    // The window's dialog of that class, built now when it was not yet, as opening it would
    // build it; nullptr when the window has no dialog of that class. For the tests, which look
    // at dialogs that were never opened.
    QDialog *dialog(const QMetaObject &type);

    // Read-only views for tests and the benchmark.
    QList<int> cloTimes() const { return panels->cloTimes(); }
    QList<int> cloLevels() const { return panels->cloLevels(); }
    const QList<ProductRecord> &products() const { return session->products(); }
    qint16 chosenProductIndex() const { return static_cast<qint16>(session->productIndex()); }
    int linkedInterface() const { return int(session->linkedInterface()); }
    int currentBatchState() const { return int(session->batchState()); }
    int readProgress() const { return session->progressValue(); }
    bool isOtpEnabled() const { return panels->isOtpEnabled(); }
    int fwRevision() const { return panels->fwVersion(); }
    int ledModuleHours() const { return panels->ledModuleHours(); }
    int driverHours() const { return panels->driverHours(); }
    qint16 heldOutputCurrent() const { return panels->outputCurrent(); }

protected:
    // The blinking LEDs pause while the window is hidden or minimised, and blink on when it is
    // seen again: nobody sees them meanwhile, and each frame would wake the program up.
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;
    // A key or a click anywhere in the tool is the operator's activity at the station.
    bool eventFilter(QObject *watched, QEvent *event) override;

private Q_SLOTS:
    void showResponse(const QByteArray &s);
    void processError(const QString &s);
    void processTimeout(const QString &s);
    void detectProgrammerInterface();
    bool detectSerialInfo();
    bool detectNFCProgrammer();
    void checkConnection();
    void advanceTimerHandler();
    void driverBoxClicked(int i);
    void currentRadio1Selected();
    void currentRadio2Selected();
    void dimFuncCheckbox1Selected(bool selected);
    void dimFuncCheckbox2Selected(bool selected);
    void mtpFuncCheckboxSelected(bool selected);
    void cloFuncCheckboxSelected(bool selected);
    void timeEditEndEditing();
    void levelEditEndEditing();
    void readBtnClicked();
    void programBtnClicked();
    void saveProfileBtnClicked();
    void loadProfileBtnClicked();
    void resetOptBtnClicked();
    void clickedDimShowCurve();
    void clickedMtpShowCurve();
    void clickedCloShowCurve();
    void advanceBtnClicked();
    void dimCurveDone(dimcurve::DimSettings settings);
    void mtpCurveDone(mtpcurve::MTPSettings settings);
    void showAdvanceView();
    void advanceSettingDone(bool enable);

private:
    // The dialogs (here the batch view; the others in CurveDialogs and AdvanceAccess), each built
    // the first time it is needed rather than with the window: building them took a quarter of
    // the start-up, and a session opens few of them if any.
    programView *batchView();
    void buildToolBar();
    void buildSettingsMenu();
    void showProductionLog();
    // Prints the label of the unit's passed run again at this station, or says why it cannot.
    void reprintLabel(const RunRecord &run);
    void showRecordProblem(const QString &message);
    void showRecordStatus(const QString &message);
    void makeConnections();
    void connectSession();
    void connectRuns();
    void readProductList();
    void fillDriverComboBox();
    void buildProfileFiles();
    QLineEdit *timerEdit(int column) const;
    QLineEdit *levelEdit(int column) const;

    // Reactions to the driver session.
    void showInterfaceLinked(int kind, const QString &interfaceText, const QString &toolText);
    void showInterfaceLost();
    void clearProtectionSwitches();
    void showBatchView();
    void recordAndTell(const RunOutcome &outcome);
    void tellWhenStored(const RunOutcome &outcome);
    void tellRunOutcome(const RunOutcome &outcome);
    void showNfcCurrentRead(int milliampere);
    void showNfcCurrentWritten(int milliampere);
    void buildStation();

    Ui::MainWindow *ui;
    std::unique_ptr<LinkLeds> leds;
    QAction *programAction = nullptr;
    QAction *readAction = nullptr;
    QAction *saveAction = nullptr;
    QAction *loadAction = nullptr;
    QAction *resetAction = nullptr;
    QAction *settingsAction = nullptr;
    QAction *verifyAction = nullptr;
    QAction *logAction = nullptr;
    AdvanceAccess *advance = nullptr;
    SerialTransport serialTransport;
    DriverTransport *transport = nullptr;
    NfcReaderLibrary nfcLibrary;
    CurveDialogs *curves = nullptr;
    ProfileFiles *profileFiles = nullptr;
    programView *programDialog = nullptr;
    ReadProgress *progressBox = nullptr;
    std::unique_ptr<SettingPanels> panels;
    DriverSession *session = nullptr;
    ProductionRecord *record = nullptr;
    ProductionLog *logWindow = nullptr;
    StationDesk *desk = nullptr;
    CfxEndpoint *mesEndpoint = nullptr;
    StationControls *station = nullptr;
};

// The tool's only main window: owns the form, the timers, the link and every dialog.
#pragma once

#include "curves/dimcurve.h"
#include "curves/mtpcurve.h"
#include "files/ProductRecord.h"
#include "link/MasterThread.h"
#include "link/SerialPortEntry.h"
#include "nfc/NfcReaderLibrary.h"

#include <QList>
#include <QMainWindow>
#include <QString>

class AdvanceView;
class DriverAnswer;
class LoginView;
class QAction;
class QLabel;
class QLineEdit;
class QMovie;
class QProgressDialog;
class QTimer;
class clocurve;
class programView;
class smartcurve;
struct DriverSettings;

namespace Ui {
class MainWindow;
}

class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget *parent = nullptr);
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

    // Read-only views for tests and the benchmark.
    QList<int> cloTimes() const { return cloTimer; }
    QList<int> cloLevels() const { return cloLevel; }
    const QList<ProductRecord> &products() const { return productList; }
    qint16 chosenProductIndex() const { return productIndex; }
    int linkedInterface() const { return interfaceKind; }
    int currentBatchState() const { return batchState; }
    int readProgress() const { return progressStep; }
    bool isOtpEnabled() const { return otpEnabled; }
    int fwRevision() const { return fwVersion; }
    int ledModuleHours() const { return operationTime; }
    int driverHours() const { return driverOperateTime; }
    qint16 heldOutputCurrent() const { return outputCurrent; }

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
    void createDialogs();
    void buildToolBar();
    void makeConnections();
    void readProductList();
    void fillDriverComboBox();

    QLineEdit *timerEdit(int column) const;
    QLineEdit *levelEdit(int column) const;
    void startIfIdle(QTimer *timer);
    void stopIfActive(QTimer *timer);
    void showLinkedLed(QMovie *movie, QLabel *label);
    void showBlinkingLed(QMovie *movie, QLabel *label);

    // Serial frames and the answer handling of the read and program runs.
    void sendSerialCommand(int commandWord);
    DriverSettings settingsFromPanels() const;
    quint16 currentFromPanel() const;
    void showOutputCurrent(int milliampere);
    void handleDriverSn(const DriverAnswer &answer);
    void handleBatchDriverSn(quint16 modelCode);
    bool handleReadAnswer(const DriverAnswer &answer);
    bool handleProgramAnswer(const DriverAnswer &answer);
    void handleResetAnswer(const DriverAnswer &answer);
    void handleUnrecognisedAnswer();
    void advanceReadProgress(const QString &label, int nextCommand);
    void endReadAfterTimeout();
    void finishProgram(bool success);
    void setBatchState(int state);
    int productIndexForCode(quint16 modelCode) const;

    // The NFC reader.
    bool nfcSelectProtocol();
    bool nfcSendReceive(const QByteArray &command, QByteArray &answer);
    void sendNfcCommand(int code);
    void nfcIdentify();
    void nfcReadCurrent();
    void nfcWriteCurrent();

    Ui::MainWindow *ui;
    QMovie *comDetectMovie = nullptr;
    QMovie *driverDetectMovie = nullptr;
    QAction *programAction = nullptr;
    QAction *readAction = nullptr;
    QAction *saveAction = nullptr;
    QAction *loadAction = nullptr;
    QAction *resetAction = nullptr;
    QList<ProductRecord> productList;
    SerialPortEntry serialPortInfo;
    QTimer *detectTimer = nullptr;
    QTimer *checkConnTimer = nullptr;
    QTimer *advanceTimer = nullptr;
    QString nfcInterfaceText;
    QString nfcReaderText;
    bool cloEnabled = false;
    bool otpEnabled = false;
    QList<int> cloTimer;
    QList<int> cloLevel;
    int operationTime = 0;
    int driverOperateTime = 0;
    int fwVersion = 0;
    int advanceClickCount = 0;
    int retryCount = 0;
    bool programInProgress = false;
    bool readInProgress = false;
    bool resetPending = false;
    int batchState = 0;
    MasterThread thread;
    qint16 productIndex = 0;
    qint16 outputCurrent = 0;
    int interfaceKind = 0;
    NfcReaderLibrary nfcLibrary;
    dimcurve *dimCurveView = nullptr;
    smartcurve *smartCurveView = nullptr;
    mtpcurve *mtpCurveView = nullptr;
    clocurve *cloCurveView = nullptr;
    programView *programDialog = nullptr;
    LoginView *loginDialog = nullptr;
    AdvanceView *advanceDialog = nullptr;
    QProgressDialog *progressDialog = nullptr;
    int progressStep = 0;
};

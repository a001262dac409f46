// The tool's only main window: owns the form, the timers, the link and every dialog.
#pragma once

#include <QLibrary>
#include <QList>
#include <QMainWindow>
#include <QSerialPortInfo>
#include <QString>

class QAction;
class QMovie;
class QProgressDialog;
class QTimer;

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

    // The constant lumen table as the window holds it (times in thousands of hours, levels in %).
    QList<int> cloTimes() const { return cloTimer; }
    QList<int> cloLevels() const { return cloLevel; }

private:
    void buildToolBar();
    void makeConnections();

    Ui::MainWindow *ui;
    QMovie *comDetectMovie = nullptr;
    QMovie *driverDetectMovie = nullptr;
    QAction *programAction = nullptr;
    QAction *readAction = nullptr;
    QAction *saveAction = nullptr;
    QAction *loadAction = nullptr;
    QAction *resetAction = nullptr;
    QSerialPortInfo serialPortInfo;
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
    qint16 productIndex = 0;
    qint16 outputCurrent = 0;
    int interfaceKind = 0;
    QLibrary nfcLibrary;
    QProgressDialog *progressDialog = nullptr;
    int progressStep = 0;
};

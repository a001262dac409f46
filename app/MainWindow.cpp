#include "app/MainWindow.h"
#include "ui_MainWindow.h"

#include <QAction>
#include <QMovie>
#include <QPixmap>
#include <QProgressDialog>
#include <QTimer>

namespace {
const int kTimerIntervalMs = 2000;
const QString kDetectLed = QStringLiteral(":/image/detectLED.gif");
}

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
    , ui(new Ui::MainWindow)
{
    ui->setupUi(this);
    ui->logoLabel->setPixmap(QPixmap(QStringLiteral(":/image/Norv_Logo_200.jpg")));
    ui->dimMaskLabel->hide();
    ui->cloErrorLabel->hide();

    // The curve, batch, password and advanced dialogs are created here, each without a parent.

    comDetectMovie = new QMovie(kDetectLed);
    ui->comLedLabel->setMovie(comDetectMovie);
    comDetectMovie->start();
    driverDetectMovie = new QMovie(kDetectLed);
    ui->driverLedLabel->setMovie(driverDetectMovie);
    driverDetectMovie->start();

    buildToolBar();
    makeConnections();

    productIndex = 0;
    cloTimer = {0, 10, 20, 40, 60, 80, 90, 100};
    cloLevel = {100, 100, 100, 100, 100, 100, 100, 100};

    progressDialog = new QProgressDialog();
    progressDialog->setFixedWidth(300);
    progressDialog->setRange(0, 12);
    QFont progressFont(QStringLiteral("Futura"));
    progressFont.setPixelSize(13);
    progressDialog->setFont(progressFont);
    progressDialog->setCancelButton(nullptr);
    progressDialog->setWindowFlags(Qt::SplashScreen);
    progressDialog->setWindowModality(Qt::ApplicationModal);
    progressDialog->setLabelText(QString());
    // Reaching the maximum resets and hides the dialog, so it never pops up by itself.
    progressDialog->setValue(12);

    nfcLibrary.setFileName(QStringLiteral("CR95HF.dll"));
}

MainWindow::~MainWindow()
{
    delete ui;
}

void MainWindow::buildToolBar()
{
    programAction = new QAction(QIcon(QStringLiteral(":/image/playIcon_50.png")), tr("Program"), this);
    readAction = new QAction(QIcon(QStringLiteral(":/image/down_50.png")), tr("Read"), this);
    saveAction = new QAction(QIcon(QStringLiteral(":/image/saveIcon_50.png")), tr("Save Profile"), this);
    loadAction = new QAction(QIcon(QStringLiteral(":/image/downloadIcon_50.png")), tr("Load Profile"), this);
    resetAction = new QAction(QIcon(QStringLiteral(":/image/refreshIcon_50.png")), tr("Reset Operate Time"), this);
    programAction->setObjectName(QStringLiteral("programAction"));
    readAction->setObjectName(QStringLiteral("readAction"));
    saveAction->setObjectName(QStringLiteral("saveAction"));
    loadAction->setObjectName(QStringLiteral("loadAction"));
    resetAction->setObjectName(QStringLiteral("resetAction"));
    ui->toolBar->addActions({saveAction, loadAction, readAction, resetAction, programAction});
}

void MainWindow::makeConnections()
{
    detectTimer = new QTimer(this);
    checkConnTimer = new QTimer(this);
    advanceTimer = new QTimer(this);
}

void MainWindow::setDriverActionsEnabled(bool enable)
{
    programAction->setEnabled(enable);
    readAction->setEnabled(enable);
    resetAction->setEnabled(enable);
    ui->driverComboBox->setEnabled(!enable);
}

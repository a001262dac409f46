#include "app/MainWindow.h"
#include "ui_MainWindow.h"

#include "app/CloTable.h"
#include "app/Trace.h"
#include "curves/clocurve.h"
#include "curves/smartcurve.h"
#include "dialogs/AdvanceView.h"
#include "dialogs/LoginView.h"
#include "dialogs/Prompt.h"
#include "dialogs/programView.h"
#include "files/ProductList.h"
#include "files/Profile.h"
#include "link/AnswerKey.h"
#include "link/CommandWord.h"
#include "link/DriverAnswer.h"
#include "link/DriverDefaults.h"
#include "link/DriverFrames.h"
#include "link/DriverSettings.h"
#include "link/SerialPortScanner.h"
#include "nfc/NfcAnswer.h"

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMovie>
#include <QPixmap>
#include <QProgressDialog>
#include <QSaveFile>
#include <QTimer>

namespace {
const int kWatchIntervalMs = 2000;
const int kAdvanceIntervalMs = 1000;
const int kSerialTimeoutMs = 400;
const int kMaxRetries = 9;
const int kCloColumns = 8;
const int kReadSteps = 12;
const qint64 kLargestProfileBytes = 1024 * 1024;
const QString kDetectLed = QStringLiteral(":/image/detectLED.gif");
const QString kConnectedLed = QStringLiteral(":/image/connectedLED.png");
const QString kNoLink = QStringLiteral("---------------");

enum InterfaceKind { NoInterface = 0, ProgrammingTool = 1, NfcReader = 2 };
enum BatchState { BatchProgramming = 0, BatchSucceeded = 1, BatchFailed = 2, BatchRetrying = 3, BatchWaiting = 4 };
}

// ---------------------------------------------------------------------------
// Frame: construction, toolbar, connections, shut-down

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
    , ui(new Ui::MainWindow)
{
    ui->setupUi(this);
    FormFontWeight::fixUp(this);
    ui->logoLabel->setPixmap(QPixmap(QStringLiteral(":/image/Norv_Logo_200.jpg")));
    ui->dimMaskLabel->hide();
    ui->cloErrorLabel->hide();

    createDialogs();

    comDetectMovie = new QMovie(kDetectLed);
    ui->comLedLabel->setMovie(comDetectMovie);
    comDetectMovie->start();
    driverDetectMovie = new QMovie(kDetectLed);
    ui->driverLedLabel->setMovie(driverDetectMovie);
    driverDetectMovie->start();

    buildToolBar();
    makeConnections();

    productIndex = 0;
    cloTimer = DriverDefaults::cloTimer();
    cloLevel = DriverDefaults::cloLevel();

    progressDialog = new QProgressDialog();
    progressDialog->setObjectName(QStringLiteral("progressDialog"));
    progressDialog->setFixedWidth(300);
    progressDialog->setRange(0, kReadSteps);
    QFont progressFont(QStringLiteral("Futura"));
    progressFont.setPixelSize(13);
    progressDialog->setFont(progressFont);
    progressDialog->setCancelButton(nullptr);
    progressDialog->setWindowFlags(Qt::SplashScreen);
    progressDialog->setWindowModality(Qt::ApplicationModal);
    progressDialog->setLabelText(QString());
    // Reaching the maximum resets and hides the dialog, so it never pops up by itself.
    progressDialog->setValue(kReadSteps);

    readProductList();
    fillDriverComboBox();
    detectProgrammerInterface();
}

MainWindow::~MainWindow()
{
    delete ui;
    ui = nullptr;
    // The thread member stops and joins when it is destroyed after this body; the
    // parentless dialogs and movies are released here so nothing outlives the window.
    delete progressDialog;
    delete dimCurveView;
    delete smartCurveView;
    delete mtpCurveView;
    delete cloCurveView;
    delete programDialog;
    delete loginDialog;
    delete advanceDialog;
    delete comDetectMovie;
    delete driverDetectMovie;
}

void MainWindow::createDialogs()
{
    dimCurveView = new dimcurve();
    dimCurveView->setWindowFlags(Qt::SplashScreen);
    smartCurveView = new smartcurve();
    smartCurveView->setWindowFlags(Qt::SplashScreen);
    mtpCurveView = new mtpcurve();
    mtpCurveView->setWindowFlags(Qt::SplashScreen);
    cloCurveView = new clocurve();
    cloCurveView->setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    programDialog = new programView();
    programDialog->setWindowFlags(Qt::SplashScreen);
    programDialog->setWindowModality(Qt::ApplicationModal);
    loginDialog = new LoginView();
    loginDialog->setWindowFlags(Qt::SplashScreen);
    advanceDialog = new AdvanceView();
    advanceDialog->setWindowFlags(Qt::SplashScreen);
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

    connect(saveAction, &QAction::triggered, this, &MainWindow::saveProfileBtnClicked);
    connect(loadAction, &QAction::triggered, this, &MainWindow::loadProfileBtnClicked);
    connect(resetAction, &QAction::triggered, this, &MainWindow::resetOptBtnClicked);
    connect(readAction, &QAction::triggered, this, &MainWindow::readBtnClicked);
    connect(programAction, &QAction::triggered, this, &MainWindow::programBtnClicked);
}

void MainWindow::makeConnections()
{
    detectTimer = new QTimer(this);
    detectTimer->setObjectName(QStringLiteral("detectTimer"));
    connect(detectTimer, &QTimer::timeout, this, &MainWindow::detectProgrammerInterface);
    checkConnTimer = new QTimer(this);
    checkConnTimer->setObjectName(QStringLiteral("checkConnTimer"));
    connect(checkConnTimer, &QTimer::timeout, this, &MainWindow::checkConnection);
    advanceTimer = new QTimer(this);
    advanceTimer->setObjectName(QStringLiteral("advanceTimer"));
    connect(advanceTimer, &QTimer::timeout, this, &MainWindow::advanceTimerHandler);

    connect(ui->driverComboBox, QOverload<int>::of(&QComboBox::activated), this, &MainWindow::driverBoxClicked);
    connect(ui->currentRadioBtn_1, &QRadioButton::clicked, this, &MainWindow::currentRadio1Selected);
    connect(ui->currentRadioBtn_2, &QRadioButton::clicked, this, &MainWindow::currentRadio2Selected);
    connect(ui->dimCheckBox, &QCheckBox::clicked, this, &MainWindow::dimFuncCheckbox1Selected);
    connect(ui->smartDimCheckBox, &QCheckBox::clicked, this, &MainWindow::dimFuncCheckbox2Selected);
    connect(ui->dimCurveButton, &QPushButton::clicked, this, &MainWindow::clickedDimShowCurve);
    connect(ui->MTPCurveButton, &QPushButton::clicked, this, &MainWindow::clickedMtpShowCurve);
    connect(ui->CLOCurveButton, &QPushButton::clicked, this, &MainWindow::clickedCloShowCurve);
    connect(ui->advanceBtn, &QPushButton::clicked, this, &MainWindow::advanceBtnClicked);
    connect(ui->MTPCheckBox, &QCheckBox::clicked, this, &MainWindow::mtpFuncCheckboxSelected);
    connect(ui->CLOCheckBox, &QCheckBox::clicked, this, &MainWindow::cloFuncCheckboxSelected);
    for (int i = 0; i < kCloColumns; ++i) {
        connect(timerEdit(i), &QLineEdit::editingFinished, this, &MainWindow::timeEditEndEditing);
        connect(levelEdit(i), &QLineEdit::editingFinished, this, &MainWindow::levelEditEndEditing);
    }
    connect(&thread, &MasterThread::response, this, &MainWindow::showResponse);
    connect(&thread, &MasterThread::error, this, &MainWindow::processError);
    connect(&thread, &MasterThread::timeout, this, &MainWindow::processTimeout);
    connect(dimCurveView, &dimcurve::hideDialog, this, &MainWindow::dimCurveDone);
    connect(mtpCurveView, &mtpcurve::hideDialog, this, &MainWindow::mtpCurveDone);
    connect(loginDialog, &LoginView::loginSuccess, this, &MainWindow::showAdvanceView);
    connect(advanceDialog, &AdvanceView::hideDialog, this, &MainWindow::advanceSettingDone);
}

void MainWindow::setDriverActionsEnabled(bool enable)
{
    programAction->setEnabled(enable);
    readAction->setEnabled(enable);
    resetAction->setEnabled(enable);
    ui->driverComboBox->setEnabled(!enable);
}

QLineEdit *MainWindow::timerEdit(int column) const
{
    return findChild<QLineEdit *>(tr("timerEdit_%1").arg(column));
}

QLineEdit *MainWindow::levelEdit(int column) const
{
    return findChild<QLineEdit *>(tr("levelEdit_%1").arg(column));
}

void MainWindow::startIfIdle(QTimer *timer)
{
    if (!timer->isActive())
        timer->start(timer == advanceTimer ? kAdvanceIntervalMs : kWatchIntervalMs);
}

void MainWindow::stopIfActive(QTimer *timer)
{
    if (timer->isActive())
        timer->stop();
}

void MainWindow::showLinkedLed(QMovie *movie, QLabel *label)
{
    if (movie->state() == QMovie::Running)
        movie->stop();
    label->setPixmap(QPixmap(kConnectedLed));
}

void MainWindow::showBlinkingLed(QMovie *movie, QLabel *label)
{
    if (movie->state() == QMovie::NotRunning) {
        label->setMovie(movie);
        movie->start();
    }
}

// ---------------------------------------------------------------------------
// Product list and driver selection

void MainWindow::readProductList()
{
    QString errorText;
    if (!ProductList::read(&productList, &errorText))
        Prompt::information(nullptr, tr("error"), errorText);
}

void MainWindow::fillDriverComboBox()
{
    for (const ProductRecord &record : qAsConst(productList))
        ui->driverComboBox->addItem(record.name);
}

void MainWindow::driverBoxClicked(int i)
{
    productIndex = static_cast<qint16>(i);
    applyProduct(false, productIndex);
}

void MainWindow::applyProduct(bool driverLinked, qint16 index)
{
    if (driverLinked) {
        showLinkedLed(driverDetectMovie, ui->driverLedLabel);
        setDriverActionsEnabled(true);
    } else {
        showBlinkingLed(driverDetectMovie, ui->driverLedLabel);
        setDriverActionsEnabled(false);
    }
    if (index < 0 || index >= productList.size())
        return;

    const ProductRecord record = productList.at(index);
    ui->driverComboBox->setCurrentIndex(index);
    ui->infoVoltageLabel->setText(tr("%1 ~ %2").arg(record.minVoltage, 0, 'f', 1).arg(record.maxVoltage, 0, 'f', 1));
    ui->infoCurrentLabel->setText(tr("%1 ~ %2").arg(record.minCurrent).arg(record.maxCurrent));
    ui->infoPowerLabel->setText(tr("%1").arg(record.power));
    ui->infoDimLabel->setText(tr("%1%").arg(record.minDim));

    ui->progressBar->setRange(record.minCurrent - 10, record.maxCurrent);
    ui->progressBar->setValue(record.minCurrent - 10);
    ui->progressBar->setFormat(tr("---- mA"));

    ui->currentComboBox->clear();
    for (int current = record.minCurrent; current <= record.maxCurrent; current += 50)
        ui->currentComboBox->addItem(QString::number(current), current);
    ui->customSpinBox->setRange(record.minCurrent, record.maxCurrent);
    ui->customSpinBox->setValue(record.minCurrent);
    ui->minDimSpinBox->setValue(record.minDim);

    const bool wideDimRange = record.dimRangeCode == 4;
    const double startMaximum = wideDimRange ? 9.2 : 8.5;
    const double endMinimum = wideDimRange ? 0.7 : 1.2;
    ui->startDimDoubleSpinBox->setMaximum(startMaximum);
    ui->endDimDoubleSpinBox->setMinimum(endMinimum);
    dimCurveView->setVoltageLimits(startMaximum, endMinimum);
}

// ---------------------------------------------------------------------------
// Interface detection and link watch

void MainWindow::detectProgrammerInterface()
{
    if (detectNFCProgrammer()) {
        Trace::line(QStringLiteral("Detected NFC programmer"));
        interfaceKind = NfcReader;
    } else if (detectSerialInfo()) {
        interfaceKind = ProgrammingTool;
    } else {
        // While already searching, a failed try only keeps the search going: resetting the
        // panels every two seconds would undo what the user picks and edits meanwhile.
        if (interfaceKind == NoInterface && detectTimer->isActive())
            return;
        connectionLost();
        return;
    }
    Trace::line(QStringLiteral("Stop detect timer"));
    stopIfActive(detectTimer);
    Trace::line(QStringLiteral("Start checkConnTimer"));
    startIfIdle(checkConnTimer);

    const bool nfc = interfaceKind == NfcReader;
    ui->interfaceLabel->setText(nfc ? nfcInterfaceText : serialPortInfo.portName);
    ui->toolLlabel->setText(nfc ? nfcReaderText : serialPortInfo.serialNumber);
    showLinkedLed(comDetectMovie, ui->comLedLabel);
    setDriverActionsEnabled(true);

    if (nfc) {
        if (nfcSelectProtocol())
            sendCommand(CommandWord::queryDriverSn);
    } else {
        sendCommand(CommandWord::queryDriverSn);
    }
}

bool MainWindow::detectSerialInfo()
{
    const QList<SerialPortEntry> ports = SerialPortScanner::availablePorts();
    if (!serialPortInfo.isNull() && SerialPortScanner::contains(ports, serialPortInfo.portName))
        return true;
    // The stored port is gone (or none was found yet): a tool plugged back in may
    // show up under another name, so search the whole list again.
    const SerialPortEntry tool = SerialPortScanner::findProgrammingTool(ports);
    if (tool.isNull())
        return false;
    serialPortInfo = tool;
    return true;
}

void MainWindow::checkConnection()
{
    if (interfaceKind == NfcReader) {
        const NfcReaderLibrary::Call check = nfcLibrary.usbHandleCheck();
        if (!check.resolved || check.result != 0)
            connectionLost();
        return;
    }
    if (interfaceKind == ProgrammingTool) {
        if (SerialPortScanner::contains(SerialPortScanner::availablePorts(), serialPortInfo.portName))
            sendCommand(CommandWord::queryDriverSn);
        else
            connectionLost();
        return;
    }
    connectionLost();
}

void MainWindow::connectionLost()
{
    interfaceKind = NoInterface;
    ui->interfaceLabel->setText(kNoLink);
    ui->toolLlabel->setText(kNoLink);
    showBlinkingLed(comDetectMovie, ui->comLedLabel);

    if (programDialog->isHidden()) {
        productIndex = 0;
        applyProduct(false, 0);
        ui->MTPCheckBox->setEnabled(false);
        mtpFuncCheckboxSelected(false);
        ui->CLOCheckBox->setEnabled(false);
        cloFuncCheckboxSelected(false);
    } else {
        showBlinkingLed(driverDetectMovie, ui->driverLedLabel);
        setBatchState(BatchWaiting);
    }
    setDriverActionsEnabled(false);

    if (checkConnTimer->isActive()) {
        checkConnTimer->stop();
        detectProgrammerInterface();
    }
    startIfIdle(detectTimer);
}

// ---------------------------------------------------------------------------
// Setting panels and the constant lumen table

void MainWindow::currentRadio1Selected()
{
    ui->currentComboBox->setEnabled(true);
    ui->customSpinBox->setEnabled(false);
}

void MainWindow::currentRadio2Selected()
{
    ui->customSpinBox->setEnabled(true);
    ui->currentComboBox->setEnabled(false);
}

void MainWindow::dimFuncCheckbox1Selected(bool selected)
{
    ui->smartDimCheckBox->setChecked(!selected);
    ui->dimSubGroupBox->setEnabled(selected);
    ui->dimMaskLabel->setVisible(!selected);
}

void MainWindow::dimFuncCheckbox2Selected(bool selected)
{
    ui->dimCheckBox->setChecked(!selected);
    ui->dimSubGroupBox->setEnabled(!selected);
    ui->dimMaskLabel->setVisible(selected);
}

void MainWindow::mtpFuncCheckboxSelected(bool selected)
{
    ui->MTPGroupBox->setEnabled(selected);
    ui->MTPCheckBox->setChecked(selected);
    ui->mtpMaskLabel->setVisible(!selected);
}

void MainWindow::cloFuncCheckboxSelected(bool selected)
{
    ui->CLOGroupBox->setEnabled(selected);
    ui->CLOCheckBox->setChecked(selected);
    ui->maskLabel->setVisible(!selected);
    cloEnabled = selected;
}

void MainWindow::updateCloPanel()
{
    cloFuncCheckboxSelected(cloEnabled);
    ui->cloTimeLabel->setText(tr("Operation Time = %1 hours").arg(operationTime));
    ui->cloLevelLabel->setText(tr("100% = %1 mA").arg(outputCurrent));
    for (int i = 0; i < kCloColumns; ++i) {
        timerEdit(i)->setText(tr("%1").arg(cloTimer.value(i)));
        levelEdit(i)->setText(tr("%1").arg(cloLevel.value(i)));
    }
}

void MainWindow::levelEditEndEditing()
{
    QStringList texts;
    for (int i = 0; i < kCloColumns; ++i)
        texts << levelEdit(i)->text();
    const CloTable::Pass pass = CloTable::checkLevels(texts, cloLevel);
    for (int i = 0; i < pass.texts.size(); ++i)
        levelEdit(i)->setText(pass.texts.at(i));
    if (!pass.accepted) {
        ui->cloErrorLabel->setText(tr(qPrintable(pass.error)));
        ui->cloErrorLabel->show();
        return;
    }
    ui->cloErrorLabel->hide();
    cloLevel = pass.values;
}

void MainWindow::timeEditEndEditing()
{
    QStringList texts;
    for (int i = 0; i < kCloColumns; ++i)
        texts << timerEdit(i)->text();
    const CloTable::Pass pass = CloTable::checkTimes(texts, cloTimer);
    for (int i = 0; i < pass.texts.size(); ++i)
        timerEdit(i)->setText(pass.texts.at(i));
    if (!pass.accepted) {
        ui->cloErrorLabel->setText(tr(qPrintable(pass.error)));
        ui->cloErrorLabel->show();
        return;
    }
    ui->cloErrorLabel->hide();
    cloTimer = pass.values;
}

void MainWindow::clickedDimShowCurve()
{
    if (!ui->dimCheckBox->isChecked()) {
        smartCurveView->exec();
        return;
    }
    dimcurve::DimSettings settings;
    settings.minDimMode = ui->dimOffRadioButton->isChecked() ? 0 : 1;
    settings.minDimLevel = ui->minDimSpinBox->value();
    settings.startDimVoltage = ui->startDimDoubleSpinBox->value();
    settings.endDimVoltage = ui->endDimDoubleSpinBox->value();
    dimCurveView->setSettings(settings);
    dimCurveView->exec();
}

void MainWindow::clickedMtpShowCurve()
{
    mtpcurve::MTPSettings settings;
    settings.deratingStart = ui->MTPStartDoubleSpinBox->value();
    settings.deratingEnd = ui->MTPEndDoubleSpinBox->value();
    settings.minLevel = ui->MTPMinLevelSpinBox->value();
    mtpCurveView->setSettings(settings);
    mtpCurveView->exec();
}

void MainWindow::clickedCloShowCurve()
{
    QList<double> levels;
    QList<double> times;
    for (int i = 0; i < kCloColumns; ++i) {
        levels << levelEdit(i)->text().toDouble();
        times << timerEdit(i)->text().toDouble();
    }
    cloCurveView->setLevels(levels);
    cloCurveView->setTimes(times);
    cloCurveView->exec();
}

void MainWindow::dimCurveDone(dimcurve::DimSettings settings)
{
    ui->minDimSpinBox->setValue(settings.minDimLevel);
    ui->startDimDoubleSpinBox->setValue(settings.startDimVoltage);
    ui->endDimDoubleSpinBox->setValue(settings.endDimVoltage);
    if (settings.minDimMode == 0)
        ui->dimOffRadioButton->setChecked(true);
    else
        ui->minDimRadioButton->setChecked(true);
}

void MainWindow::mtpCurveDone(mtpcurve::MTPSettings settings)
{
    ui->MTPStartDoubleSpinBox->setValue(settings.deratingStart);
    ui->MTPEndDoubleSpinBox->setValue(settings.deratingEnd);
    ui->MTPMinLevelSpinBox->setValue(settings.minLevel);
}

void MainWindow::advanceBtnClicked()
{
    Trace::line(QStringLiteral("advanceBtnClicked"));
    stopIfActive(advanceTimer);
    ++advanceClickCount;
    if (advanceClickCount == 5) {
        Trace::line(QStringLiteral("loginView show"));
        advanceClickCount = 0;
        loginDialog->exec();
    }
    startIfIdle(advanceTimer);
}

void MainWindow::advanceTimerHandler()
{
    stopIfActive(advanceTimer);
    Trace::line(QStringLiteral("advanceTimerHandler"));
    advanceClickCount = 0;
}

void MainWindow::showAdvanceView()
{
    advanceDialog->setValues(AdvanceValues{fwVersion, otpEnabled, driverOperateTime});
    advanceDialog->exec();
}

void MainWindow::advanceSettingDone(bool enable)
{
    otpEnabled = enable;
}

// ---------------------------------------------------------------------------
// Commands over the programming tool

void MainWindow::sendCommand(int code)
{
    if (interfaceKind == ProgrammingTool)
        sendSerialCommand(code);
    else if (interfaceKind == NfcReader)
        sendNfcCommand(code);
}

quint16 MainWindow::currentFromPanel() const
{
    if (ui->currentRadioBtn_1->isChecked())
        return static_cast<quint16>(ui->currentComboBox->currentText().toInt(nullptr, 10));
    return static_cast<quint16>(ui->customSpinBox->value());
}

DriverSettings MainWindow::settingsFromPanels() const
{
    DriverSettings settings;
    settings.outputCurrent = static_cast<quint16>(outputCurrent);
    if (ui->smartDimCheckBox->isChecked())
        settings.dimMode = smartCurveView->isOutputOverride() ? 2 : 1;
    else
        settings.dimMode = 0;
    settings.minDimLevel = ui->minDimSpinBox->value();
    settings.startDimVoltage = ui->startDimDoubleSpinBox->value();
    settings.endDimVoltage = ui->endDimDoubleSpinBox->value();
    settings.minDimMode = !ui->dimOffRadioButton->isChecked();
    settings.scheduleHours.clear();
    settings.scheduleLevels.clear();
    for (const SmartDimStep &step : smartCurveView->steps()) {
        settings.scheduleHours << step.duration;
        settings.scheduleLevels << step.level;
    }
    settings.mtpMinLevel = ui->MTPMinLevelSpinBox->value();
    settings.deratingStart = ui->MTPStartDoubleSpinBox->value();
    settings.deratingEnd = ui->MTPEndDoubleSpinBox->value();
    settings.mtpEnabled = ui->MTPCheckBox->isChecked();
    settings.cloEnabled = cloEnabled;
    settings.eolEnabled = ui->EOLCheckBox->isChecked();
    settings.otpEnabled = otpEnabled;
    settings.cloTimer = cloTimer;
    settings.cloLevel = cloLevel;
    return settings;
}

void MainWindow::sendSerialCommand(int commandWord)
{
    if (commandWord == CommandWord::setOutputCurrent)
        outputCurrent = static_cast<qint16>(currentFromPanel());
    thread.sendRequest(serialPortInfo.portName, kSerialTimeoutMs, DriverFrames::build(commandWord, settingsFromPanels()));
}

void MainWindow::showOutputCurrent(int milliampere)
{
    Trace::line(QStringLiteral("value: %1").arg(milliampere));
    Trace::line(QStringLiteral("outputCurrentValue: %1").arg(outputCurrent));
    ui->progressBar->setValue(milliampere);
    ui->progressBar->setFormat(QStringLiteral("%1 mA").arg(milliampere));
    const int item = ui->currentComboBox->findData(milliampere);
    if (item >= 0)
        ui->currentComboBox->setCurrentIndex(item);
    ui->customSpinBox->setValue(milliampere);
    ui->cloLevelLabel->setText(tr("100% = %1 mA").arg(milliampere));
}

void MainWindow::readBtnClicked()
{
    readInProgress = true;
    // Counting starts afresh, so an answer of this read can tell it has already begun.
    progressStep = 0;
    progressDialog->setLabelText(tr("Reading Output Current..."));
    progressDialog->setValue(progressStep);
    progressDialog->show();
    sendCommand(CommandWord::queryDriverSn);
    if (interfaceKind == NfcReader) {
        // The tag transfer is complete when sendCommand returns.
        readInProgress = false;
        progressStep = 0;
        progressDialog->hide();
    }
}

void MainWindow::programBtnClicked()
{
    Trace::line(QStringLiteral("programBtnClicked"));
    stopIfActive(checkConnTimer);
    programInProgress = true;
    setBatchState(BatchProgramming);
    if (programDialog->isHidden())
        programDialog->show();
    sendCommand(CommandWord::setOutputCurrent);
}

void MainWindow::resetOptBtnClicked()
{
    const QMessageBox::StandardButton answer = Prompt::question(
        this, tr("Reset Operate Time"), tr("Do you want to reset the LED module working hours?"),
        QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok);
    if (answer != QMessageBox::Ok)
        return;
    Trace::line(QStringLiteral("click OK"));
    stopIfActive(checkConnTimer);
    resetPending = true;
    sendCommand(CommandWord::resetOperationTime);
    if (interfaceKind == NfcReader) {
        // Nothing is reset over NFC; the link watch goes on as after any run.
        resetPending = false;
        startIfIdle(checkConnTimer);
    }
}

void MainWindow::setBatchState(int state)
{
    batchState = state;
    programDialog->setState(batchState);
}

int MainWindow::productIndexForCode(quint16 modelCode) const
{
    for (int i = 0; i < productList.size(); ++i) {
        if (productList.at(i).modelCode == modelCode)
            return i;
    }
    return -1;
}

void MainWindow::showResponse(const QByteArray &s)
{
    Trace::line(QStringLiteral("Response size: ") + QString::number(s.size()));
    Trace::line(QStringLiteral("Response data: ") + QString::fromLatin1(s.toHex()));

    const DriverAnswer answer = DriverAnswer::parse(s);
    if (!answer.isRecognised()) {
        handleUnrecognisedAnswer();
        return;
    }
    if (!answer.traceText().isEmpty())
        Trace::line(answer.traceText());

    if (answer.key() == AnswerKey::queryDriverSn)
        handleDriverSn(answer);
    else if (answer.key() == AnswerKey::resetOperationTime)
        handleResetAnswer(answer);
    else if (!handleReadAnswer(answer))
        handleProgramAnswer(answer);
}

void MainWindow::handleDriverSn(const DriverAnswer &answer)
{
    const quint16 code = answer.modelCode();
    if (programDialog->isVisible()) {
        handleBatchDriverSn(code);
        return;
    }
    // A model query of the link watch may still have been under way when Read was pressed;
    // its answer must not start the read a second time.
    if (readInProgress && progressStep > 0)
        return;
    if (resetPending) {
        if (retryCount > kMaxRetries) {
            resetPending = false;
            retryCount = 0;
            Prompt::information(nullptr, tr("Reset Operate Time"), tr("Reset Failure"));
        } else {
            ++retryCount;
            sendCommand(CommandWord::resetOperationTime);
        }
    }
    const bool sameDriver = productIndex >= 0 && productIndex < productList.size()
                            && productList.at(productIndex).modelCode == code;
    if (sameDriver && !readInProgress)
        return;
    const int found = productIndexForCode(code);
    if (found >= 0)
        productIndex = static_cast<qint16>(found);
    if (productIndex == 0) {
        applyProduct(false, 0);
        // An unidentified driver ends a read that was asked for; the dialog must not stay up.
        if (readInProgress) {
            readInProgress = false;
            progressStep = 0;
            progressDialog->hide();
        }
        return;
    }
    ui->driverComboBox->setEnabled(false);
    progressStep = 1;
    progressDialog->setLabelText(tr("Reading Output Current..."));
    progressDialog->setValue(progressStep);
    if (progressDialog->isHidden())
        progressDialog->show();
    stopIfActive(checkConnTimer);
    sendCommand(CommandWord::queryOutputCurrent);
}

void MainWindow::handleBatchDriverSn(quint16 modelCode)
{
    if (modelCode == 0) {
        setBatchState(BatchWaiting);
        return;
    }
    // A model query of the link watch may still have been under way when Program was
    // pressed; its answer must not start the run a second time.
    if (programInProgress && batchState == BatchProgramming)
        return;
    const bool chosenModel = productIndex >= 0 && productIndex < productList.size()
                             && productList.at(productIndex).modelCode == modelCode;
    if (!chosenModel || (batchState != BatchProgramming && batchState != BatchWaiting))
        return;
    showLinkedLed(driverDetectMovie, ui->driverLedLabel);
    programBtnClicked();
}

void MainWindow::advanceReadProgress(const QString &label, int nextCommand)
{
    ++progressStep;
    progressDialog->setLabelText(label);
    progressDialog->setValue(progressStep);
    sendCommand(nextCommand);
}

bool MainWindow::handleReadAnswer(const DriverAnswer &answer)
{
    switch (answer.key()) {
    case AnswerKey::queryOutputCurrent:
        outputCurrent = answer.outputCurrent();
        applyProduct(true, productIndex);
        showOutputCurrent(outputCurrent);
        ui->MTPCheckBox->setEnabled(true);
        ui->CLOCheckBox->setEnabled(true);
        advanceReadProgress(tr("Reading Dim Function..."), CommandWord::queryDimmingMode);
        return true;
    case AnswerKey::queryDimmingMode: {
        const qint8 mode = answer.dimMode();
        if (mode == 0) {
            ui->dimGroupBox->setEnabled(true);
            ui->dimCheckBox->setChecked(true);
            dimFuncCheckbox1Selected(true);
        } else if (mode == 1 || mode == 2) {
            ui->dimGroupBox->setEnabled(true);
            ui->smartDimCheckBox->setChecked(true);
            dimFuncCheckbox2Selected(true);
            smartCurveView->setOutputOverride(mode == 2);
        } else {
            ui->dimGroupBox->setEnabled(false);
            readInProgress = false;
        }
        advanceReadProgress(tr("Reading Dim Function..."), CommandWord::queryDimFunction);
        return true;
    }
    case AnswerKey::queryDimFunction: {
        const DriverAnswer::DimFunction values = answer.dimFunction();
        dimcurve::DimSettings settings;
        settings.minDimMode = values.minDimMode != 0 ? 1 : 0;
        settings.minDimLevel = values.minDimLevel;
        settings.startDimVoltage = values.startDimVoltage;
        settings.endDimVoltage = values.endDimVoltage;
        dimCurveDone(settings);
        dimCurveView->setSettings(settings);
        advanceReadProgress(tr("Reading Dim Function..."), CommandWord::queryScheduleDimTimmer);
        return true;
    }
    case AnswerKey::queryScheduleDimTimmer:
        smartCurveView->setDurations(answer.scheduleHours());
        advanceReadProgress(tr("Reading Dim Function..."), CommandWord::queryScheduleDimLevel);
        return true;
    case AnswerKey::queryScheduleDimLevel:
        smartCurveView->setLevels(answer.scheduleLevels());
        advanceReadProgress(tr("Reading Dim Function..."), CommandWord::queryFunctionEnable);
        return true;
    case AnswerKey::queryFunctionEnable: {
        const DriverAnswer::FunctionFlags flags = answer.functionEnable();
        ui->MTPCheckBox->setChecked(flags.mtp);
        mtpFuncCheckboxSelected(flags.mtp);
        cloEnabled = flags.clo;
        ui->CLOCheckBox->setChecked(flags.clo);
        cloFuncCheckboxSelected(flags.clo);
        ui->EOLCheckBox->setChecked(flags.eol);
        otpEnabled = flags.otp;
        advanceReadProgress(tr("Reading Module Thermal Protection..."), CommandWord::queryModuleThermalDerating);
        return true;
    }
    case AnswerKey::queryModuleThermalDerating: {
        const DriverAnswer::Derating values = answer.derating();
        mtpcurve::MTPSettings settings;
        settings.minLevel = values.minLevel;
        settings.deratingStart = values.deratingStart;
        settings.deratingEnd = values.deratingEnd;
        ui->MTPMinLevelSpinBox->setValue(settings.minLevel);
        ui->MTPStartDoubleSpinBox->setValue(settings.deratingStart);
        ui->MTPEndDoubleSpinBox->setValue(settings.deratingEnd);
        mtpCurveView->setSettings(settings);
        advanceReadProgress(tr("Reading Constant Lumen Output..."), CommandWord::queryConstantLumenTimmer);
        return true;
    }
    case AnswerKey::queryConstantLumenTimmer:
        cloTimer = answer.cloValues();
        advanceReadProgress(tr("Reading Constant Lumen Output..."), CommandWord::queryConstantLumenLevel);
        return true;
    case AnswerKey::queryConstantLumenLevel:
        cloLevel = answer.cloValues();
        advanceReadProgress(tr("Reading Operation Time..."), CommandWord::queryOperationTime);
        return true;
    case AnswerKey::queryOperationTime:
        operationTime = static_cast<int>(answer.ledModuleHours());
        driverOperateTime = static_cast<int>(answer.driverHours());
        updateCloPanel();
        advanceReadProgress(tr("Reading FW Version..."), CommandWord::queryFwVersion);
        return true;
    case AnswerKey::queryFwVersion:
        fwVersion = answer.fwVersion();
        readInProgress = false;
        ++progressStep;
        progressDialog->setLabelText(QString());
        progressDialog->setValue(progressStep);
        progressDialog->hide();
        startIfIdle(checkConnTimer);
        return true;
    default:
        return false;
    }
}

bool MainWindow::handleProgramAnswer(const DriverAnswer &answer)
{
    const bool accepted = answer.isAccepted();
    switch (answer.key()) {
    case AnswerKey::setOutputCurrent:
        showOutputCurrent(outputCurrent);
        if (accepted)
            sendCommand(CommandWord::setDimMode);
        else
            finishProgram(false);
        return true;
    case AnswerKey::setDimMode:
        Trace::line(accepted ? QStringLiteral("setDimMode Successfully") : QStringLiteral("setDimMode Failure"));
        if (!accepted)
            finishProgram(false);
        else if (ui->dimCheckBox->isChecked())
            sendCommand(CommandWord::setDimFunction);
        else
            sendCommand(CommandWord::setScheduleDimTimmer);
        return true;
    case AnswerKey::setDimFunction:
        if (!accepted) {
            finishProgram(false);
            return true;
        }
        Trace::line(QStringLiteral("setDimFunction Successfully"));
        sendCommand(CommandWord::setFunctionEnable);
        return true;
    case AnswerKey::setScheduleDimTimmer:
        accepted ? sendCommand(CommandWord::setScheduleDimLevel) : finishProgram(false);
        return true;
    case AnswerKey::setScheduleDimLevel:
        accepted ? sendCommand(CommandWord::setFunctionEnable) : finishProgram(false);
        return true;
    case AnswerKey::setFunctionEnable:
        if (!accepted) {
            finishProgram(false);
            return true;
        }
        Trace::line(QStringLiteral("setFunctionEnable Successfully"));
        if (ui->MTPCheckBox->isChecked())
            sendCommand(CommandWord::setModuleThermalDerating);
        else if (cloEnabled)
            sendCommand(CommandWord::setConstantLumenTimmer);
        else
            finishProgram(true);
        return true;
    case AnswerKey::setModuleThermalDerating:
        if (!accepted)
            finishProgram(false);
        else if (cloEnabled)
            sendCommand(CommandWord::setConstantLumenTimmer);
        else
            finishProgram(true);
        return true;
    case AnswerKey::setConstantLumenTimmer:
        if (!accepted) {
            Trace::line(QStringLiteral("setConstantLumenTimmer fail"));
            finishProgram(false);
            return true;
        }
        sendCommand(CommandWord::setConstantLumenLevel);
        return true;
    case AnswerKey::setConstantLumenLevel:
        finishProgram(accepted);
        return true;
    default:
        return false;
    }
}

void MainWindow::finishProgram(bool success)
{
    if (success) {
        setBatchState(BatchSucceeded);
        retryCount = 0;
    } else if (retryCount <= kMaxRetries) {
        Trace::line(QStringLiteral("retry"));
        setBatchState(BatchRetrying);
        ++retryCount;
        programInProgress = true;
        sendCommand(CommandWord::setOutputCurrent);
        return;
    } else {
        setBatchState(BatchFailed);
    }
    programInProgress = false;
    checkConnection();
    startIfIdle(checkConnTimer);
}

void MainWindow::handleResetAnswer(const DriverAnswer &answer)
{
    const bool accepted = answer.isAccepted();
    if (accepted) {
        operationTime = 0;
        ui->cloTimeLabel->setText(tr("Operation Time = %1 hours").arg(0));
    }
    resetPending = false;
    retryCount = 0;
    Prompt::information(nullptr, tr("Reset Operate Time"), accepted ? tr("Reset Successfully") : tr("Reset Failure"));
    startIfIdle(checkConnTimer);
}

void MainWindow::handleUnrecognisedAnswer()
{
    if (programInProgress) {
        finishProgram(false);
        return;
    }
    // A read run or a reset would otherwise wait for an answer that never comes.
    if (readInProgress || resetPending || progressDialog->isVisible())
        endReadAfterTimeout();
}

void MainWindow::processTimeout(const QString &s)
{
    Trace::line(QStringLiteral("Status: Running, %1.").arg(s));
    // A read timeout means no answer came; a write timeout leaves the run just as stuck,
    // so both end the same way.
    endReadAfterTimeout();
}

void MainWindow::endReadAfterTimeout()
{
    if (programDialog->isHidden()) {
        // The driver that was shown is gone. With none shown (a tool without a driver),
        // the product and panels the user chose stay as they are.
        if (driverDetectMovie->state() != QMovie::Running) {
            productIndex = 0;
            applyProduct(false, 0);
        } else {
            setDriverActionsEnabled(false);
        }
    } else {
        setBatchState(BatchWaiting);
    }
    resetPending = false;
    retryCount = 0;
    if (progressDialog->isVisible()) {
        progressStep = 0;
        progressDialog->hide();
        readInProgress = false;
    }
    startIfIdle(checkConnTimer);
}

void MainWindow::processError(const QString &s)
{
    Trace::line(QStringLiteral("Status: Not running, %1.").arg(s));
    // A port that is listed but cannot be opened (in use, no rights) would be found again
    // at once and fail again without pause; the next try waits for the search timer.
    stopIfActive(checkConnTimer);
    connectionLost();
}

// ---------------------------------------------------------------------------
// The NFC reader

bool MainWindow::detectNFCProgrammer()
{
    const NfcReaderLibrary::Call connectCall = nfcLibrary.usbConnect();
    if (!connectCall.resolved) {
        Trace::line(QStringLiteral("usbConnect function fail"));
        return false;
    }
    if (connectCall.result != 0) {
        Trace::line(QStringLiteral("not connected"));
        return false;
    }
    const NfcReaderLibrary::Call pinCall = nfcLibrary.getInterfacePinState();
    if (!pinCall.resolved) {
        Trace::line(QStringLiteral("getInterface function fail"));
        return false;
    }
    if (pinCall.result != 0) {
        Trace::line(QStringLiteral("Error : board not connected"));
        return false;
    }
    Trace::line(QStringLiteral("%1 = getInterface").arg(QString::fromLatin1(pinCall.answer)));
    const NfcAnswer pin = NfcAnswer::decode(pinCall.answer);
    if (pin.hasErrorBits()) {
        Trace::line(QStringLiteral("Check error code"));
        return false;
    }
    nfcInterfaceText = pin.interfaceIsSpi() ? QStringLiteral("SPI Mode") : QStringLiteral("UART Mode");

    const NfcReaderLibrary::Call idnCall = nfcLibrary.idn();
    if (!idnCall.resolved) {
        Trace::line(QStringLiteral("idn function fail"));
        return false;
    }
    if (idnCall.result != 0) {
        Trace::line(QStringLiteral("Error : board not connected"));
        return false;
    }
    Trace::line(QStringLiteral("%1 = idn").arg(QString::fromLatin1(idnCall.answer)));
    const NfcAnswer idn = NfcAnswer::decode(idnCall.answer);
    if (!idn.isEmpty() && idn.resultCode() != 0) {
        Trace::line(QStringLiteral("Check error code"));
        return false;
    }
    Trace::line(QStringLiteral("%1 = idnLen").arg(idn.length()));
    nfcReaderText = idn.identification();
    return true;
}

bool MainWindow::nfcSelectProtocol()
{
    const QByteArray command = NfcAnswer::selectProtocolCommand();
    const NfcReaderLibrary::Call call = nfcLibrary.select(command);
    if (!call.resolved) {
        Trace::line(QStringLiteral("select function fail"));
        return false;
    }
    Trace::line(QStringLiteral("%1 = strCmd").arg(QString::fromLatin1(command)));
    switch (call.result) {
    case 0:
        Trace::line(QStringLiteral("%1 = select").arg(QString::fromLatin1(call.answer)));
        return true;
    case 5:
        Trace::line(QStringLiteral("Error : board not connected"));
        break;
    case 2:
        Trace::line(QStringLiteral("Error :  Empty argument error"));
        break;
    case 3:
        Trace::line(QStringLiteral("Error :  Command parameter error"));
        break;
    default:
        break;
    }
    return false;
}

bool MainWindow::nfcSendReceive(const QByteArray &command, QByteArray &answer)
{
    const NfcReaderLibrary::Call call = nfcLibrary.sendReceive(command);
    if (!call.resolved) {
        Trace::line(QStringLiteral("sendReceive function fail"));
        return false;
    }
    Trace::line(QStringLiteral("%1 = cmd").arg(QString::fromLatin1(command)));
    const QString title = tr("Programming");
    switch (call.result) {
    case 0: {
        Trace::line(QStringLiteral("%1 = sendReceive").arg(QString::fromLatin1(call.answer)));
        const NfcAnswer decoded = NfcAnswer::decode(call.answer);
        answer = decoded.bytes();
        if (decoded.hasErrorBits()) {
            Prompt::information(nullptr, title, tr("Programmed Failure"));
            return false;
        }
        return true;
    }
    case 5:
        Prompt::information(nullptr, title, tr("Error : board not connected"));
        return false;
    case 4:
        Trace::line(QStringLiteral("Error : Communication error"));
        Prompt::information(nullptr, title, tr("Communication error.\nPlease check the NFC tag."));
        return false;
    default:
        return false;
    }
}

void MainWindow::sendNfcCommand(int code)
{
    switch (code) {
    case CommandWord::queryDriverSn:
        nfcIdentify();
        break;
    case CommandWord::queryOutputCurrent:
        nfcReadCurrent();
        break;
    case CommandWord::setOutputCurrent:
        nfcWriteCurrent();
        break;
    default:
        break;
    }
}

void MainWindow::nfcIdentify()
{
    QByteArray answer;
    if (!nfcSendReceive(NfcAnswer::readBlockCommand(0x16), answer))
        return;
    const quint16 modelCode = static_cast<quint16>(NfcAnswer::decode(answer.toHex()).blockValue());
    const int found = productIndexForCode(modelCode);
    if (found >= 0)
        productIndex = static_cast<qint16>(found);
    ui->driverComboBox->setEnabled(false);
    applyProduct(true, productIndex);
    sendCommand(CommandWord::queryOutputCurrent);
}

void MainWindow::nfcReadCurrent()
{
    QByteArray answer;
    if (!nfcSendReceive(NfcAnswer::readBlockCommand(0x00), answer))
        return;
    const qint16 current = static_cast<qint16>(NfcAnswer::decode(answer.toHex()).blockValue());
    Trace::line(QStringLiteral("currentValue: %1").arg(current));
    showOutputCurrent(current);
    ui->MTPCheckBox->setEnabled(true);
    ui->CLOCheckBox->setEnabled(true);
}

void MainWindow::nfcWriteCurrent()
{
    outputCurrent = static_cast<qint16>(currentFromPanel());
    Trace::line(QStringLiteral("outputCurrentValue: %1").arg(outputCurrent));
    QByteArray answer;
    const bool written = nfcSendReceive(NfcAnswer::writeCurrentCommand(static_cast<quint16>(outputCurrent)), answer);
    if (written) {
        Prompt::information(nullptr, tr("Programming"), tr("Programmed Successfully"));
        showOutputCurrent(outputCurrent);
    }
    if (programInProgress) {
        // The tag transfer is complete: the batch view shows its outcome and the watch resumes.
        programInProgress = false;
        setBatchState(written ? BatchSucceeded : BatchFailed);
        startIfIdle(checkConnTimer);
    }
}

// ---------------------------------------------------------------------------
// Profile files

void MainWindow::saveProfileBtnClicked()
{
    const QString proposed = QStringLiteral("Save  Profile_%1.txt").arg(QDateTime::currentSecsSinceEpoch());
    const QString fileName = Prompt::saveFileName(this, tr("Choose or Enter Path of File"), proposed);
    if (fileName.isEmpty())
        return;

    Profile profile;
    const int shown = ui->driverComboBox->currentIndex();
    profile.modelCode = (shown >= 0 && shown < productList.size()) ? static_cast<qint16>(productList.at(shown).modelCode) : 0;
    profile.currentMode = ui->currentRadioBtn_1->isChecked() ? 0 : 1;
    profile.currentValue = profile.currentMode == 0 ? ui->currentComboBox->currentIndex() : ui->customSpinBox->value();
    profile.mtpEnabled = ui->MTPCheckBox->isChecked();
    profile.deratingStart = ui->MTPStartDoubleSpinBox->value();
    profile.deratingEnd = ui->MTPEndDoubleSpinBox->value();
    profile.mtpMinLevel = ui->MTPMinLevelSpinBox->value();
    profile.cloEnabled = ui->CLOCheckBox->isChecked();
    profile.cloTimer = cloTimer;
    profile.cloLevel = cloLevel;
    profile.dimFunction = ui->dimCheckBox->isChecked() ? 0 : 1;
    profile.dimEndMode = ui->dimOffRadioButton->isChecked() ? 0 : 1;
    profile.minDimLevel = ui->minDimSpinBox->value();
    profile.startDimVoltage = ui->startDimDoubleSpinBox->value();
    profile.endDimVoltage = ui->endDimDoubleSpinBox->value();
    profile.outputOverride = smartCurveView->isOutputOverride();
    profile.powerOnHour = smartCurveView->powerOnHour();
    profile.stepLevels.clear();
    profile.stepDurations.clear();
    for (const SmartDimStep &step : smartCurveView->steps()) {
        profile.stepLevels << step.level;
        profile.stepDurations << step.duration;
    }

    // The file is replaced only once the whole line is written.
    QSaveFile file(fileName);
    const bool written = file.open(QIODevice::WriteOnly | QIODevice::Text)
                         && file.write(profile.toText().toUtf8()) >= 0 && file.commit();
    if (!written) {
        Prompt::warning(this, tr("Error"),
                        tr("Cannot write file %1:\n%2.").arg(QDir::toNativeSeparators(fileName), file.errorString()));
    }
}

void MainWindow::loadProfileBtnClicked()
{
    const QString fileName = Prompt::openFileName(this, QString());
    if (fileName.isEmpty())
        return;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        Prompt::warning(this, tr("Error"),
                        tr("Cannot read file %1:\n%2.").arg(QDir::toNativeSeparators(fileName), file.errorString()));
        return;
    }
    // A profile is one short line; a huge file is no profile and is not read whole.
    const QString text = QString::fromUtf8(file.read(kLargestProfileBytes));
    const bool truncated = !file.atEnd();
    Profile profile;
    int parts = 0;
    const bool parsed = Profile::fromText(text, &profile, &parts);
    Trace::line(QStringLiteral("%1").arg(parts));
    if (!parsed || truncated)
        return;

    for (int i = 0; i < productList.size(); ++i) {
        Trace::line(QStringLiteral("productIndex = %1").arg(productList.at(i).modelCode));
        if (static_cast<qint16>(productList.at(i).modelCode) == profile.modelCode) {
            applyProduct(i == productIndex, static_cast<qint16>(i));
            ui->progressBar->setValue(outputCurrent);
            ui->progressBar->setFormat(QStringLiteral("%1 mA").arg(outputCurrent));
            break;
        }
    }

    if (profile.currentMode == 0) {
        ui->currentRadioBtn_1->setChecked(true);
        currentRadio1Selected();
        ui->currentComboBox->setCurrentIndex(profile.currentValue);
    } else {
        ui->currentRadioBtn_2->setChecked(true);
        currentRadio2Selected();
        ui->customSpinBox->setValue(profile.currentValue);
    }

    mtpFuncCheckboxSelected(profile.mtpEnabled);
    ui->MTPStartDoubleSpinBox->setValue(profile.deratingStart);
    ui->MTPEndDoubleSpinBox->setValue(profile.deratingEnd);
    ui->MTPMinLevelSpinBox->setValue(profile.mtpMinLevel);

    cloFuncCheckboxSelected(profile.cloEnabled);
    cloTimer = profile.cloTimer;
    cloLevel = profile.cloLevel;
    updateCloPanel();

    if (profile.dimFunction == 0) {
        ui->dimCheckBox->setChecked(true);
        dimFuncCheckbox1Selected(true);
    } else {
        ui->smartDimCheckBox->setChecked(true);
        dimFuncCheckbox2Selected(true);
    }
    ui->minDimSpinBox->setValue(profile.minDimLevel);
    ui->startDimDoubleSpinBox->setValue(profile.startDimVoltage);
    ui->endDimDoubleSpinBox->setValue(profile.endDimVoltage);
    if (profile.dimEndMode == 0)
        ui->dimOffRadioButton->setChecked(true);
    else
        ui->minDimRadioButton->setChecked(true);

    smartCurveView->setOutputOverride(profile.outputOverride);
    smartCurveView->setPowerOnTime(profile.powerOnHour, 0);
    smartCurveView->setDurations(profile.stepDurations);
    smartCurveView->setLevels(profile.stepLevels);
}

/*
 * Builds the programming window and wires its parts together: setting panels, curve dialogs,
 * advance access, a driver session, the production record, the station desk and the MES endpoint.
 * The session's transport, tool locator and clock come from the Link when given, else the
 * defaults. Slots from the form mostly forward to the panels, curves, advance access or session.
 * The session's signals come back to update the LEDs, labels, progress box, panels and batch view.
 * While the desk holds the settings locked, values read from a driver do not reach the panels. A
 * finished run is noted in the batch view when it is recorded and told in a box once it is stored.
 */
#include "app/MainWindow.h"
#include "ui_MainWindow.h"

#include "app/AdvanceAccess.h"
#include "app/AppTrace.h"
#include "app/CurveDialogs.h"
#include "app/LinkLeds.h"
#include "app/ProfileFiles.h"
#include "app/ReadProgress.h"
#include "app/RunMessages.h"
#include "app/SettingPanels.h"
#include "app/StationControls.h"
#include "base/ToolSettings.h"
#include "base/Trace.h"
#include "cfx/CfxEndpoint.h"
#include "curves/clocurve.h"
#include "curves/smartcurve.h"
#include "dialogs/AdvanceView.h"
#include "dialogs/LoginView.h"
#include "dialogs/ProductionLog.h"
#include "dialogs/Prompt.h"
#include "dialogs/programView.h"
#include "files/ProductList.h"
#include "files/Profile.h"
#include "link/CommandWord.h"
#include "link/DriverSession.h"
#include "link/LinkClock.h"
#include "link/ToolLocator.h"
#include "records/ProductionRecord.h"
#include "station/StationDesk.h"
#include "station/StationPipeline.h"

#include <QAction>
#include <QFileInfo>
#include <QApplication>
#include <QMenu>
#include <QToolButton>
#include <QPixmap>
#include <QTimer>

namespace {
const QString kNoLink = QStringLiteral("---------------");
}

// ---------------------------------------------------------------------------
// Frame: construction, toolbar, connections, shut-down

namespace {
// What the factory's MES may ask of and do to the window's station.
CfxStation stationForMes(StationDesk &desk)
{
    CfxStation station;
    // Evaluated at each MES request, so it reports the pipeline's head count at that moment.
    station.headCount = [&desk] { return int(desk.pipeline().heads().size()); };
    station.activeRecipe = [&desk](CfxRecipe *recipe) {
        // Without a work order no recipe is reported; otherwise the name is the profile file's
        // name and the revision is the order's recipe hash.
        if (!desk.hasOrder())
            return false;
        recipe->name = QFileInfo(desk.order().profilePath).fileName();
        recipe->revision = desk.order().recipeHash;
        return true;
    };
    // These lambdas hold the desk by reference; the destructor deletes the endpoint before the
    // desk goes with the window's children.
    station.lock = [&desk](const QString &reason) { desk.pipeline().lock(reason); };
    station.unlock = [&desk] { desk.pipeline().unlock(); };
    return station;
}
}

MainWindow::MainWindow(QWidget *parent)
    : MainWindow(Link(), parent)
{
}

MainWindow::MainWindow(const Link &link, QWidget *parent)
    : QMainWindow(parent)
    , ui(new Ui::MainWindow)
{
    ui->setupUi(this);
    FormFontWeight::fixUp(this);
    ui->logoLabel->setPixmap(QPixmap(QStringLiteral(":/image/Norv_Logo_200.jpg")));
    ui->dimMaskLabel->hide();
    ui->cloErrorLabel->hide();

    // curves is assigned only on the next line, so the panels may call this lambda only once
    // construction has passed it.
    panels = std::make_unique<SettingPanels>(ui, this, [this] { return curves->smartCurve(); });
    curves = new CurveDialogs(*panels, this);
    connect(curves, &CurveDialogs::dimCurveDone, this, &MainWindow::dimCurveDone);
    connect(curves, &CurveDialogs::mtpCurveDone, this, &MainWindow::mtpCurveDone);
    advance = new AdvanceAccess(*panels, this);
    connect(advance, &AdvanceAccess::loginSucceeded, this, &MainWindow::showAdvanceView);
    connect(advance, &AdvanceAccess::advanceSettingDone, this, &MainWindow::advanceSettingDone);
    DriverSession::Environment environment;
    // An injected part wins; otherwise the window's own serial transport, the system tool locator
    // and the system clock are used.
    transport = link.transport ? link.transport : &serialTransport;
    environment.transport = transport;
    environment.tools = link.tools ? link.tools : &ToolLocator::system();
    environment.clock = link.clock ? link.clock : &LinkClock::system();
    environment.nfcLibrary = &nfcLibrary;
    session = new DriverSession(environment, this);
    // The verify setting is read from the stored tool settings at start.
    session->setVerifyAfterProgramming(ToolSettings::verifyAfterProgramming());
    // A record passed in is used as given; one made here is parented to the window.
    record = link.record ? link.record : new ProductionRecord(this);
    // The desk shares the session's clock, whichever one was picked.
    desk = new StationDesk(*record, *session, *environment.clock, this);
    mesEndpoint = new CfxEndpoint(CfxSettings::load(), stationForMes(*desk), this);
    mesEndpoint->start();

    // Both LEDs start blinking here, before detection runs.
    leds = std::make_unique<LinkLeds>(ui->comLedLabel, ui->driverLedLabel);
    progressBox = new ReadProgress(this);
    // The toolbar comes first because buildStation hands loadAction to the station and adds to the
    // settings menu; profile files come before the station because its showProfile lambda uses
    // them.
    buildToolBar();
    buildProfileFiles();
    buildStation();
    makeConnections();
    // The product list reaches the session before the combo box is filled from products() and
    // before detection can report a product index.
    readProductList();
    fillDriverComboBox();
    detectProgrammerInterface();
}

MainWindow::~MainWindow()
{
    // The filter installed by buildStation is removed first, so no later key or mouse press
    // reaches the desk during teardown.
    qApp->removeEventFilter(this);
    // The endpoint goes first, since its callbacks refer to the desk.
    delete mesEndpoint;
    // The station was built on ui and goes before it.
    delete station;
    station = nullptr;
    delete ui;
    ui = nullptr;
    // The session goes before the thread member, which stops and joins after this body;
    // the parentless dialogs and movies are released here so nothing outlives the window.
    delete session;
    delete progressBox;
    delete curves;
    delete programDialog;
    delete advance;
    leds.reset();
}

QDialog *MainWindow::dialog(const QMetaObject &type)
{
    // Matched by meta-object identity, so each dialog type maps to its lazily made instance; any
    // other type gives nullptr.
    if (&type == &dimcurve::staticMetaObject)
        return curves->dimCurve();
    if (&type == &smartcurve::staticMetaObject)
        return curves->smartCurve();
    if (&type == &mtpcurve::staticMetaObject)
        return curves->mtpCurve();
    if (&type == &clocurve::staticMetaObject)
        return curves->cloCurve();
    if (&type == &programView::staticMetaObject)
        return batchView();
    if (&type == &LoginView::staticMetaObject)
        return advance->loginView();
    if (&type == &AdvanceView::staticMetaObject)
        return advance->advanceView();
    return nullptr;
}

programView *MainWindow::batchView()
{
    if (!programDialog) {
        programDialog = new programView();
        programDialog->setWindowFlags(Qt::SplashScreen);
        // Application modal although it is opened with show(), so the rest of the program is
        // blocked without a nested exec().
        programDialog->setWindowModality(Qt::ApplicationModal);
        // Done, Escape or the window closed: the series is over whichever way the view went.
        connect(programDialog, &QDialog::finished, session, &DriverSession::endBatch);
    }
    return programDialog;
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
    // The toolbar order is save, load, read, reset, program; buildSettingsMenu appends Settings
    // after them.
    ui->toolBar->addActions({saveAction, loadAction, readAction, resetAction, programAction});

    connect(saveAction, &QAction::triggered, this, &MainWindow::saveProfileBtnClicked);
    connect(loadAction, &QAction::triggered, this, &MainWindow::loadProfileBtnClicked);
    connect(resetAction, &QAction::triggered, this, &MainWindow::resetOptBtnClicked);
    connect(readAction, &QAction::triggered, this, &MainWindow::readBtnClicked);
    connect(programAction, &QAction::triggered, this, &MainWindow::programBtnClicked);
    buildSettingsMenu();
}

// After Program: the settings of the runs and the production record.
void MainWindow::buildSettingsMenu()
{
    auto *menu = new QMenu(this);
    verifyAction = menu->addAction(tr("Verify after programming"));
    verifyAction->setObjectName(QStringLiteral("verifyAction"));
    verifyAction->setCheckable(true);
    // The check starts from the session, which the constructor set from the stored setting; each
    // toggle writes both the session and the stored setting.
    verifyAction->setChecked(session->verifiesAfterProgramming());
    connect(verifyAction, &QAction::toggled, this, [this](bool verify) {
        session->setVerifyAfterProgramming(verify);
        ToolSettings::setVerifyAfterProgramming(verify);
    });
    logAction = menu->addAction(tr("Production Log"));
    logAction->setObjectName(QStringLiteral("logAction"));
    connect(logAction, &QAction::triggered, this, &MainWindow::showProductionLog);
    settingsAction = new QAction(QIcon(QStringLiteral(":/image/settingsIcon_50.png")), tr("Settings"), this);
    settingsAction->setObjectName(QStringLiteral("settingsAction"));
    settingsAction->setMenu(menu);
    ui->toolBar->addAction(settingsAction);
    // Opens the menu on the first click, since nothing is connected to the Settings action itself.
    if (auto *button = qobject_cast<QToolButton *>(ui->toolBar->widgetForAction(settingsAction)))
        button->setPopupMode(QToolButton::InstantPopup);
}

void MainWindow::buildStation()
{
    StationControls::Window window;
    window.widget = this;
    window.ui = ui;
    window.lockedActions = {loadAction};
    window.batchView = [this] { return batchView(); };
    window.showProfile = [this](const Profile &profile) {
        profileFiles->showProfileProduct(profile);
        panels->showProfile(profile);
    };
    window.lockPanels = [this](bool locked) { panels->setLocked(locked); };
    window.record = record;
    station = new StationControls(*desk, window);
    station->addMenu(settingsAction->menu());
    // The product follows the order while the settings are locked.
    connect(desk, &StationDesk::settingsLockChanged, this,
            [this] { setDriverActionsEnabled(session->driverActionsAllowed()); });
    // An application-wide filter: every key or mouse press in any window counts as activity at the
    // desk.
    qApp->installEventFilter(this);
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
        desk->noteActivity();
        break;
    default:
        break;
    }
    // The event is passed on and never consumed here.
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::showProductionLog()
{
    if (!logWindow) {
        // Created once, parented to the window and reused; later calls only show and raise it.
        logWindow = new ProductionLog(record, this);
        connect(logWindow, &ProductionLog::labelReprintRequested, this, &MainWindow::reprintLabel);
    }
    logWindow->show();
    logWindow->raise();
}

void MainWindow::reprintLabel(const RunRecord &run)
{
    QString error;
    // The desk's error text is shown over the log window, which asked for the reprint.
    if (!desk->reprintLabel(run, &error))
        Prompt::warning(logWindow, tr("Reprint label"), error);
}

void MainWindow::showRecordStatus(const QString &message)
{
    // An empty message clears and hides the label.
    ui->recordStatusLabel->setText(message.isEmpty() ? QString() : tr("Production record: %1").arg(message));
    ui->recordStatusLabel->setVisible(!message.isEmpty());
}

void MainWindow::showRecordProblem(const QString &message)
{
    Prompt::warning(this, tr("Production record"), message);
}

void MainWindow::makeConnections()
{
    // The advance timer's timeout clears the click count through the window.
    connect(advance->clickTimer(), &QTimer::timeout, this, &MainWindow::advanceTimerHandler);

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
    // The edits of each of the cloColumns columns are found by object name; finishing any edit
    // checks the whole row of levels or times through the panels.
    for (int i = 0; i < SettingPanels::cloColumns; ++i) {
        connect(timerEdit(i), &QLineEdit::editingFinished, this, &MainWindow::timeEditEndEditing);
        connect(levelEdit(i), &QLineEdit::editingFinished, this, &MainWindow::levelEditEndEditing);
    }
    connectSession();
    connectRuns();
}

// The interface, the product shown and the driver actions follow the session.
void MainWindow::connectSession()
{
    DriverSession *s = session;
    connect(s, &DriverSession::interfaceLinked, this, &MainWindow::showInterfaceLinked);
    connect(s, &DriverSession::interfaceLost, this, &MainWindow::showInterfaceLost);
    // The locked panels keep the work order's recipe, whatever driver is on the tool.
    connect(s, &DriverSession::productShown, this, [this](int index, bool linked) {
        // Index -1 makes applyProduct update only the LEDs and actions, so the locked order's
        // product stays shown.
        applyProduct(linked, desk->settingsLocked() ? qint16(-1) : static_cast<qint16>(index));
    });
    connect(s, &DriverSession::protectionCleared, this, [this] {
        // While the settings are locked the protection switches are left as they are.
        if (!desk->settingsLocked())
            clearProtectionSwitches();
    });
    connect(s, &DriverSession::driverLost, this,
            [this] { leds->showBlinking(LinkLeds::Led::Driver); });
    connect(s, &DriverSession::driverActionsEnabled, this, &MainWindow::setDriverActionsEnabled);
    connect(s, &DriverSession::driverChoiceLocked, this, [this] { ui->driverComboBox->setEnabled(false); });
    connect(s, &DriverSession::nfcCurrentRead, this, &MainWindow::showNfcCurrentRead);
    connect(s, &DriverSession::nfcCurrentWritten, this, &MainWindow::showNfcCurrentWritten);
    // A free function slot; this only gives the connection its thread and lifetime.
    connect(s, &DriverSession::nfcFailed, this, &RunMessages::nfcFailure);
    connect(s, &DriverSession::portPermissionDenied, this,
            [this](const QString &port, const QString &group) { RunMessages::portPermission(this, port, group); });
}

// The runs: the progress, the values read and the batch view follow the session; a run
// that has ended is recorded at once, and only then told in a box.
void MainWindow::connectRuns()
{
    DriverSession *s = session;
    // The progress box is started, advanced and hidden only by the session's read signals.
    connect(s, &DriverSession::readStarted, progressBox, &ReadProgress::start);
    connect(s, &DriverSession::readProgress, progressBox, &ReadProgress::show);
    connect(s, &DriverSession::readEnded, progressBox, &ReadProgress::hide);
    connect(s, &DriverSession::answerRead, this, [this](int commandWord, const DriverValues &values) {
        if (!desk->settingsLocked())
            panels->showReadAnswer(commandWord, values);
    });
    connect(s, &DriverSession::currentProgrammed, this, [this](int mA) {
        if (!desk->settingsLocked())
            panels->showOutputCurrent(mA);
    });
    connect(s, &DriverSession::batchOpened, this, &MainWindow::showBatchView);
    // Calling batchView() builds the view on the first state change if it is not built yet.
    connect(s, &DriverSession::batchStateChanged, this, [this](int state) { batchView()->setState(state); });
    connect(s, &DriverSession::batchDriverFound, this,
            [this] { leds->showLinked(LinkLeds::Led::Driver); });
    connect(s, &DriverSession::batchModelMismatch, this,
            [this](int found, int expected) { batchView()->showModelMismatch(found, expected); });
    connect(desk, &StationDesk::runRecorded, this, &MainWindow::recordAndTell);
    connect(desk, &StationDesk::runStored, this, &MainWindow::tellWhenStored);
    // The record's problem stays in the window's status line until a store takes the runs.
    connect(record, &ProductionRecord::errorOccurred, this, &MainWindow::showRecordStatus);
    connect(record, &ProductionRecord::errorCleared, this, [this] { showRecordStatus(QString()); });
    // The same error also opens a warning box, besides the status line.
    connect(record, &ProductionRecord::errorOccurred, this, &MainWindow::showRecordProblem);
    connect(record, &ProductionRecord::readOnlyChanged, this, [this](bool readOnly, const QString &reason) {
        // Only the change to read-only is told; leaving it says nothing.
        if (readOnly)
            showRecordProblem(reason);
    });
    // The status line starts from any error the record already had before these connections were
    // made.
    showRecordStatus(record->lastError());
}

void MainWindow::setDriverActionsEnabled(bool enable)
{
    programAction->setEnabled(enable);
    readAction->setEnabled(enable);
    resetAction->setEnabled(enable);
    // The combo box is enabled only when the driver actions are off and the settings are not
    // locked, so a linked driver (true) greys it out.
    ui->driverComboBox->setEnabled(!enable && !desk->settingsLocked());
}

QLineEdit *MainWindow::timerEdit(int column) const
{
    // Returns nullptr when no child has that name, for example timerEdit_3 beyond the form's
    // edits.
    return findChild<QLineEdit *>(tr("timerEdit_%1").arg(column));
}

QLineEdit *MainWindow::levelEdit(int column) const
{
    return findChild<QLineEdit *>(tr("levelEdit_%1").arg(column));
}

void MainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // A window shown but minimised keeps the LEDs paused.
    leds->pause(isMinimized());
}

// Also when the window is minimised: Qt then sends a hide event of the window system's.
void MainWindow::hideEvent(QHideEvent *event)
{
    QMainWindow::hideEvent(event);
    // Hiding always pauses, whatever the window state.
    leds->pause(true);
}

void MainWindow::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    // Only state changes of a visible window re-evaluate; a hidden window stays paused from
    // hideEvent.
    if (event->type() == QEvent::WindowStateChange && isVisible())
        leds->pause(isMinimized());
}

// ---------------------------------------------------------------------------
// Product list and driver selection

void MainWindow::readProductList()
{
    QList<ProductRecord> products;
    QString errorText;
    if (!ProductList::read(&products, &errorText))
        Prompt::information(nullptr, tr("error"), errorText);
    session->setProducts(products);
}

void MainWindow::fillDriverComboBox()
{
    // One item per product, in the order of products(), so a combo index is also a product index.
    for (const ProductRecord &record : products())
        ui->driverComboBox->addItem(record.name);
}

void MainWindow::driverBoxClicked(int i)
{
    // The session decides what follows; the panels change only when it signals productShown.
    session->chooseProduct(static_cast<qint16>(i));
}

void MainWindow::applyProduct(bool driverLinked, qint16 index)
{
    if (driverLinked) {
        leds->showLinked(LinkLeds::Led::Driver);
        setDriverActionsEnabled(true);
    } else {
        leds->showBlinking(LinkLeds::Led::Driver);
        setDriverActionsEnabled(false);
    }
    // An index out of range, such as the -1 sent while the settings are locked, stops here after
    // the LEDs and actions are updated.
    if (index < 0 || index >= products().size())
        return;

    const ProductRecord record = products().at(index);
    ui->driverComboBox->setCurrentIndex(index);
    // Example: voltages 36 and 54 show as "36.0 ~ 54.0".
    ui->infoVoltageLabel->setText(tr("%1 ~ %2").arg(record.minVoltage, 0, 'f', 1).arg(record.maxVoltage, 0, 'f', 1));
    ui->infoCurrentLabel->setText(tr("%1 ~ %2").arg(record.minCurrent).arg(record.maxCurrent));
    ui->infoPowerLabel->setText(tr("%1").arg(record.power));
    ui->infoDimLabel->setText(tr("%1%").arg(record.minDim));

    // Example: minCurrent 350 and maxCurrent 700 give a range of 340 to 700, with the bar at 340
    // and the text "---- mA".
    ui->progressBar->setRange(record.minCurrent - 10, record.maxCurrent);
    ui->progressBar->setValue(record.minCurrent - 10);
    ui->progressBar->setFormat(tr("---- mA"));

    // The panels take the product last, after the labels and bar.
    panels->showProduct(record);
}

// ---------------------------------------------------------------------------
// Interface detection and link watch, forwarded to the session

void MainWindow::detectProgrammerInterface()
{
    session->detectProgrammerInterface();
}

bool MainWindow::detectSerialInfo()
{
    return session->detectSerialInfo();
}

bool MainWindow::detectNFCProgrammer()
{
    return session->detectNFCProgrammer();
}

void MainWindow::checkConnection()
{
    session->checkConnection();
}

void MainWindow::connectionLost()
{
    session->connectionLost();
}

void MainWindow::sendCommand(int code)
{
    session->sendCommand(code);
}

void MainWindow::showResponse(const QByteArray &s)
{
    session->handleResponse(s);
}

// The session takes its transport's outcomes itself; these slots hand it outcomes that
// arrive as the serial thread's texts.
void MainWindow::processError(const QString &s)
{
    // Any error text from the serial thread is taken as the port failing to open.
    session->handleFault(DriverTransport::Fault::CannotOpen, s);
}

void MainWindow::processTimeout(const QString &s)
{
    // The text itself decides whether it was a read or a write timeout.
    session->handleFault(DriverTransport::isReadTimeout(s) ? DriverTransport::Fault::ReadTimeout
                                                           : DriverTransport::Fault::WriteTimeout,
                         s);
}

// The first argument is not used.
void MainWindow::showInterfaceLinked(int, const QString &interfaceText, const QString &toolText)
{
    ui->interfaceLabel->setText(interfaceText);
    ui->toolLlabel->setText(toolText);
    leds->showLinked(LinkLeds::Led::Interface);
}

void MainWindow::showInterfaceLost()
{
    // Dashes replace both texts while no interface is linked.
    ui->interfaceLabel->setText(kNoLink);
    ui->toolLlabel->setText(kNoLink);
    leds->showBlinking(LinkLeds::Led::Interface);
}

void MainWindow::clearProtectionSwitches()
{
    // The switches are locked, then both functions are turned off through the same slots as their
    // check boxes.
    panels->lockProtectionSwitches(true);
    mtpFuncCheckboxSelected(false);
    cloFuncCheckboxSelected(false);
}

// ---------------------------------------------------------------------------
// Setting panels and the constant lumen table

void MainWindow::currentRadio1Selected()
{
    panels->selectPresetCurrent();
}

void MainWindow::currentRadio2Selected()
{
    panels->selectCustomCurrent();
}

void MainWindow::dimFuncCheckbox1Selected(bool selected)
{
    panels->selectZeroToTenVoltDim(selected);
}

void MainWindow::dimFuncCheckbox2Selected(bool selected)
{
    panels->selectSmartDim(selected);
}

void MainWindow::mtpFuncCheckboxSelected(bool selected)
{
    panels->switchThermalProtection(selected);
}

void MainWindow::cloFuncCheckboxSelected(bool selected)
{
    panels->switchConstantLumen(selected);
}

void MainWindow::updateCloPanel()
{
    panels->updateCloPanel();
}

void MainWindow::levelEditEndEditing()
{
    panels->checkCloLevels();
}

void MainWindow::timeEditEndEditing()
{
    panels->checkCloTimes();
}

void MainWindow::clickedDimShowCurve()
{
    // The state of the 0~10V check box decides between the dimming curve and the smart curve.
    curves->showDimCurve(ui->dimCheckBox->isChecked());
}

void MainWindow::clickedMtpShowCurve()
{
    curves->showMtpCurve();
}

void MainWindow::clickedCloShowCurve()
{
    curves->showCloCurve();
}

void MainWindow::dimCurveDone(dimcurve::DimSettings settings)
{
    panels->showDimSettings(settings);
}

void MainWindow::mtpCurveDone(mtpcurve::MTPSettings settings)
{
    panels->showMtpSettings(settings);
}

void MainWindow::advanceBtnClicked()
{
    advance->countClick();
}

void MainWindow::advanceTimerHandler()
{
    advance->forgetClicks();
}

void MainWindow::showAdvanceView()
{
    advance->showAdvanceView();
}

void MainWindow::advanceSettingDone(bool enable)
{
    // The advanced dialog's result sets the OTP state in the panels.
    panels->setOtpEnabled(enable);
}

// ---------------------------------------------------------------------------
// Read, program and reset runs

void MainWindow::readBtnClicked()
{
    session->read();
}

void MainWindow::programBtnClicked()
{
    if (!desk->hasOrder()) {
        // Without a work order the settings go straight to the session; with one, the desk starts
        // a series and any refusal is shown in a box.
        session->program(panels->settingsForProgramming());
        return;
    }
    QString problem;
    if (!desk->startSeries(panels->settingsForProgramming(), &problem))
        Prompt::warning(this, tr("Station"), problem);
}

void MainWindow::resetOptBtnClicked()
{
    const QMessageBox::StandardButton answer = Prompt::question(
        this, tr("Reset Operate Time"), tr("Do you want to reset the LED module working hours?"),
        QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok);
    // Only Ok goes on; Cancel or closing the box does nothing.
    if (answer != QMessageBox::Ok)
        return;
    Trace::line(appTrace(), QStringLiteral("click OK"));
    session->resetHours();
}

void MainWindow::showBatchView()
{
    // The station fills the view before it is shown.
    station->showBatchView(batchView());
    batchView()->show();
}

// The station records every run: the batch view notes it at once, and a box that may stay up
// for long opens once the run is in a store (a tool closed or killed meanwhile loses nothing),
// the window never waiting for it.
void MainWindow::recordAndTell(const RunOutcome &outcome)
{
    // Only a program run notes in the batch view, and a program run has built it.
    if (programDialog)
        RunMessages::batchNote(programDialog, outcome);
}

void MainWindow::tellWhenStored(const RunOutcome &outcome)
{
    // Only outcomes that RunMessages marks for a box open one, and only once the desk reports the
    // run stored.
    if (RunMessages::opensBox(outcome))
        tellRunOutcome(outcome);
}

void MainWindow::tellRunOutcome(const RunOutcome &outcome)
{
    // A successful reset also shows the cleared hours in the panels before the box opens.
    if (outcome.action == RunOutcome::Action::Reset && outcome.result == RunOutcome::Result::Ok)
        panels->showHoursReset();
    RunMessages::runOutcome(this, outcome);
}

void MainWindow::showNfcCurrentRead(int milliampere)
{
    // While locked, the current read over NFC is not shown and the protection switches stay as
    // they are.
    if (desk->settingsLocked())
        return;
    panels->showOutputCurrent(milliampere);
    // A current read unlocks the protection switches that clearProtectionSwitches locked.
    panels->lockProtectionSwitches(false);
}

void MainWindow::showNfcCurrentWritten(int)
{
    // The written value is ignored; the panel shows its own output current again.
    panels->showOutputCurrent(panels->outputCurrent());
}

// ---------------------------------------------------------------------------
// Profile files

void MainWindow::buildProfileFiles()
{
    ProfileFiles::Window window;
    window.widget = this;
    window.session = session;
    window.panels = panels.get();
    window.driverBox = ui->driverComboBox;
    window.currentBar = ui->progressBar;
    // A loaded profile applies its product through the same path as the session's productShown
    // signal.
    window.applyProduct = [this](bool driverLinked, qint16 index) { applyProduct(driverLinked, index); };
    profileFiles = new ProfileFiles(window, this);
}

void MainWindow::saveProfileBtnClicked()
{
    profileFiles->save();
}

void MainWindow::loadProfileBtnClicked()
{
    profileFiles->load();
}

/*
 * Maps the main window's setting panels and the curve dialogs to DriverSettings, Profile and the
 * answers of a read run, and holds the driver values that no widget shows on its own. The
 * constructor sets the fixed input ranges, makes the RangeHints and records each lockable panel's
 * enabled state; curve dialogs attached later get the same ranges, and showProduct narrows the
 * current and dim voltage ranges to the chosen product. Read answers fill widgets and cached
 * fields; reload() turns widgets and those fields back into DriverSettings, and
 * profile()/showProfile() do the same for profiles. Whether a panel is enabled always comes from
 * panelEnabled together with locked.
 */
#include "app/SettingPanels.h"
#include "ui_MainWindow.h"

#include "app/AppTrace.h"
#include "app/CloTable.h"
#include "app/RangeHints.h"
#include "base/Trace.h"
#include "curves/smartcurve.h"
#include "files/SettingLimits.h"
#include "files/SettingsProfile.h"
#include "link/CommandWord.h"
#include "link/DriverDefaults.h"
#include "link/DriverValues.h"

#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QSpinBox>

namespace {
// The smart dim dialog's inputs are numbered from 1 (levelSpinBox1 to levelSpinBox5,
// durationSpinBox1 to durationSpinBox5), while SettingLimits::smartDimHours takes the step from 0.
const int smartDimSteps = 5;

// Uses the "MainWindow" context, so these strings share the main window's translations.
QString tr(const char *text)
{
    return QCoreApplication::translate("MainWindow", text);
}

// The range is cast to int, so a fractional limit is cut toward zero: a high of 2.9 becomes 2. A
// box that was not found (null) is skipped.
void limit(QSpinBox *box, const SettingRange &range)
{
    if (box)
        box->setRange(static_cast<int>(range.low), static_cast<int>(range.high));
}

// The decimals first: a spin box rounds its range to them.
void limit(QDoubleSpinBox *box, const SettingRange &range)
{
    if (!box)
        return;
    box->setDecimals(range.decimals);
    box->setRange(range.low, range.high);
}

// Looks up an input by object name anywhere under owner; it gives null when there is none, which
// both limit overloads accept.
template<typename Box>
Box *input(QWidget *owner, const QString &name)
{
    return owner->findChild<Box *>(name);
}
}

// cloTimer and cloLevel start from the driver defaults, so reload() and updateCloPanel have lists
// before any read.
SettingPanels::SettingPanels(Ui::MainWindow *ui, QWidget *window, std::function<smartcurve *()> smartCurve)
    : ui(ui)
    , window(window)
    , smartCurve(std::move(smartCurve))
    , cloTimer(DriverDefaults::cloTimer())
    , cloLevel(DriverDefaults::cloLevel())
{
    applyFixedLimits();
    rangeHints = new RangeHints(window);
    rangeHints->watchAll(ui->centralWidget);
    // The state each panel was built with, so a panel never passed to enablePanel still returns to
    // it when unlocked.
    for (QWidget *panel : lockablePanels())
        panelEnabled.insert(panel, panel->isEnabled());
}

QList<QWidget *> SettingPanels::lockablePanels() const
{
    // The widgets setLocked greys out as a whole; the inputs inside each group box follow their
    // box.
    return {ui->currentGroupBox, ui->dimGroupBox, ui->MTPGroupBox, ui->CLOGroupBox, ui->groupBox_6, ui->advanceBtn};
}

void SettingPanels::enablePanel(QWidget *panel, bool enabled)
{
    // The wanted state is stored even while locked, so switchThermalProtection(true) during a lock
    // leaves the panel grey but makes setLocked(false) enable it.
    panelEnabled.insert(panel, enabled);
    panel->setEnabled(enabled && !locked);
}

void SettingPanels::setLocked(bool lock)
{
    locked = lock;
    // A panel missing from panelEnabled counts as enabled.
    for (QWidget *panel : lockablePanels())
        panel->setEnabled(panelEnabled.value(panel, true) && !locked);
}

// The ranges that are the same for every product; the dim voltages start at the limits of a
// product of the narrow range.
void SettingPanels::applyFixedLimits()
{
    const ProductRecord narrowRange;
    limit(ui->minDimSpinBox, SettingLimits::minDimLevel());
    limit(ui->startDimDoubleSpinBox, SettingLimits::startDimVoltage(narrowRange));
    limit(ui->endDimDoubleSpinBox, SettingLimits::endDimVoltage(narrowRange));
    limit(ui->MTPStartDoubleSpinBox, SettingLimits::deratingResistance());
    limit(ui->MTPEndDoubleSpinBox, SettingLimits::deratingResistance());
    limit(ui->MTPMinLevelSpinBox, SettingLimits::mtpMinLevel());
}

// The fixed ranges, then the dim voltage limits of the product shown, which the panel holds.
void SettingPanels::attachDimCurve(dimcurve *view)
{
    // Kept so showProduct and later reads can update the dialog.
    dimCurveView = view;
    const ProductRecord narrowRange;
    limit(input<QSpinBox>(view, QStringLiteral("minDimSpinBox")), SettingLimits::minDimLevel());
    limit(input<QDoubleSpinBox>(view, QStringLiteral("startDimDoubleSpinBox")),
          SettingLimits::startDimVoltage(narrowRange));
    limit(input<QDoubleSpinBox>(view, QStringLiteral("endDimDoubleSpinBox")),
          SettingLimits::endDimVoltage(narrowRange));
    // The limits come from the main panel's inputs, which after showProduct hold the chosen
    // product's limits rather than the narrow range just set on the dialog's own inputs.
    view->setVoltageLimits(ui->startDimDoubleSpinBox->maximum(), ui->endDimDoubleSpinBox->minimum());
    rangeHints->watchAll(view);
    // A dim read that arrived before the dialog existed is handed over now.
    if (dimCurveRead)
        view->setSettings(*dimCurveRead);
}

void SettingPanels::attachMtpCurve(mtpcurve *view)
{
    mtpCurveView = view;
    limit(input<QDoubleSpinBox>(view, QStringLiteral("MTPStartDoubleSpinBox")), SettingLimits::deratingResistance());
    limit(input<QDoubleSpinBox>(view, QStringLiteral("MTPEndDoubleSpinBox")), SettingLimits::deratingResistance());
    limit(input<QSpinBox>(view, QStringLiteral("MTPMinLevelSpinBox")), SettingLimits::mtpMinLevel());
    rangeHints->watchAll(view);
    if (mtpCurveRead)
        view->setSettings(*mtpCurveRead);
}

// No pointer to the smart dialog is kept here; its ranges are set once and do not follow
// showProduct.
void SettingPanels::limitSmartCurve(smartcurve *view) const
{
    for (int step = 0; step < smartDimSteps; ++step) {
        limit(input<QSpinBox>(view, QStringLiteral("levelSpinBox%1").arg(step + 1)), SettingLimits::smartDimLevel());
        limit(input<QDoubleSpinBox>(view, QStringLiteral("durationSpinBox%1").arg(step + 1)),
              SettingLimits::smartDimHours(step));
    }
    rangeHints->watchAll(view);
}

void SettingPanels::showProduct(const ProductRecord &record)
{
    // Each preset carries its current as item data, which showOutputCurrent looks up with
    // findData.
    ui->currentComboBox->clear();
    for (int current : record.presetCurrents())
        ui->currentComboBox->addItem(QString::number(current), current);
    limit(ui->customSpinBox, SettingLimits::customCurrent(record));
    // The range is set first because setValue clamps to the range in force.
    ui->customSpinBox->setValue(record.minCurrent);
    ui->minDimSpinBox->setValue(record.minDim);

    // Only the start voltage's maximum and the end voltage's minimum depend on the product; the
    // other ends stay as applyFixedLimits set them.
    const double startMaximum = SettingLimits::startDimVoltage(record).high;
    const double endMinimum = SettingLimits::endDimVoltage(record).low;
    ui->startDimDoubleSpinBox->setMaximum(startMaximum);
    ui->endDimDoubleSpinBox->setMinimum(endMinimum);
    if (dimCurveView)
        dimCurveView->setVoltageLimits(startMaximum, endMinimum);
}

// ---------------------------------------------------------------------------
// How the panels react to the user

void SettingPanels::selectPresetCurrent()
{
    ui->currentComboBox->setEnabled(true);
    ui->customSpinBox->setEnabled(false);
}

void SettingPanels::selectCustomCurrent()
{
    ui->customSpinBox->setEnabled(true);
    ui->currentComboBox->setEnabled(false);
}

void SettingPanels::selectZeroToTenVoltDim(bool selected)
{
    // The two dim check boxes are kept opposite, and the mask label shows while the 0~10V inputs
    // are disabled.
    ui->smartDimCheckBox->setChecked(!selected);
    ui->dimSubGroupBox->setEnabled(selected);
    ui->dimMaskLabel->setVisible(!selected);
}

void SettingPanels::selectSmartDim(bool selected)
{
    ui->dimCheckBox->setChecked(!selected);
    ui->dimSubGroupBox->setEnabled(!selected);
    ui->dimMaskLabel->setVisible(selected);
}

void SettingPanels::switchThermalProtection(bool selected)
{
    // Goes through enablePanel so a lock in force is kept.
    enablePanel(ui->MTPGroupBox, selected);
    ui->MTPCheckBox->setChecked(selected);
    ui->mtpMaskLabel->setVisible(!selected);
}

void SettingPanels::switchConstantLumen(bool selected)
{
    enablePanel(ui->CLOGroupBox, selected);
    ui->CLOCheckBox->setChecked(selected);
    ui->maskLabel->setVisible(!selected);
    // This flag, not the check box, is what reload() writes and updateCloPanel restores.
    cloEnabled = selected;
}

void SettingPanels::lockProtectionSwitches(bool locked)
{
    ui->MTPCheckBox->setEnabled(!locked);
    ui->CLOCheckBox->setEnabled(!locked);
}

void SettingPanels::updateCloPanel()
{
    // Reapplies the stored switch, then fills the labels from operationTime and current and the
    // eight edits from the lists; QList::value gives 0 for a column past the end of a shorter
    // list.
    switchConstantLumen(cloEnabled);
    ui->cloTimeLabel->setText(tr("Operation Time = %1 hours").arg(operationTime));
    ui->cloLevelLabel->setText(tr("100% = %1 mA").arg(current));
    for (int i = 0; i < cloColumns; ++i) {
        timerEdit(i)->setText(tr("%1").arg(cloTimer.value(i)));
        levelEdit(i)->setText(tr("%1").arg(cloLevel.value(i)));
    }
}

QLineEdit *SettingPanels::timerEdit(int column) const
{
    // Finds the edit by object name timerEdit_0 to timerEdit_7; a name not found gives null.
    return window->findChild<QLineEdit *>(tr("timerEdit_%1").arg(column));
}

QLineEdit *SettingPanels::levelEdit(int column) const
{
    return window->findChild<QLineEdit *>(tr("levelEdit_%1").arg(column));
}

void SettingPanels::checkCloLevels()
{
    // All eight texts are checked against the last accepted levels; the texts handed back are
    // written to the edits, and the levels are stored only when the pass is accepted, so a
    // rejected entry leaves cloLevel unchanged.
    QStringList texts;
    for (int i = 0; i < cloColumns; ++i)
        texts << levelEdit(i)->text();
    const CloTable::Pass pass = CloTable::checkLevels(texts, cloLevel);
    for (int i = 0; i < pass.texts.size(); ++i)
        levelEdit(i)->setText(pass.texts.at(i));
    showCloCheck(pass.accepted, pass.error);
    if (pass.accepted)
        cloLevel = pass.values;
}

void SettingPanels::checkCloTimes()
{
    // The same check for the timer column, against the last accepted times.
    QStringList texts;
    for (int i = 0; i < cloColumns; ++i)
        texts << timerEdit(i)->text();
    const CloTable::Pass pass = CloTable::checkTimes(texts, cloTimer);
    for (int i = 0; i < pass.texts.size(); ++i)
        timerEdit(i)->setText(pass.texts.at(i));
    showCloCheck(pass.accepted, pass.error);
    if (pass.accepted)
        cloTimer = pass.values;
}

void SettingPanels::showCloCheck(bool accepted, const QString &error)
{
    if (accepted) {
        ui->cloErrorLabel->hide();
        return;
    }
    ui->cloErrorLabel->setText(tr(qPrintable(error)));
    ui->cloErrorLabel->show();
}

// ---------------------------------------------------------------------------
// The curve dialogs' records

dimcurve::DimSettings SettingPanels::dimSettings() const
{
    dimcurve::DimSettings settings;
    // 0 means the dim off button is checked, 1 the minimum level button.
    settings.minDimMode = ui->dimOffRadioButton->isChecked() ? 0 : 1;
    settings.minDimLevel = ui->minDimSpinBox->value();
    settings.startDimVoltage = ui->startDimDoubleSpinBox->value();
    settings.endDimVoltage = ui->endDimDoubleSpinBox->value();
    return settings;
}

void SettingPanels::showDimSettings(const dimcurve::DimSettings &settings)
{
    ui->minDimSpinBox->setValue(settings.minDimLevel);
    ui->startDimDoubleSpinBox->setValue(settings.startDimVoltage);
    ui->endDimDoubleSpinBox->setValue(settings.endDimVoltage);
    if (settings.minDimMode == 0)
        ui->dimOffRadioButton->setChecked(true);
    else
        ui->minDimRadioButton->setChecked(true);
}

mtpcurve::MTPSettings SettingPanels::mtpSettings() const
{
    mtpcurve::MTPSettings settings;
    settings.deratingStart = ui->MTPStartDoubleSpinBox->value();
    settings.deratingEnd = ui->MTPEndDoubleSpinBox->value();
    settings.minLevel = ui->MTPMinLevelSpinBox->value();
    return settings;
}

void SettingPanels::showMtpSettings(const mtpcurve::MTPSettings &settings)
{
    ui->MTPStartDoubleSpinBox->setValue(settings.deratingStart);
    ui->MTPEndDoubleSpinBox->setValue(settings.deratingEnd);
    ui->MTPMinLevelSpinBox->setValue(settings.minLevel);
}

QList<double> SettingPanels::cloEditLevels() const
{
    QList<double> levels;
    // Text that is not a number reads as 0.
    for (int i = 0; i < cloColumns; ++i)
        levels << levelEdit(i)->text().toDouble();
    return levels;
}

QList<double> SettingPanels::cloEditTimes() const
{
    QList<double> times;
    for (int i = 0; i < cloColumns; ++i)
        times << timerEdit(i)->text().toDouble();
    return times;
}

// ---------------------------------------------------------------------------
// Program and read runs

quint16 SettingPanels::currentFromPanel() const
{
    // The preset radio button takes the combo's text as a decimal number; otherwise the typed
    // custom current is used.
    if (ui->currentRadioBtn_1->isChecked())
        return static_cast<quint16>(ui->currentComboBox->currentText().toInt(nullptr, 10));
    return static_cast<quint16>(ui->customSpinBox->value());
}

DriverSettings SettingPanels::settingsForProgramming()
{
    // The one place the panel's current is stored before a run, so outputCurrent() is the last
    // programmed or read current.
    current = static_cast<qint16>(currentFromPanel());
    return reload();
}

DriverSettings SettingPanels::reload() const
{
    DriverSettings settings;
    settings.outputCurrent = currentFromPanel();
    // 0 is 0~10V dimming, 1 smart dim and 2 smart dim with output override, the same codes
    // showDimMode reads back.
    if (ui->smartDimCheckBox->isChecked())
        settings.dimMode = smartCurve()->isOutputOverride() ? 2 : 1;
    else
        settings.dimMode = 0;
    const dimcurve::DimSettings dim = dimSettings();
    settings.minDimLevel = dim.minDimLevel;
    settings.startDimVoltage = dim.startDimVoltage;
    settings.endDimVoltage = dim.endDimVoltage;
    // The panel's 0/1 end mode becomes a flag: true for the minimum level mode.
    settings.minDimMode = dim.minDimMode != 0;
    settings.scheduleHours.clear();
    settings.scheduleLevels.clear();
    // The schedule lists are rebuilt from the smart dialog's steps, one hour and one level per
    // step, in step order.
    for (const SmartDimStep &step : smartCurve()->steps()) {
        settings.scheduleHours << step.duration;
        settings.scheduleLevels << step.level;
    }
    const mtpcurve::MTPSettings mtp = mtpSettings();
    settings.mtpMinLevel = mtp.minLevel;
    settings.deratingStart = mtp.deratingStart;
    settings.deratingEnd = mtp.deratingEnd;
    settings.mtpEnabled = ui->MTPCheckBox->isChecked();
    // The stored switch, not the check box; profile() takes the check box instead.
    settings.cloEnabled = cloEnabled;
    settings.eolEnabled = ui->EOLCheckBox->isChecked();
    settings.otpEnabled = otpEnabled;
    settings.cloTimer = cloTimer;
    settings.cloLevel = cloLevel;
    return settings;
}

void SettingPanels::showOutputCurrent(int milliampere)
{
    Trace::line(appTrace(), QStringLiteral("value: %1").arg(milliampere));
    Trace::line(appTrace(), QStringLiteral("outputCurrentValue: %1").arg(current));
    ui->progressBar->setValue(milliampere);
    ui->progressBar->setFormat(QStringLiteral("%1 mA").arg(milliampere));
    // The combo moves only when the current is one of the presets; the custom input always takes
    // it.
    const int item = ui->currentComboBox->findData(milliampere);
    if (item >= 0)
        ui->currentComboBox->setCurrentIndex(item);
    ui->customSpinBox->setValue(milliampere);
    ui->cloLevelLabel->setText(tr("100% = %1 mA").arg(milliampere));
}

void SettingPanels::showHoursReset()
{
    operationTime = 0;
    ui->cloTimeLabel->setText(tr("Operation Time = %1 hours").arg(0));
}

void SettingPanels::showReadAnswer(int commandWord, const DriverValues &values)
{
    const DriverSettings &read = values.settings;
    // Each answer carries only its own part of values; other fields are not used, and an unknown
    // command word changes nothing.
    switch (commandWord) {
    case CommandWord::queryOutputCurrent:
        current = static_cast<qint16>(read.outputCurrent);
        showOutputCurrent(current);
        // A current read back releases the protection switches.
        lockProtectionSwitches(false);
        break;
    case CommandWord::queryDimmingMode:
        showDimMode(read.dimMode);
        break;
    case CommandWord::queryDimFunction:
        showDimFunctionRead(read);
        break;
    case CommandWord::queryScheduleDimTimmer:
        smartCurve()->setDurations(read.scheduleHours);
        break;
    case CommandWord::queryScheduleDimLevel:
        smartCurve()->setLevels(read.scheduleLevels);
        break;
    case CommandWord::queryFunctionEnable:
        showFunctionFlags(read);
        break;
    case CommandWord::queryModuleThermalDerating:
        showDeratingRead(read);
        break;
    case CommandWord::queryConstantLumenTimmer:
        // The constant lumen lists are only stored here; they reach the edits when the operation
        // time answer calls updateCloPanel.
        cloTimer = read.cloTimer;
        break;
    case CommandWord::queryConstantLumenLevel:
        cloLevel = read.cloLevel;
        break;
    case CommandWord::queryOperationTime:
        operationTime = static_cast<int>(values.ledModuleHours);
        driverOperateTime = static_cast<int>(values.driverHours);
        updateCloPanel();
        break;
    case CommandWord::queryFwVersion:
        firmware = values.fwVersion;
        break;
    default:
        break;
    }
}

void SettingPanels::showDimFunctionRead(const DriverSettings &read)
{
    dimcurve::DimSettings dim;
    dim.minDimMode = read.minDimMode ? 1 : 0;
    dim.minDimLevel = read.minDimLevel;
    dim.startDimVoltage = read.startDimVoltage;
    dim.endDimVoltage = read.endDimVoltage;
    showDimSettings(dim);
    // Kept for the dim dialog if it is built later.
    dimCurveRead = dim;
    if (dimCurveView)
        dimCurveView->setSettings(dim);
}

void SettingPanels::showDeratingRead(const DriverSettings &read)
{
    mtpcurve::MTPSettings mtp;
    mtp.minLevel = read.mtpMinLevel;
    mtp.deratingStart = read.deratingStart;
    mtp.deratingEnd = read.deratingEnd;
    showMtpSettings(mtp);
    mtpCurveRead = mtp;
    if (mtpCurveView)
        mtpCurveView->setSettings(mtp);
}

// A mode byte the tool does not know greys the dimming panel out; a known one enables it again.
void SettingPanels::showDimMode(int mode)
{
    // Mode 0 selects 0~10V; modes 1 and 2 select smart dim, 2 also turning on the output override.
    if (mode == 0) {
        enablePanel(ui->dimGroupBox, true);
        ui->dimCheckBox->setChecked(true);
        selectZeroToTenVoltDim(true);
    } else if (mode == 1 || mode == 2) {
        enablePanel(ui->dimGroupBox, true);
        ui->smartDimCheckBox->setChecked(true);
        selectSmartDim(true);
        smartCurve()->setOutputOverride(mode == 2);
    } else {
        enablePanel(ui->dimGroupBox, false);
    }
}

void SettingPanels::showFunctionFlags(const DriverSettings &settings)
{
    ui->MTPCheckBox->setChecked(settings.mtpEnabled);
    switchThermalProtection(settings.mtpEnabled);
    ui->CLOCheckBox->setChecked(settings.cloEnabled);
    switchConstantLumen(settings.cloEnabled);
    ui->EOLCheckBox->setChecked(settings.eolEnabled);
    // The over temperature flag has no widget and lives only in this field.
    otpEnabled = settings.otpEnabled;
}

// ---------------------------------------------------------------------------
// Profiles

// The settings as a profile, with what only the panels hold: the current as a preset list
// position or a typed value, the constant lumen switch as shown, the smart dim output override
// and power-on hour kept while 0~10V dimming is chosen.
Profile SettingPanels::profile(int modelCode) const
{
    // Starts from reload(), then overwrites what only the panels hold.
    Profile profile = SettingsProfile::fromSettings(reload(), modelCode);
    profile.currentMode = ui->currentRadioBtn_1->isChecked() ? 0 : 1;
    // In preset mode this is the combo index, not a current: the third preset gives 2; in custom
    // mode it is the typed mA.
    profile.currentValue = profile.currentMode == 0 ? ui->currentComboBox->currentIndex() : ui->customSpinBox->value();
    profile.cloEnabled = ui->CLOCheckBox->isChecked();
    profile.outputOverride = smartCurve()->isOutputOverride();
    profile.powerOnHour = smartCurve()->powerOnHour();
    return profile;
}

void SettingPanels::showProfile(const Profile &profile)
{
    // The current first, then the thermal switch and its values, then the constant lumen switch,
    // lists and display, then dimming and the smart schedule.
    showCurrentSetting(profile);

    switchThermalProtection(profile.mtpEnabled);
    ui->MTPStartDoubleSpinBox->setValue(profile.deratingStart);
    ui->MTPEndDoubleSpinBox->setValue(profile.deratingEnd);
    ui->MTPMinLevelSpinBox->setValue(profile.mtpMinLevel);

    switchConstantLumen(profile.cloEnabled);
    cloTimer = profile.cloTimer;
    cloLevel = profile.cloLevel;
    updateCloPanel();

    showDimFunction(profile);

    smartCurve()->setOutputOverride(profile.outputOverride);
    smartCurve()->setPowerOnTime(profile.powerOnHour, 0);
    smartCurve()->setDurations(profile.stepDurations);
    smartCurve()->setLevels(profile.stepLevels);
}

void SettingPanels::showCurrentSetting(const Profile &profile)
{
    // A preset index picks the same current only when the same product's preset list is loaded.
    if (profile.currentMode == 0) {
        ui->currentRadioBtn_1->setChecked(true);
        selectPresetCurrent();
        ui->currentComboBox->setCurrentIndex(profile.currentValue);
    } else {
        ui->currentRadioBtn_2->setChecked(true);
        selectCustomCurrent();
        ui->customSpinBox->setValue(profile.currentValue);
    }
}

// The dim function first, then the three values, and the end mode last.
void SettingPanels::showDimFunction(const Profile &profile)
{
    // 0 selects 0~10V dimming, any other value smart dim.
    if (profile.dimFunction == 0) {
        ui->dimCheckBox->setChecked(true);
        selectZeroToTenVoltDim(true);
    } else {
        ui->smartDimCheckBox->setChecked(true);
        selectSmartDim(true);
    }
    ui->minDimSpinBox->setValue(profile.minDimLevel);
    ui->startDimDoubleSpinBox->setValue(profile.startDimVoltage);
    ui->endDimDoubleSpinBox->setValue(profile.endDimVoltage);
    if (profile.dimEndMode == 0)
        ui->dimOffRadioButton->setChecked(true);
    else
        ui->minDimRadioButton->setChecked(true);
}

// The one mapping between the main window's setting panels (with the curve dialogs that hold
// part of the settings) and the value types: what a program run writes, what a read shows,
// what a profile keeps. It also holds the values of the driver parameter set that no widget
// shows by itself (the constant lumen lists, the flags, the counters).
#pragma once

#include "curves/dimcurve.h"
#include "curves/mtpcurve.h"
#include "link/ProductRecord.h"
#include "files/Profile.h"
#include "link/DriverSettings.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QLineEdit;
class RangeHints;
class QWidget;
class smartcurve;
struct DriverValues;

namespace Ui {
class MainWindow;
}

class SettingPanels
{
public:
    static constexpr int cloColumns = 8;

    // Gives the inputs of the panels their ranges from SettingLimits, and every number input of the
    // panels and curve dialogs a word on its range where it is typed (RangeHints). The curve dialogs are built
    // later, when first needed: smartCurve builds the smart time dim dialog, which holds the
    // schedule; the dim and derating dialogs are handed over once built.
    SettingPanels(Ui::MainWindow *ui, QWidget *window, std::function<smartcurve *()> smartCurve);

    // A curve dialog just built gets the ranges the panels' inputs have and, for the dim and
    // derating dialogs, the values last read; those two take each value read from then on.
    void attachDimCurve(dimcurve *view);
    void attachMtpCurve(mtpcurve *view);
    void limitSmartCurve(smartcurve *view) const;

    // A product chosen: its preset current list and custom current range, its minimum dim level
    // as the level shown, and its dim voltage limits in the panel and the dim curve dialog.
    void showProduct(const ProductRecord &record);

    // How the panels react to the user.
    void selectPresetCurrent();
    void selectCustomCurrent();
    void selectZeroToTenVoltDim(bool selected);
    void selectSmartDim(bool selected);
    void switchThermalProtection(bool selected);
    void switchConstantLumen(bool selected);
    void lockProtectionSwitches(bool locked);
    // A work order's recipe is locked: no setting can be changed. The panels grey out as a
    // whole; each comes back unlocked in the state it would have had.
    void setLocked(bool locked);
    void updateCloPanel();
    void checkCloLevels();
    void checkCloTimes();

    // The records the curve dialogs exchange with the panels.
    dimcurve::DimSettings dimSettings() const;
    void showDimSettings(const dimcurve::DimSettings &settings);
    mtpcurve::MTPSettings mtpSettings() const;
    void showMtpSettings(const mtpcurve::MTPSettings &settings);
    QList<double> cloEditLevels() const;
    QList<double> cloEditTimes() const;

    // What the panels show, as the driver would hold it.
    DriverSettings reload() const;
    // What a program run writes: reload(), and the current shown is the one taken from the
    // current panel now.
    DriverSettings settingsForProgramming();
    // Shows the part of the values that one answer of a read run carried.
    void showReadAnswer(int commandWord, const DriverValues &values);
    // The display of an output current: the bar, the current inputs and the constant lumen label.
    void showOutputCurrent(int milliampere);
    void showHoursReset();

    // The profile of what the panels show, for the product with that model code.
    Profile profile(int modelCode) const;
    // Every field of a profile but the product, in the order a load applies them.
    void showProfile(const Profile &profile);

    qint16 outputCurrent() const { return current; }
    bool isOtpEnabled() const { return otpEnabled; }
    void setOtpEnabled(bool enabled) { otpEnabled = enabled; }
    int fwVersion() const { return firmware; }
    int ledModuleHours() const { return operationTime; }
    int driverHours() const { return driverOperateTime; }
    QList<int> cloTimes() const { return cloTimer; }
    QList<int> cloLevels() const { return cloLevel; }

private:
    void applyFixedLimits();
    void enablePanel(QWidget *panel, bool enabled);
    QList<QWidget *> lockablePanels() const;
    QLineEdit *timerEdit(int column) const;
    QLineEdit *levelEdit(int column) const;
    quint16 currentFromPanel() const;
    void showCloCheck(bool accepted, const QString &error);
    void showDimMode(int mode);
    void showDimFunctionRead(const DriverSettings &read);
    void showDeratingRead(const DriverSettings &read);
    void showFunctionFlags(const DriverSettings &settings);
    void showCurrentSetting(const Profile &profile);
    void showDimFunction(const Profile &profile);

    Ui::MainWindow *ui;
    QWidget *window;
    std::function<smartcurve *()> smartCurve;
    RangeHints *rangeHints = nullptr;   // the window's, for the panels and the curve dialogs
    dimcurve *dimCurveView = nullptr;
    mtpcurve *mtpCurveView = nullptr;
    // The values a read gave the dim and derating dialogs, kept for them until they are built.
    std::optional<dimcurve::DimSettings> dimCurveRead;
    std::optional<mtpcurve::MTPSettings> mtpCurveRead;

    qint16 current = 0;
    bool cloEnabled = false;
    bool locked = false;
    QHash<QWidget *, bool> panelEnabled;   // each lockable panel's state when unlocked
    bool otpEnabled = false;
    QList<int> cloTimer;
    QList<int> cloLevel;
    int operationTime = 0;
    int driverOperateTime = 0;
    int firmware = 0;
};

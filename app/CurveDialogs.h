// The window's curve dialogs (dimming, smart time dimming, thermal derating, constant lumen),
// each built the first time it is needed, and opened on the settings the panels hold.
#pragma once

#include "curves/dimcurve.h"
#include "curves/mtpcurve.h"

#include <QObject>

class QWidget;
class SettingPanels;
class clocurve;
class smartcurve;

class CurveDialogs : public QObject
{
    Q_OBJECT

public:
    // The constant lumen dialog takes the window's flags, without the help button.
    CurveDialogs(SettingPanels &panels, QWidget *window);
    ~CurveDialogs() override;

    dimcurve *dimCurve();
    smartcurve *smartCurve();
    mtpcurve *mtpCurve();
    clocurve *cloCurve();

    // Each opens its dialog on what the panels hold and returns when it is closed.
    void showDimCurve(bool zeroToTenVolt);
    void showMtpCurve();
    void showCloCurve();

Q_SIGNALS:
    // The dialog closed with the settings drawn in it.
    void dimCurveDone(dimcurve::DimSettings settings);
    void mtpCurveDone(mtpcurve::MTPSettings settings);

private:
    SettingPanels &panels;
    QWidget *window;
    dimcurve *dimCurveView = nullptr;
    smartcurve *smartCurveView = nullptr;
    mtpcurve *mtpCurveView = nullptr;
    clocurve *cloCurveView = nullptr;
};

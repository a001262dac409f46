/*
 * Creates the curve dialogs on first use and opens each one after loading the panels' current
 * settings into it. The dimming and thermal dialogs are attached to the panels and wired to this
 * object's done signals when they are created. The accessors and show methods share the lazily set
 * pointers, so each dialog is built once, keeps its state between openings and is deleted with
 * this object.
 */
#include "app/CurveDialogs.h"

#include "app/SettingPanels.h"
#include "curves/clocurve.h"
#include "curves/smartcurve.h"

#include <QWidget>

CurveDialogs::CurveDialogs(SettingPanels &panels, QWidget *window)
    : QObject(window), panels(panels), window(window)
{
}

// The dialogs have no parent: they go with this.
CurveDialogs::~CurveDialogs()
{
    delete dimCurveView;
    delete smartCurveView;
    delete mtpCurveView;
    delete cloCurveView;
}

dimcurve *CurveDialogs::dimCurve()
{
    if (!dimCurveView) {
        dimCurveView = new dimcurve();
        dimCurveView->setWindowFlags(Qt::SplashScreen);
        // The panels attach to the dimming dialog once, at creation; its hideDialog then surfaces
        // as dimCurveDone carrying the drawn settings.
        panels.attachDimCurve(dimCurveView);
        connect(dimCurveView, &dimcurve::hideDialog, this, &CurveDialogs::dimCurveDone);
    }
    return dimCurveView;
}

smartcurve *CurveDialogs::smartCurve()
{
    if (!smartCurveView) {
        smartCurveView = new smartcurve();
        smartCurveView->setWindowFlags(Qt::SplashScreen);
        // The smart curve only gets its limits from the panels; no close signal of it is connected
        // here.
        panels.limitSmartCurve(smartCurveView);
    }
    return smartCurveView;
}

mtpcurve *CurveDialogs::mtpCurve()
{
    if (!mtpCurveView) {
        mtpCurveView = new mtpcurve();
        mtpCurveView->setWindowFlags(Qt::SplashScreen);
        panels.attachMtpCurve(mtpCurveView);
        connect(mtpCurveView, &mtpcurve::hideDialog, this, &CurveDialogs::mtpCurveDone);
    }
    return mtpCurveView;
}

clocurve *CurveDialogs::cloCurve()
{
    if (!cloCurveView) {
        cloCurveView = new clocurve();
        // Unlike the other three, it copies the window's flags minus the help button instead of
        // taking a splash-screen frame.
        cloCurveView->setWindowFlags(window->windowFlags() & ~Qt::WindowContextHelpButtonHint);
    }
    return cloCurveView;
}

// Without 0~10V dimming the dimming button shows the smart time dimming.
void CurveDialogs::showDimCurve(bool zeroToTenVolt)
{
    // With zeroToTenVolt false only the smart curve opens, and no settings are loaded into it
    // first.
    if (!zeroToTenVolt) {
        smartCurve()->exec();
        return;
    }
    dimcurve *view = dimCurve();
    view->setSettings(panels.dimSettings());
    view->exec();
}

void CurveDialogs::showMtpCurve()
{
    mtpcurve *view = mtpCurve();
    view->setSettings(panels.mtpSettings());
    view->exec();
}

void CurveDialogs::showCloCurve()
{
    clocurve *view = cloCurve();
    // Levels and times are taken from the constant lumen edits as they stand.
    view->setLevels(panels.cloEditLevels());
    view->setTimes(panels.cloEditTimes());
    view->exec();
}

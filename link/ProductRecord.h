// One driver model as a line of the product list describes it: what the link knows of the
// models it can name, and the limits it sets on the settings that depend on the model, which
// the panels, a profile's check and the command line all take from here.
#pragma once

#include "link/SettingRange.h"

#include <QList>
#include <QString>
#include <QtGlobal>

struct ProductRecord
{
    quint16 modelCode = 0;   // the code a driver reports and a profile carries
    QString name;            // item text of the driver choice
    qint16 power = 0;        // W
    qint16 maxCurrent = 0;   // mA
    qint16 minCurrent = 0;   // mA
    qint16 column6 = 0;      // kept as read; nothing uses it
    qint16 minDim = 0;       // percent
    float maxVoltage = 0.0f; // V
    float minVoltage = 0.0f; // V
    quint8 dimRangeCode = 0; // 4: wide 0~10V dimming range, anything else: narrow range

    // The preset current list runs from the minimum current in steps of this size.
    static constexpr int presetCurrentStep = 50;

    // minCurrent, minCurrent + 50, ... up to maxCurrent (empty when the maximum lies below the minimum).
    QList<int> presetCurrents() const;
    // A current typed in: minCurrent to maxCurrent in mA; a maximum below the minimum leaves
    // the minimum alone, as a spin box given such a range does.
    SettingRange currentRange() const;

    // A model of the wide 0~10V range starts dimming up to 9.2 V and ends down to 0.7 V; any
    // other starts up to 8.5 V and ends down to 1.2 V.
    bool hasWideDimRange() const;
    SettingRange startDimVoltageRange() const;   // 5.0 ~ 8.5 or 9.2 V
    SettingRange endDimVoltageRange() const;     // 1.2 or 0.7 ~ 2.0 V

    // The first record of the model, or -1 when no record carries its code.
    static int indexOfModel(const QList<ProductRecord> &records, quint16 modelCode);
};

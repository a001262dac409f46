// One driver model as a line of the product list describes it.
#pragma once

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
};

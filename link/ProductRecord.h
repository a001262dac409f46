// One driver model as a line of the product list describes it: what the link knows of the
// models it can name, and what the panels and the profile checks take their limits from.
#pragma once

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

    // The first record of the model, or -1 when no record carries its code.
    static int indexOfModel(const QList<ProductRecord> &records, quint16 modelCode)
    {
        for (int i = 0; i < records.size(); ++i)
            if (records.at(i).modelCode == modelCode)
                return i;
        return -1;
    }
};

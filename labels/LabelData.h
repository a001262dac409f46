// What a printed unit label tells about one driver that passed programming.
#pragma once

#include <QDate>
#include <QString>

struct LabelData
{
    QString productName;
    int productCode = 0;             // the model code of the product list
    QString serial;                  // the unit's serial number
    int currentMilliampere = 0;      // output current as programmed
    QDate date;                      // the day the unit was programmed
    QString workOrder;
};

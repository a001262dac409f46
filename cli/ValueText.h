// A driver's values as the command-line program prints them: the names the virtual driver's
// dump uses, one "name: value" line each, or one JSON object.
#pragma once

#include "link/DriverValues.h"

#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>

class ValueText
{
public:
    // In print order: modelCode, modelName, the setting values, the counters, fwVersion.
    static QList<QPair<QString, QString>> named(const DriverValues &values, const QString &modelName);
    static QString lines(const DriverValues &values, const QString &modelName);
    // Numbers as numbers, lists as arrays, the model name as a string.
    static QJsonObject json(const DriverValues &values, const QString &modelName);
};

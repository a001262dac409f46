// A recipe as its settings: the profile line a run recorded as written, read with the profile
// code and named as the parameter table (link/DriverFields) names the settings.
#pragma once

#include "files/Profile.h"
#include "link/DriverSettings.h"

#include <QString>
#include <QVector>

class RecipeSettings
{
public:
    struct Row
    {
        QString name;    // "outputCurrent", "scheduleLevels"
        QString value;   // "1050 mA", "100, 80, 60, 80, 100 %"
    };

    // False when the line is no profile line (an order whose runs recorded no settings).
    static bool read(const QString &profileLine, Profile *profile, DriverSettings *settings);
    // One row per setting a user chooses, in the table's order, with the values and their units.
    static QVector<Row> rows(const DriverSettings &settings);
};

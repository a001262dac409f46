/*
 * Turns a run's recorded profile line into driver settings, and those settings into named rows for
 * a certificate. read parses the line with the profile code and takes the settings that profile
 * records. rows walks the parameter table and formats each chosen setting's values with the
 * decimals and unit that its range gives.
 */
#include "reports/RecipeSettings.h"

#include "files/SettingsProfile.h"
#include "link/DriverFields.h"

#include <QStringList>

bool RecipeSettings::read(const QString &profileLine, Profile *profile, DriverSettings *settings)
{
    int parts = 0;
    // An empty line is refused before any parsing, so an order whose runs recorded no settings
    // gives false here.
    if (profileLine.isEmpty() || !Profile::fromText(profileLine, profile, &parts))
        return false;
    *settings = SettingsProfile::recordedSettings(*profile);
    return true;
}

QVector<RecipeSettings::Row> RecipeSettings::rows(const DriverSettings &settings)
{
    QVector<Row> rows;
    for (const DriverField &field : DriverFields::all()) {
        // Settings a user chooses; the fixed bytes and the other views of a row's bytes are no
        // part of a recipe.
        if (!field.range || !field.get || !field.checked)
            continue;
        const DriverField::Values values = field.get(settings);
        QStringList entries;
        QString unit;
        for (int entry = 0; entry < values.size(); ++entry) {
            // Each entry asks the range of an empty ProductRecord for its decimals and unit, and
            // only the last entry's unit is appended. For example, values 100 and 80 with 0
            // decimals and unit % give "100, 80 %".
            const SettingRange range = field.range(ProductRecord(), entry);
            entries << QString::number(values.at(entry), 'f', range.decimals);
            unit = range.unit;
        }
        QString value = entries.join(QStringLiteral(", "));
        if (!unit.isEmpty())
            value += QLatin1Char(' ') + unit;
        rows.append(Row{QString::fromLatin1(field.name), value});
    }
    return rows;
}

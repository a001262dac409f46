// The settings of a profile file as plain values, and their one-line text form.
#pragma once

#include "link/DriverDefaults.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QtGlobal>

class Profile
{
public:
    // Field count of the text form; each field is followed by "," so a split gives one more part.
    static constexpr int fieldCount = 41;
    static constexpr int partCount = fieldCount + 1;

    qint64 modelCode = 0;        // model code of the chosen product, as read (see matchesModelCode)
    int currentMode = 0;         // 0: preset current (index), 1: custom current (mA)
    int currentValue = 0;        // preset item index, or milliamperes
    bool mtpEnabled = false;     // thermal derating on
    double deratingStart = DriverDefaults::deratingStart;  // kOhm
    double deratingEnd = DriverDefaults::deratingEnd;      // kOhm
    int mtpMinLevel = DriverDefaults::mtpMinLevel;         // percent
    bool cloEnabled = false;     // constant lumen output on
    QList<int> cloTimer = DriverDefaults::cloTimer(); // 8 entries, thousands of hours
    QList<int> cloLevel = DriverDefaults::cloLevel(); // 8 entries, percent
    int dimFunction = 0;         // 0 = 0~10V dim, otherwise smart timer dim
    int dimEndMode = 0;          // 0 = Dim to Off, otherwise Min. Dim
    int minDimLevel = DriverDefaults::minDimLevel;         // percent
    double startDimVoltage = DriverDefaults::startDimVoltage; // V
    double endDimVoltage = DriverDefaults::endDimVoltage;   // V
    bool outputOverride = false; // smart dim "Output Override"
    int powerOnHour = 18;        // 0 to 23
    QList<int> stepLevels = DriverDefaults::scheduleLevels(); // 5 entries, percent
    QList<double> stepDurations = DriverDefaults::scheduleHours(); // 5 entries, hours

    // The fields whose text was no value of the field's kind, by position (0 = model code) with
    // the text as found: a whole number for the whole fields, a finite number for the real ones,
    // 0 or 1 for a flag. Such a field holds what fromText reads for it; a profile made in code
    // has none. A program run refuses a profile with any (SettingsProfile::check).
    QMap<int, QString> misread;

    // The 41 fields, each followed by ",", without a line end. A list shorter than its
    // field count is written with 0 for the missing entries, so the form never breaks.
    QString toText() const;

    // Splits text at every "," keeping empty parts and stores the part count in *partCount.
    // Exactly 42 parts fill *out and give true; any other count gives false and leaves
    // *out untouched. A part that is not a number reads as 0 (a flag: any non-zero whole
    // number reads as on) and is noted in misread; the part after the last comma (empty, or
    // a line end added by an editor) is not read.
    static bool fromText(const QString &text, Profile *out, int *partCount);

    // Whether the profile names the product record with this code: the record's code taken as a
    // signed 16-bit number. A profile code outside that range names no record.
    bool matchesModelCode(quint16 recordModelCode) const;

    // The name of the field at a position of the text form, as messages name it:
    // "currentValue", "cloLevel[3]"; an empty string for a position outside 0 ~ 40.
    static QString fieldName(int position);

    bool operator==(const Profile &other) const;
    bool operator!=(const Profile &other) const { return !(*this == other); }
};

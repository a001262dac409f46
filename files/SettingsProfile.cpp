/*
 * Converts between what a driver holds (DriverSettings) and a Profile, and checks a profile field
 * by field before it is programmed. check drives one FieldCheck through all 41 positions in
 * text-form order. Each call first looks for the position in Profile::misread, then tests the
 * range, then moves on one position, so the calls must keep exactly the order and count of the
 * text form or every later message names the wrong field. toSettings runs check and only then lays
 * the profile over the settings held.
 */
#include "files/SettingsProfile.h"

#include "files/SettingLimits.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <functional>

namespace {
// Lets the helper class and the free functions translate under the one "SettingsProfile" context.
QString tr(const char *text)
{
    return QCoreApplication::translate("SettingsProfile", text);
}

// Walks the fields of a profile in the order of its text form, one call a field, and notes
// each that cannot be programmed.
class FieldCheck
{
public:
    // Holds the profile by reference, so the profile must outlive the check. The product's name is
    // copied for the " for …" suffix.
    FieldCheck(const Profile &profile, const ProductRecord &product)
        : profile(profile)
        , productName(product.name)
    {
    }

    // A whole number whose range is not known here.
    void wholeOnly()
    {
        // Reports only misread text, never a range, yet still takes up one position.
        readable(wholeKind(), QString());
        ++position;
    }

    void whole(qint64 value, const SettingRange &range, bool forProduct = false)
    {
        // A misread field holds a substitute 0, so its range is tested only when its text was
        // read.
        if (readable(wholeKind(), range.text()) && !range.contains(static_cast<double>(value)))
            outside(QString::number(value), range, forProduct);
        ++position;
    }

    void real(double value, const SettingRange &range, bool forProduct = false)
    {
        if (readable(tr("not a number"), range.text()) && !range.contains(value))
            outside(QString::number(value), range, forProduct);
        ++position;
    }

    // A flag's value is read as on or off already; only its text can be wrong.
    void flag()
    {
        readable(tr("not 0 or 1"), SettingLimits::choice().text());
        ++position;
    }

    // values.value(i) gives 0 past the end of the list, so a short list is checked as if padded
    // with zeros, as toText writes it. Each entry uses one position.
    void wholeList(const QList<int> &values, int count, const std::function<SettingRange(int)> &rangeOf)
    {
        for (int i = 0; i < count; ++i)
            whole(values.value(i), rangeOf(i));
    }

    void realList(const QList<double> &values, int count, const std::function<SettingRange(int)> &rangeOf)
    {
        for (int i = 0; i < count; ++i)
            real(values.value(i), rangeOf(i));
    }

    int nextPosition() const { return position; }
    QStringList problems;

private:
    // Messages count fields from 1: position 2 reads "currentValue (field 3)".
    QString field() const
    {
        return tr("%1 (field %2)").arg(Profile::fieldName(position)).arg(position + 1);
    }

    // Digits alone that did not read are beyond the whole numbers a field holds.
    QString wholeKind() const
    {
        // Built once. Text that is only digits yet was misread must have overflowed the field's
        // type, as "99999999999999999999" does. "12a" or "12.5" is not a whole number at all.
        static const QRegularExpression digits(QStringLiteral("^\\s*[+-]?\\d+\\s*$"));
        return digits.match(profile.misread.value(position)).hasMatch() ? tr("far outside its range")
                                                                        : tr("not a whole number");
    }

    // Returns false after noting the field, so the caller skips a range test of the substitute
    // value.
    bool readable(const QString &kind, const QString &allowed)
    {
        if (!profile.misread.contains(position))
            return true;
        QString line = tr("%1 is \"%2\", %3").arg(field(), profile.misread.value(position), kind);
        if (!allowed.isEmpty())
            line += tr("; allowed %1").arg(allowed);
        problems << line;
        return false;
    }

    void outside(const QString &value, const SettingRange &range, bool forProduct)
    {
        QString line = tr("%1 is %2, allowed %3").arg(field(), value, range.text());
        if (forProduct)
            line += tr(" for %1").arg(productName);
        problems << line;
    }

    const Profile &profile;
    const QString productName;
    int position = 0;
};

// The constant lumen times as the window keeps them: sorted, no time twice.
bool rises(const QList<int> &times, int count)
{
    // Strict rise: {0, 5, 5, …} fails at i = 2. Entries past the end read as 0.
    for (int i = 1; i < count; ++i)
        if (times.value(i) <= times.value(i - 1))
            return false;
    return true;
}

QString listText(const QList<int> &values, int count)
{
    QStringList parts;
    for (int i = 0; i < count; ++i)
        parts << QString::number(values.value(i));
    return parts.join(QLatin1Char(','));
}
}

Profile SettingsProfile::fromSettings(const DriverSettings &settings, int modelCode)
{
    Profile profile;
    // Cut to signed 16 bits (65535 becomes −1), the form matchesModelCode compares against a
    // record's code.
    profile.modelCode = static_cast<qint16>(modelCode);
    // Mode 1, so currentValue holds milliamperes, never a preset index.
    profile.currentMode = 1;
    profile.currentValue = settings.outputCurrent;
    profile.mtpEnabled = settings.mtpEnabled;
    profile.deratingStart = settings.deratingStart;
    profile.deratingEnd = settings.deratingEnd;
    profile.mtpMinLevel = settings.mtpMinLevel;
    profile.cloEnabled = settings.cloEnabled;
    profile.cloTimer = settings.cloTimer;
    profile.cloLevel = settings.cloLevel;
    profile.dimFunction = settings.dimMode == 0 ? 0 : 1;
    profile.dimEndMode = settings.minDimMode ? 1 : 0;
    profile.minDimLevel = settings.minDimLevel;
    profile.startDimVoltage = settings.startDimVoltage;
    profile.endDimVoltage = settings.endDimVoltage;
    profile.outputOverride = settings.dimMode == 2;
    profile.stepLevels = settings.scheduleLevels;
    profile.stepDurations = settings.scheduleHours;
    return profile;
}

DriverSettings SettingsProfile::recordedSettings(const Profile &profile)
{
    DriverSettings settings;
    // A preset index is not resolved here; it is stored as if it were milliamperes.
    settings.outputCurrent = static_cast<quint16>(profile.currentValue);
    settings.mtpEnabled = profile.mtpEnabled;
    settings.deratingStart = profile.deratingStart;
    settings.deratingEnd = profile.deratingEnd;
    settings.mtpMinLevel = profile.mtpMinLevel;
    settings.cloEnabled = profile.cloEnabled;
    settings.cloTimer = profile.cloTimer;
    settings.cloLevel = profile.cloLevel;
    // The reverse of the mapping in fromSettings: smart dim with override gives 2, without it
    // gives 1.
    settings.dimMode = profile.dimFunction == 0 ? 0 : (profile.outputOverride ? 2 : 1);
    settings.minDimMode = profile.dimEndMode != 0;
    settings.minDimLevel = profile.minDimLevel;
    settings.startDimVoltage = profile.startDimVoltage;
    settings.endDimVoltage = profile.endDimVoltage;
    settings.scheduleLevels = profile.stepLevels;
    settings.scheduleHours = profile.stepDurations;
    return settings;
}

QStringList SettingsProfile::check(const Profile &profile, const ProductRecord &product)
{
    // Match the 8 constant lumen columns and the 5 smart dim steps of Profile's lists.
    const int cloColumns = 8;
    const int smartDimSteps = 5;
    const int currentModePosition = 1;
    FieldCheck check(profile, product);
    // The model code is only checked for readable text; matching it to a product happens
    // elsewhere.
    check.wholeOnly();
    check.whole(profile.currentMode, SettingLimits::choice());
    // Without a known mode the current is neither a list index nor milliamperes.
    if (profile.misread.contains(currentModePosition) || !SettingLimits::choice().contains(profile.currentMode))
        check.wholeOnly();
    else
        check.whole(profile.currentValue,
                    profile.currentMode == 0 ? SettingLimits::presetCurrentIndex(product)
                                             : SettingLimits::customCurrent(product),
                    true);
    // mtpEnabled, then the derating start and end in kOhm, the MTP minimum, and cloEnabled at
    // position 7.
    check.flag();
    check.real(profile.deratingStart, SettingLimits::deratingResistance());
    check.real(profile.deratingEnd, SettingLimits::deratingResistance());
    check.whole(profile.mtpMinLevel, SettingLimits::mtpMinLevel());
    check.flag();
    // The times start at position 8, so the rise message names fields 9 ~ 16.
    const int firstTime = check.nextPosition();
    // The rise test runs only when every time read and lay within its range, so one bad time is
    // not reported twice.
    const int problemsBeforeTimes = check.problems.size();
    check.wholeList(profile.cloTimer, cloColumns, &SettingLimits::cloTime);
    if (check.problems.size() == problemsBeforeTimes && !rises(profile.cloTimer, cloColumns))
        check.problems << tr("%1 ~ %2 (fields %3 ~ %4) are %5; each time must lie above the one before it")
                              .arg(Profile::fieldName(firstTime), Profile::fieldName(firstTime + cloColumns - 1))
                              .arg(firstTime + 1)
                              .arg(firstTime + cloColumns)
                              .arg(listText(profile.cloTimer, cloColumns));
    // Every level column shares one range, so the column index is ignored.
    check.wholeList(profile.cloLevel, cloColumns, [](int) { return SettingLimits::cloLevel(); });
    check.whole(profile.dimFunction, SettingLimits::choice());
    check.whole(profile.dimEndMode, SettingLimits::choice());
    check.whole(profile.minDimLevel, SettingLimits::minDimLevel());
    // The dim voltages depend on the product, so their messages add the product's name.
    check.real(profile.startDimVoltage, SettingLimits::startDimVoltage(product), true);
    check.real(profile.endDimVoltage, SettingLimits::endDimVoltage(product), true);
    // Position 29 holds outputOverride, then the power-on hour comes at 30, the step levels at
    // 31–35 and the step durations at 36–40.
    check.flag();
    check.whole(profile.powerOnHour, SettingLimits::powerOnHour());
    check.wholeList(profile.stepLevels, smartDimSteps, [](int) { return SettingLimits::smartDimLevel(); });
    check.realList(profile.stepDurations, smartDimSteps, &SettingLimits::smartDimHours);
    return check.problems;
}

// *error is written without a null test, so a caller must pass one. On failure *settings is left
// as it was.
bool SettingsProfile::toSettings(const Profile &profile, const ProductRecord &product, const DriverSettings &held,
                                 DriverSettings *settings, QString *error)
{
    const QStringList problems = check(profile, product);
    if (!problems.isEmpty()) {
        *error = problems.join(QStringLiteral("; "));
        return false;
    }
    // Starts from the settings held, so values no profile carries (EOL, OTP) pass through
    // unchanged.
    DriverSettings wanted = held;
    if (profile.currentMode == 0) {
        // at() can only be reached with a valid index, because check limited currentValue to 0 ~
        // size − 1 of this same product's list.
        wanted.outputCurrent = static_cast<quint16>(product.presetCurrents().at(profile.currentValue));
    } else {
        wanted.outputCurrent = static_cast<quint16>(profile.currentValue);
    }
    // The same mapping as in recordedSettings: 0 means 0~10V, 2 means smart dim with override, 1
    // means smart dim without it.
    wanted.dimMode = profile.dimFunction == 0 ? 0 : (profile.outputOverride ? 2 : 1);
    wanted.minDimLevel = profile.minDimLevel;
    wanted.startDimVoltage = profile.startDimVoltage;
    wanted.endDimVoltage = profile.endDimVoltage;
    wanted.minDimMode = profile.dimEndMode != 0;
    wanted.scheduleHours = profile.stepDurations;
    wanted.scheduleLevels = profile.stepLevels;
    wanted.mtpMinLevel = profile.mtpMinLevel;
    wanted.deratingStart = profile.deratingStart;
    wanted.deratingEnd = profile.deratingEnd;
    wanted.mtpEnabled = profile.mtpEnabled;
    wanted.cloEnabled = profile.cloEnabled;
    wanted.cloTimer = profile.cloTimer;
    wanted.cloLevel = profile.cloLevel;
    *settings = wanted;
    return true;
}

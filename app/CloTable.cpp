#include "app/CloTable.h"

#include "files/SettingLimits.h"

#include <algorithm>
#include <cmath>

namespace {
const QString kRepeatedTime = QStringLiteral("The number exist in table");

// "Input should be a number 50 ~ 100": the range as the table's message says it.
QString rangeMessage(const SettingRange &range)
{
    return QStringLiteral("Input should be a number %1 ~ %2").arg(range.low).arg(range.high);
}

QString number(int value)
{
    return QStringLiteral("%1").arg(value);
}
}

double CloTable::truncatedValue(const QString &text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return 0.0;
    return std::trunc(value);
}

CloTable::Pass CloTable::checkLevels(const QStringList &edits, const QList<int> &held)
{
    const SettingRange range = SettingLimits::cloLevel();
    Pass pass;
    for (int i = 0; i < edits.size(); ++i) {
        const double value = truncatedValue(edits.at(i));
        if (value < range.low || value > range.high) {
            pass.error = rangeMessage(range);
            pass.texts.append(number(held.value(i)));
            pass.values.clear();
            return pass;
        }
        pass.values.append(static_cast<int>(value));
        pass.texts.append(number(pass.values.last()));
    }
    pass.accepted = true;
    return pass;
}

CloTable::Pass CloTable::checkTimes(const QStringList &edits, const QList<int> &held)
{
    Pass pass;
    QList<int> times;
    for (int i = 0; i < edits.size(); ++i) {
        const SettingRange range = SettingLimits::cloTime(i);
        const double value = truncatedValue(edits.at(i));
        // The first column is not typed into: it keeps whatever time the driver or a profile
        // gave it, so a pass over the other columns does not stall on it below its range. The
        // message names the range of the columns a user types into.
        const bool belowRange = i > 0 && value < range.low;
        if (value > range.high || belowRange) {
            pass.error = rangeMessage(SettingLimits::cloTime(1));
            for (int j = 0; j < i; ++j)
                pass.texts.append(edits.at(j));
            pass.texts.append(number(held.value(i)));
            return pass;
        }
        times.append(static_cast<int>(value));
    }
    std::sort(times.begin(), times.end());
    times.erase(std::unique(times.begin(), times.end()), times.end());
    if (times.size() < held.size()) {
        pass.error = kRepeatedTime;
        for (int value : held)
            pass.texts.append(number(value));
        return pass;
    }
    pass.accepted = true;
    pass.values = times;
    for (int value : times)
        pass.texts.append(number(value));
    return pass;
}

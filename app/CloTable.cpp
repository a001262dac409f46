#include "app/CloTable.h"

#include <algorithm>
#include <cmath>

namespace {
const QString kLevelRange = QStringLiteral("Input should be a number 50 ~ 100");
const QString kTimeRange = QStringLiteral("Input should be a number 1 ~ 100");
const QString kRepeatedTime = QStringLiteral("The number exist in table");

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
    Pass pass;
    for (int i = 0; i < edits.size(); ++i) {
        const double value = truncatedValue(edits.at(i));
        if (value < 50.0 || value > 100.0) {
            pass.error = kLevelRange;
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
        const double value = truncatedValue(edits.at(i));
        const bool belowRange = i > 0 && value < 1.0;
        if (value > 100.0 || belowRange) {
            pass.error = kTimeRange;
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

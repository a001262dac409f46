#include "records/RecordFilter.h"

#include <QCoreApplication>

namespace {
QString percent(double value)
{
    return value < 0 ? QStringLiteral("-") : QStringLiteral("%1 %").arg(value, 0, 'f', 1);
}
}

YieldCount &YieldCount::operator+=(const YieldCount &other)
{
    units += other.units;
    ok += other.ok;
    firstPass += other.firstPass;
    return *this;
}

QString RecordSummary::yieldLine(const YieldCount &count)
{
    return QCoreApplication::translate("RecordSummary", "programmed %1, ok %2, failed %3, first-pass yield %4, final yield %5")
        .arg(count.units)
        .arg(count.ok)
        .arg(count.failed())
        .arg(percent(count.firstPassYieldPercent()), percent(count.finalYieldPercent()));
}

QStringList RecordSummary::lines() const
{
    QStringList text{QCoreApplication::translate("RecordSummary", "runs %1; %2").arg(runs).arg(yieldLine(programs))};
    for (const YieldGroup &group : groups) {
        const QString model = group.modelCode < 0 ? QStringLiteral("-") : QString::number(group.modelCode);
        text << QStringLiteral("  %1  %2: %3").arg(group.station, model, yieldLine(group.count));
    }
    return text;
}

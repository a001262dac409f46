/*
 * Turns a summary into lines of text: the runs and yield in all, the refused scans only when they
 * were counted, then an indented line per station and model, with "-" for an unknown model.
 */
#include "records/RecordFilter.h"

#include <QCoreApplication>

QStringList RecordSummary::lines() const
{
    QString whole = QCoreApplication::translate("RecordSummary", "runs %1; %2").arg(runs).arg(yield.text());
    if (refusedScans >= 0)
        whole += QCoreApplication::translate("RecordSummary", "; scans refused %1").arg(refusedScans);
    QStringList text{whole};
    for (const YieldGroup &group : groups) {
        const QString model = group.modelCode < 0 ? QStringLiteral("-") : QString::number(group.modelCode);
        text << QStringLiteral("  %1  %2: %3").arg(group.station, model, group.yield.text());
    }
    return text;
}

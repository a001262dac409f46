#include "curvepoints/EnergySaving.h"

#include <QCoreApplication>

int EnergySaving::total(const QList<SmartDimStep> &steps)
{
    int sum = 0;
    for (const SmartDimStep &step : steps)
        sum = static_cast<int>(sum + step.duration * 100.0);
    return sum;
}

double EnergySaving::saved(const QList<SmartDimStep> &steps)
{
    double sum = 0.0;
    for (const SmartDimStep &step : steps) {
        if (step.level <= 99)
            sum += step.duration * (100 - step.level);
    }
    return sum;
}

double EnergySaving::percent(const QList<SmartDimStep> &steps)
{
    const int hundredths = total(steps);
    // The dialog's spin boxes never allow a step shorter than half an hour, but a bare
    // list may be empty: report no saving rather than dividing by zero.
    if (hundredths == 0)
        return 0.0;
    return saved(steps) / hundredths * 100.0;
}

QString EnergySaving::text(const QList<SmartDimStep> &steps)
{
    return QCoreApplication::translate("EnergySaving", "%1%").arg(percent(steps), 0, 'f', 2);
}

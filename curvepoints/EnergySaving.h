// Share of energy a smart dim schedule saves against full output over the same hours.
#pragma once

#include "curvepoints/SmartDimStep.h"

#include <QList>
#include <QString>

class EnergySaving
{
public:
    // Sum of duration x 100 over the steps; each addition is truncated to a whole number,
    // so a 2.3 hour step adds 229, not 230.
    static int total(const QList<SmartDimStep> &steps);

    // Sum of duration x (100 - level) over the steps below 100 %.
    static double saved(const QList<SmartDimStep> &steps);

    // saved / total x 100; 0 for a schedule without hours.
    static double percent(const QList<SmartDimStep> &steps);

    // The percentage with two decimals and a percent sign, e.g. "19.17%".
    static QString text(const QList<SmartDimStep> &steps);
};

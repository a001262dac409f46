// Builds smart dim schedules for tests from a list of levels and a list of durations.
#pragma once

#include "curvepoints/SmartDimStep.h"

#include <QList>

class SmartDimSteps
{
public:
    // One step per level, with the duration of the same position.
    static QList<SmartDimStep> of(const QList<int> &levels, const QList<double> &durations);
};

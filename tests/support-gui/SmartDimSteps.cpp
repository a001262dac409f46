/*
 * Pairs levels with durations by position into smart dim steps.
 */
#include "support-gui/SmartDimSteps.h"

QList<SmartDimStep> SmartDimSteps::of(const QList<int> &levels, const QList<double> &durations)
{
    QList<SmartDimStep> steps;
    // The levels drive the loop, so durations needs at least as many entries; any extra durations
    // are ignored.
    for (int i = 0; i < levels.size(); ++i) {
        SmartDimStep step;
        step.level = levels.at(i);
        step.duration = durations.at(i);
        steps.append(step);
    }
    return steps;
}

// What the user is told when a run ends: the NFC reader's and the reset's message boxes, the
// batch view's note on a driver that failed its check, and the port permission box.
#pragma once

#include "link/RunOutcome.h"

#include <QString>

class QWidget;
class programView;

class RunMessages
{
public:
    static void nfcFailure(RunOutcome::TagFault fault);
    // The batch view's line on a driver that failed its check (shown as the run ends).
    static void batchNote(programView *batchView, const RunOutcome &outcome);
    // Whether runOutcome opens a box for this ending.
    static bool opensBox(const RunOutcome &outcome);
    // The boxes a run's ending opens, after it has been recorded.
    static void runOutcome(QWidget *window, const RunOutcome &outcome);
    static void portPermission(QWidget *window, const QString &port, const QString &group);
};

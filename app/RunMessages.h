// What the user is told when a run ends badly: the NFC reader's message boxes, the batch
// view's note on a driver that failed its check or its model, and the port permission box.
#pragma once

#include "link/RunOutcome.h"
#include "nfc/NfcTagTransfer.h"

#include <QString>

class QWidget;
class programView;

class RunMessages
{
public:
    static void nfcFailure(NfcTagTransfer::Outcome outcome);
    static void runOutcome(QWidget *window, programView *batchView, const RunOutcome &outcome);
    static void portPermission(QWidget *window, const QString &port, const QString &group);
};

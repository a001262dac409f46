// The values the main window hands to the advanced settings dialog.
#pragma once

#include <QtGlobal>

struct AdvanceValues
{
    qint32 fwVersion = 0;     // firmware revision
    bool otpEnabled = false;  // one-time-programming enable
    qint32 operateHours = 0;  // driver operating hours
};

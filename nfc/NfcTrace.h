// The logging category of the nfc layer's trace lines, "ledconfig.nfc" (see base/Trace.h).
#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(nfcTrace)

// The logging category of the app layer's trace lines, "ledconfig.app" (see base/Trace.h).
#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(appTrace)

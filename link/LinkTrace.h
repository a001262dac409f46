// The logging category of the link layer's trace lines, "ledconfig.link" (see base/Trace.h).
#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(linkTrace)

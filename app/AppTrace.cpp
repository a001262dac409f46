/*
 * Defines the app layer's logging category that its header declares.
 */
#include "app/AppTrace.h"

Q_LOGGING_CATEGORY(appTrace, "ledconfig.app")

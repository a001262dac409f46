/*
 * Defines the link layer's trace logging category that the header declares.
 */
#include "link/LinkTrace.h"

Q_LOGGING_CATEGORY(linkTrace, "ledconfig.link")

/*
 * Returns the source and build folders fixed at compile time.
 */
#include "support/TestPaths.h"

QString TestPaths::sourceDir()
{
    return QStringLiteral(LEDCONFIG_SOURCE_DIR);
}

QString TestPaths::binDir()
{
    return QStringLiteral(LEDCONFIG_BIN_DIR);
}

// What `virtual-driver --help` and the `help` control line print: how to start it, every start
// option and control command, and the lines it prints.
#pragma once

#include <QString>

namespace HelpText {
QString text();
}

// Feeds arbitrary profile texts through the loader and checks that a loaded profile writes back cleanly.
#include "files/Profile.h"

#include <cstddef>
#include <cstdint>

namespace {
void check(const QString &text)
{
    Profile loaded;
    int parts = 0;
    const bool accepted = Profile::fromText(text, &loaded, &parts);
    if (parts != text.count(QLatin1Char(',')) + 1 || accepted != (parts == Profile::partCount))
        __builtin_trap();
    if (!accepted)
        return;
    // What was loaded is written as 41 fields again and reads back as the same values.
    const QString written = loaded.toText();
    if (written.count(QLatin1Char(',')) != Profile::fieldCount || written.contains(QLatin1Char('\n')))
        __builtin_trap();
    Profile again;
    if (!Profile::fromText(written, &again, nullptr) || again.toText() != written)
        __builtin_trap();
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), int(size));
    check(text);
    // Most inputs lack the 41 commas; completing them lets every field parser see the junk.
    const int missing = Profile::fieldCount - text.count(QLatin1Char(','));
    if (missing > 0)
        check(text + QString(missing, QLatin1Char(',')));
    return 0;
}

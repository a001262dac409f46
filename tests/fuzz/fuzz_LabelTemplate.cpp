// Feeds arbitrary label template files through the reader: a template it takes is printable and
// writes back to the same layout; one it refuses says why and leaves the layout as it was.
#include "labels/LabelTemplate.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray json(reinterpret_cast<const char *>(data), static_cast<int>(size));
    LabelTemplate layout = LabelTemplate::builtIn();
    QString problem;
    if (!layout.fromJson(json, &problem)) {
        if (problem.isEmpty() || layout != LabelTemplate::builtIn())
            __builtin_trap();
        return 0;
    }
    if (!layout.problem().isEmpty())
        __builtin_trap();
    LabelTemplate again;
    if (!again.fromJson(layout.toJson(), &problem) || again != layout)
        __builtin_trap();
    return 0;
}

// Feeds arbitrary operator lists (one entry a line, a name or badge=name) and a last line as
// what was typed or scanned through the sign-in: a name it gives is one of the list's, trimmed,
// and every operator of the list signs in by name.
#include "station/OperatorList.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<int>(size));
    QStringList entries = text.split(QLatin1Char('\n'));
    const QString given = entries.takeLast();
    const OperatorList operators(entries);
    QString name;
    QString error;
    if (!operators.signIn(given, &name, &error)) {
        if (error.isEmpty() || !error.contains(given.trimmed()))
            __builtin_trap();   // the refusal says who was refused
    } else if (name.isEmpty() || (operators.isOpen() && name != given.trimmed())) {
        __builtin_trap();
    }
    for (const QString &entry : entries) {
        const QString known = entry.mid(entry.indexOf(QLatin1Char('=')) + 1).trimmed();
        QString signedIn;
        if (!known.isEmpty() && !operators.signIn(known, &signedIn, &error))
            __builtin_trap();
    }
    return 0;
}

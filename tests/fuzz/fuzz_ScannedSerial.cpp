// Feeds arbitrary bytes from a barcode scanner through the line splitter and each line through
// the serial rules: the line's own default, and one that picks a serial and a product code out
// of a longer label. A serial taken is part of the scan; a refused scan says why.
#include "station/ScannerInput.h"
#include "station/SerialRule.h"

#include <cstddef>
#include <cstdint>

namespace {
void check(const SerialRule &rule, const QString &scan)
{
    QString serial;
    QString error;
    if (!rule.serialOf(scan, 4101, &serial, &error)) {
        if (error.isEmpty())
            __builtin_trap();
        return;
    }
    if (serial.isEmpty() || !scan.contains(serial) || !error.isEmpty())
        __builtin_trap();
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const SerialRule lineDefault;
    static const SerialRule labelWithProduct(QStringLiteral("(?<product>\\d{4})-(?<serial>[A-Z0-9]{6,12})(-\\d{6})?"));
    if (!lineDefault.isValid() || !labelWithProduct.isValid())
        __builtin_trap();
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<int>(size));
    ScannerInput scanner;
    int lines = 0;
    QObject::connect(&scanner, &ScannerInput::scanned, [&lines](const QString &scan) {
        ++lines;
        if (scan.isEmpty() || scan != scan.trimmed())
            __builtin_trap();   // lines come trimmed and never empty
        check(lineDefault, scan);
        check(labelWithProduct, scan);
    });
    // In two parts, as a port may deliver them: a line split between them is one line.
    const int half = bytes.size() / 2;
    scanner.take(bytes.left(half));
    scanner.take(bytes.mid(half));
    if (lines > bytes.count('\n') + bytes.count('\r'))
        __builtin_trap();
    return 0;
}

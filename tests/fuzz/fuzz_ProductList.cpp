// Feeds arbitrary product list contents through the parser.
#include "files/ProductList.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray content(reinterpret_cast<const char *>(data), int(size));
    const QList<ProductRecord> records = ProductList::parse(content);
    // Every record needs its own line after the title, and nine commas of its own.
    if (records.size() > content.count('\n') || records.size() * 9 > content.count(','))
        __builtin_trap();
    for (const ProductRecord &record : records) {
        if (record.name != record.name.trimmed() || record.name.contains(QLatin1Char(',')))
            __builtin_trap();
        if (record.maxVoltage != record.maxVoltage || record.minVoltage != record.minVoltage)
            __builtin_trap();
    }
    return 0;
}

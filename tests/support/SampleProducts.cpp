/*
 * Builds four product entries, codes 0, 4101, 4102 and 4103, each named "model <code>".
 */
#include "support/SampleProducts.h"

QList<ProductRecord> SampleProducts::fourEntries()
{
    QList<ProductRecord> list;
    for (const quint16 code : {0, 4101, 4102, 4103}) {
        ProductRecord record;
        record.modelCode = code;
        record.name = QStringLiteral("model %1").arg(code);
        list << record;
    }
    return list;
}

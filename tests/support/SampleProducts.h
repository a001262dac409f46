// A product list for tests of the link and the station: the unidentified entry and the models
// 4101, 4102 and 4103, each named "model <code>".
#pragma once

#include "link/ProductRecord.h"

#include <QList>

class SampleProducts
{
public:
    static QList<ProductRecord> fourEntries();
};

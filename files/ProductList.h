// Reads the product list file: one comma-separated line per driver model, after a title line.
#pragma once

#include "link/ProductRecord.h"

#include <QByteArray>
#include <QList>
#include <QString>

class ProductList
{
public:
    // Skips blank lines (also those of only white space), drops the first other line (the
    // column titles) whatever it holds, then keeps every line that splits into exactly ten
    // comma fields as a record, in file order. Lines end at "\n" or "\r\n".
    static QList<ProductRecord> parse(const QByteArray &content);

    // "Product List_Norv.txt"
    static QString fileName();

    // The list in the working directory when it is there, else the one beside the
    // executable, else the installed one (InstallLayout::dataDir()), else the bare name
    // (so that opening it reports the system's error).
    static QString locate();

    // Reads the located file into *records. When it cannot be opened, returns false with
    // the system's error text in *errorText and leaves *records untouched.
    static bool read(QList<ProductRecord> *records, QString *errorText);

private:
    static bool recordFromLine(const QByteArray &line, ProductRecord *record);
};

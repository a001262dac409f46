/*
 * Turns the product list file into ProductRecord values. locate picks the file, read loads it
 * whole and rejects one holding a NUL byte, and parse splits it into lines and hands each line
 * after the title to recordFromLine. A field that does not parse reads as 0 rather than dropping
 * its record.
 */
#include "files/ProductList.h"

#include "base/InstallLayout.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cmath>

namespace {
const int fieldsPerRecord = 10;

qint64 wholeNumber(const QByteArray &field)
{
    bool ok = false;
    // Base 10 only, so "010" reads as ten; an unreadable field gives 0.
    const qint64 value = field.trimmed().toLongLong(&ok, 10);
    return ok ? value : 0;
}

// The list gives 16-bit numbers; wider values keep their low 16 bits.
qint16 signed16(const QByteArray &field)
{
    // Through quint16 first: 40000 reads as -25536 and 70000 as 4464.
    return static_cast<qint16>(static_cast<quint16>(wholeNumber(field)));
}

float singleReal(const QByteArray &field)
{
    bool ok = false;
    const float value = field.trimmed().toFloat(&ok);
    // Infinity or NaN read as 0, like an unreadable field.
    return ok && std::isfinite(value) ? value : 0.0f;
}
}

QList<ProductRecord> ProductList::parse(const QByteArray &content)
{
    QList<ProductRecord> records;
    bool titleSeen = false;
    for (QByteArray line : content.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.trimmed().isEmpty())
            continue;
        // The first line with anything on it holds the column titles; it is never a product,
        // even when it splits into ten fields.
        if (!titleSeen) {
            titleSeen = true;
            continue;
        }
        ProductRecord record;
        if (recordFromLine(line, &record))
            records.append(record);
    }
    return records;
}

bool ProductList::recordFromLine(const QByteArray &line, ProductRecord *record)
{
    // Commas are counted first: a name holding a comma gives eleven fields, and the whole line is
    // dropped rather than shifted.
    if (line.count(',') != fieldsPerRecord - 1)
        return false;
    const QList<QByteArray> fields = line.split(',');
    // The cast keeps the low 16 bits: -1 becomes 65535 and 65537 becomes 1.
    record->modelCode = static_cast<quint16>(wholeNumber(fields.at(0)));
    record->name = QString::fromUtf8(fields.at(1)).trimmed();
    record->power = signed16(fields.at(2));
    record->maxCurrent = signed16(fields.at(3));
    record->minCurrent = signed16(fields.at(4));
    record->column6 = signed16(fields.at(5));
    record->minDim = signed16(fields.at(6));
    record->maxVoltage = singleReal(fields.at(7));
    record->minVoltage = singleReal(fields.at(8));
    // Only the low 8 bits stay: 260 reads as 4.
    record->dimRangeCode = static_cast<quint8>(wholeNumber(fields.at(9)));
    return true;
}

QString ProductList::fileName()
{
    return QStringLiteral("Product List_Norv.txt");
}

QString ProductList::locate()
{
    const QStringList folders{QDir::currentPath(), InstallLayout::executableDir(), InstallLayout::dataDir()};
    for (const QString &folder : folders) {
        const QString path = QDir(folder).absoluteFilePath(fileName());
        if (QFileInfo(path).isFile())
            return path;
    }
    return fileName();
}

bool ProductList::read(QList<ProductRecord> *records, QString *errorText)
{
    QFile file(locate());
    if (!file.open(QIODevice::ReadOnly)) {
        if (errorText)
            *errorText = file.errorString();
        return false;
    }
    const QByteArray content = file.readAll();
    // A NUL byte would cut a name short without a word: such a file is not the list's text.
    const int nul = content.indexOf('\0');
    if (nul >= 0) {
        if (errorText)
            *errorText = QStringLiteral("line %1 holds a NUL byte; the product list is a text file")
                             .arg(content.left(nul).count('\n') + 1);
        return false;
    }
    // parse never fails: an empty or title-only file yields true with no records.
    const QList<ProductRecord> parsed = parse(content);
    if (records)
        *records = parsed;
    return true;
}


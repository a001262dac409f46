/*
 * Turns runs into flat per-column fields and writes them as CSV lines or JSON objects straight
 * into byte arrays. RunFields holds one Field per column of RunColumns::all(). Texts and times are
 * UTF-8 bytes kept alive in a parallel array, with a pointer and size into them; numbers are
 * qint64, with -1 for unknown. fromRun fills the fields, and csvLine and jsonObject read them by
 * the same column index, so all three depend on all()'s order. isStoredTime and isUtf8 check raw
 * bytes by hand.
 */
#include "records/RunFields.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTime>

#include <algorithm>
#include <cstring>

namespace {
using Kind = RunColumn::Kind;

// A JSON number above this is written by Qt's own writer (Qt 5 writes it as a double).
constexpr qint64 exactJsonNumber = qint64(1) << 53;
}

// Both vectors get one slot per column of all(), so any index from that list is in range.
RunFields::RunFields() : fields(RunColumns::all().size()), kept(RunColumns::all().size())
{
}

// The field points into kept[column], so the pointer stays valid only until that column is kept
// again or the object goes away.
void RunFields::keepText(int column, const QByteArray &text)
{
    kept[column] = text;
    fields[column].text = kept[column].constData();
    fields[column].size = int(kept[column].size());
}

void RunFields::setNumber(int column, const QVariant &stored)
{
    // Through the column's own reading and writing, so that a value reads as a run would hold it.
    const RunColumn &which = RunColumns::all().at(column);
    // A NULL through a NUMBER_COLUMN setter becomes -1, which get returns again; the scratch run
    // only carries the value between the two calls.
    which.set(scratch, stored);
    fields[column].number = which.get(scratch).toLongLong();
}

void RunFields::fromRun(const RunRecord &run, RunFields *out)
{
    const QList<RunColumn> &columns = RunColumns::all();
    for (int i = 0; i < columns.size(); ++i) {
        const RunColumn &column = columns.at(i);
        switch (column.kind) {
        case Kind::Text:
            out->keepText(i, column.get(run).toString().toUtf8());
            break;
        case Kind::Time:
            // Times become text through RunRecord::timeText, so both writers treat them as
            // strings.
            out->keepText(i, RunRecord::timeText(column.get(run).toDateTime()).toUtf8());
            break;
        case Kind::Number:
        case Kind::RowNumber:
            (*out)[i].number = column.get(run).toLongLong();
            break;
        }
    }
}

// ---------------------------------------------------------------------------

void RunWriter::number(qint64 value, QByteArray *out)
{
    char digits[24];
    char *end = digits + sizeof digits;
    char *at = end;
    // The magnitude is taken in unsigned arithmetic, so the smallest qint64, whose negation
    // overflows, still works; 24 bytes hold its 19 digits and the sign. Example: -305 gives rest
    // 305, then 5, 0, 3 are written backwards and '-' in front. The do-while writes "0" for zero.
    quint64 rest = value < 0 ? 0 - quint64(value) : quint64(value);
    do {
        *--at = char('0' + rest % 10);
        rest /= 10;
    } while (rest > 0);
    if (value < 0)
        *--at = '-';
    out->append(at, int(end - at));
}

namespace {
// Tab and carriage return count too: spreadsheets skip them before reading a formula.
bool startsLikeAFormula(const char *text, int size)
{
    // The text[0] != '\0' test is needed because strchr also finds the terminating null of its own
    // string.
    return size > 0 && std::strchr("=+-@\t\r", text[0]) != nullptr && text[0] != '\0';
}

bool needsQuotes(const char *text, int size)
{
    for (int i = 0; i < size; ++i)
        if (text[i] == '"' || text[i] == ',' || text[i] == '\n' || text[i] == '\r')
            return true;
    return false;
}

// Quoting is decided on the raw text, and then the apostrophe goes in front of formula-like text,
// inside the quotes. Example: =1,2 contains a comma and becomes "'=1,2", while -5 becomes '-5
// without quotes.
void csvText(const char *text, int size, QByteArray *out)
{
    const bool quoted = needsQuotes(text, size);
    if (quoted)
        out->append('"');
    if (startsLikeAFormula(text, size))
        out->append('\'');
    if (!quoted) {
        out->append(text, size);
        return;
    }
    // Inside quotes each double quote is doubled, which is how CSV escapes it.
    for (int i = 0; i < size; ++i) {
        if (text[i] == '"')
            out->append('"');
        out->append(text[i]);
    }
    out->append('"');
}

char hexDigit(int value)
{
    return char(value < 10 ? '0' + value : 'a' + value - 10);
}

// The columns in the order of their names, as a JSON object keeps its keys; each name quoted
// with its colon.
struct JsonKey
{
    int column;
    QByteArray key;
};

// Built once; the keys are sorted byte by byte on their quoted form, colon included.
const QVector<JsonKey> &jsonKeys()
{
    static const QVector<JsonKey> keys = [] {
        QVector<JsonKey> list;
        const QList<RunColumn> &columns = RunColumns::all();
        for (int i = 0; i < columns.size(); ++i)
            list.append({i, '"' + QByteArray(columns.at(i).name) + "\":"});
        std::sort(list.begin(), list.end(), [](const JsonKey &a, const JsonKey &b) { return a.key < b.key; });
        return list;
    }();
    return keys;
}

// A negative value, the unknown -1, becomes null. Up to 2^53 the digits are written here. Above
// that, the value goes through QJsonDocument as a one-element array and the brackets are cut off:
// for [x], mid(1, size - 2) keeps x.
void jsonNumber(qint64 value, QByteArray *out)
{
    if (value < 0) {
        out->append("null", 4);
    } else if (value <= exactJsonNumber) {
        RunWriter::number(value, out);
    } else {
        const QByteArray array = QJsonDocument(QJsonArray{QJsonValue(value)}).toJson(QJsonDocument::Compact);
        out->append(array.mid(1, array.size() - 2));
    }
}
}

// The row number is always written. An unknown number (below 0) leaves its field empty, and texts
// and times go through csvText. The line ends in CR LF.
void RunWriter::csvLine(const RunFields &run, QByteArray *out)
{
    const QList<RunColumn> &columns = RunColumns::all();
    for (int i = 0; i < columns.size(); ++i) {
        if (i > 0)
            out->append(',');
        const RunFields::Field &field = run[i];
        switch (columns.at(i).kind) {
        case Kind::RowNumber:
            number(field.number, out);
            break;
        case Kind::Number:
            if (field.number >= 0)
                number(field.number, out);
            break;
        case Kind::Time:
        case Kind::Text:
            csvText(field.text, field.size, out);
            break;
        }
    }
    out->append("\r\n", 2);
}

// Bytes below 0x20, the quote and the backslash are escaped. Everything else, including the bytes
// of UTF-8 sequences, is copied as is, in runs between escapes.
void RunWriter::jsonString(const char *text, int size, QByteArray *out)
{
    out->append('"');
    int plain = 0;   // the start of the bytes that need no escape, written in one piece
    for (int i = 0; i < size; ++i) {
        const uchar c = uchar(text[i]);
        if (c >= 0x20 && c != '"' && c != '\\')
            continue;
        out->append(text + plain, i - plain);
        plain = i + 1;
        out->append('\\');
        switch (c) {
        case '"':
            out->append('"');
            break;
        case '\\':
            out->append('\\');
            break;
        case '\b':
            out->append('b');
            break;
        case '\f':
            out->append('f');
            break;
        case '\n':
            out->append('n');
            break;
        case '\r':
            out->append('r');
            break;
        case '\t':
            out->append('t');
            break;
        default: {
            const char escape[] = {'u', '0', '0', hexDigit(c >> 4), hexDigit(c & 0xf)};
            out->append(escape, int(sizeof escape));
        }
        }
    }
    // Appends the plain tail after the last escape, or the whole text when nothing needed one.
    out->append(text + plain, size - plain);
    out->append('"');
}

// Keys come from jsonKeys(), so the object lists columns in sorted key order, not in all()'s
// order. Texts and times become strings, and numbers go through jsonNumber.
void RunWriter::jsonObject(const RunFields &run, QByteArray *out)
{
    const QList<RunColumn> &columns = RunColumns::all();
    out->append('{');
    bool first = true;
    for (const JsonKey &key : jsonKeys()) {
        if (!first)
            out->append(',');
        first = false;
        out->append(key.key);
        const RunFields::Field &field = run[key.column];
        switch (columns.at(key.column).kind) {
        case Kind::Text:
        case Kind::Time:
            jsonString(field.text, field.size, out);
            break;
        case Kind::Number:
        case Kind::RowNumber:
            jsonNumber(field.number, out);
            break;
        }
    }
    out->append('}');
}

namespace {
// Reads count decimal digits; any other character gives -1, which then fails the date and time
// checks.
int digits(const char *text, int count)
{
    int value = 0;
    for (int i = 0; i < count; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return -1;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}
}

bool RunWriter::isStoredTime(const char *text, int size)
{
    // The pattern's '0' places are digit places, left to digits(). Every other character (dashes,
    // T, colons, dot and Z) must match exactly, and the length must be 24.
    static const char pattern[] = "0000-00-00T00:00:00.000Z";
    if (size != int(sizeof pattern) - 1)
        return false;
    for (int i = 0; i < size; ++i)
        if (pattern[i] != '0' && text[i] != pattern[i])
            return false;
    // The fields must form a real date and time: a month of 13 or a minute of 60 fails here.
    return QDate::isValid(digits(text, 4), digits(text + 5, 2), digits(text + 8, 2))
           && QTime::isValid(digits(text + 11, 2), digits(text + 14, 2), digits(text + 17, 2), digits(text + 20, 3));
}

// Walks the sequences by their lead byte: C2 to DF starts two bytes, E0 to EF three, F0 to F4
// four. Bytes 80 to BF, C0, C1 and F5 and above cannot lead.
bool RunWriter::isUtf8(const char *text, int size)
{
    const auto *bytes = reinterpret_cast<const uchar *>(text);
    int i = 0;
    while (i < size) {
        const uchar c = bytes[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int more = 0;
        uint point = 0;
        // Example: E0 80 80 decodes to 0, below 0x800, and is rejected as too long a form; ED A0
        // 80 decodes to 0xD800, a surrogate, and is rejected too.
        if (c >= 0xC2 && c <= 0xDF) {
            more = 1;
            point = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            more = 2;
            point = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            more = 3;
            point = c & 0x07;
        } else {
            return false;
        }
        // A sequence cut off by the end fails here: its last byte sits at i + more, which must be
        // below size.
        if (i + more >= size)
            return false;
        for (int k = 1; k <= more; ++k) {
            if ((bytes[i + k] & 0xC0) != 0x80)
                return false;
            point = (point << 6) | (bytes[i + k] & 0x3F);
        }
        // No longer form than needed, no surrogate, nothing above the last character.
        if ((more == 2 && point < 0x800) || (more == 3 && point < 0x10000) || (point >= 0xD800 && point <= 0xDFFF)
            || point > 0x10FFFF)
            return false;
        i += more + 1;
    }
    return true;
}

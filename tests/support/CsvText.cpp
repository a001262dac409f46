/*
 * Parses CSV text with a small reader over the decoded string: readAll() takes lines until the
 * text ends, readLine() takes fields and checks each separator, and readField() reads one quoted
 * or unquoted field. Empty text is a valid parse with no lines. Any break of the format fails the
 * whole parse, and lines then holds the lines read before the break.
 */
#include "support/CsvText.h"

#include <QString>

namespace {
class Reader
{
public:
    explicit Reader(const QString &text) : text(text) {}

    bool readAll(QList<QStringList> *lines)
    {
        while (position < text.size()) {
            QStringList fields;
            if (!readLine(&fields))
                return false;
            lines->append(fields);
        }
        return true;
    }

private:
    bool readLine(QStringList *fields)
    {
        for (;;) {
            QString field;
            if (!readField(&field))
                return false;
            fields->append(field);
            const QChar separator = next();
            if (separator == QLatin1Char(','))
                continue;
            // A line ends only at CR followed by LF; the end of the text after a field, or a bare
            // LF, fails, so the last line also needs its CRLF.
            return separator == QLatin1Char('\r') && next() == QLatin1Char('\n');
        }
    }

    bool readField(QString *field)
    {
        // An unquoted field runs to a comma, a CR or the end, and may be empty (as in a,,b); a
        // quote or a bare LF inside it fails.
        if (peek() != QLatin1Char('"')) {
            while (position < text.size() && peek() != QLatin1Char(',') && peek() != QLatin1Char('\r')) {
                if (peek() == QLatin1Char('"') || peek() == QLatin1Char('\n'))
                    return false;
                field->append(next());
            }
            return true;
        }
        // Skips the opening quote.
        next();
        for (;;) {
            if (position >= text.size())
                return false;
            // Inside quotes every character is kept, commas and line breaks included, and a
            // doubled quote gives one quote, e.g. "a""b" reads as a"b; after the closing quote
            // only a comma, a CR or the end may follow.
            const QChar c = next();
            if (c != QLatin1Char('"'))
                field->append(c);
            else if (peek() == QLatin1Char('"'))
                field->append(next());
            else
                return position >= text.size() || peek() == QLatin1Char(',') || peek() == QLatin1Char('\r');
        }
    }

    // Past the end both return a null QChar, which matches none of the separators tested.
    QChar peek() const { return position < text.size() ? text.at(position) : QChar(); }
    QChar next() { return position < text.size() ? text.at(position++) : QChar(); }

    const QString text;
    int position = 0;
};
}

bool CsvText::parse(const QByteArray &utf8, QList<QStringList> *lines)
{
    // Cleared first, so the result never mixes with what the caller already held.
    lines->clear();
    return Reader(QString::fromUtf8(utf8)).readAll(lines);
}

// Reads CSV text back into its fields (RFC 4180: quoted fields with doubled quotes, CRLF line
// ends), so that tests compare what an export means rather than its bytes.
#pragma once

#include <QByteArray>
#include <QList>
#include <QStringList>

class CsvText
{
public:
    // The lines of the UTF-8 text as lists of fields; false when the text breaks the format
    // (a quote inside an unquoted field, text after a closing quote, an unclosed quote, a
    // line not ended by CRLF).
    static bool parse(const QByteArray &utf8, QList<QStringList> *lines);
};

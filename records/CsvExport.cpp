/*
 * Builds each field from a run's column by its kind, joins the fields with commas, ends lines with
 * CRLF and encodes them as UTF-8. document concatenates headerBytes and lineBytes, so an export
 * streamed line by line matches a whole one byte for byte. Text is checked for a formula start
 * before it is quoted, so the apostrophe lands inside any quotes. write goes through QSaveFile and
 * commits only after every byte is written.
 */
#include "records/CsvExport.h"

#include <QSaveFile>

namespace {
const QString lineEnd = QStringLiteral("\r\n");

bool needsQuotes(const QString &text)
{
    for (const QChar c : text)
        if (c == QLatin1Char('"') || c == QLatin1Char(',') || c == QLatin1Char('\n') || c == QLatin1Char('\r'))
            return true;
    return false;
}

QString quotedIfNeeded(const QString &text)
{
    if (!needsQuotes(text))
        return text;
    QString doubled = text;
    // Inner quotes are doubled: a"b becomes "a""b".
    doubled.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + doubled + QLatin1Char('"');
}

// Tab and carriage return count too: spreadsheets skip them before reading a formula.
bool startsLikeAFormula(const QString &text)
{
    static const QString formulaStarts = QStringLiteral("=+-@\t\r");
    // Only the first character matters: "-5" as text gets an apostrophe, while "5-" does not.
    return !text.isEmpty() && formulaStarts.contains(text.front());
}

QString numberField(qint64 value)
{
    // A negative value means unknown and becomes an empty field, e.g. -1 gives an empty field
    // while 0 stays "0".
    return value < 0 ? QString() : QString::number(value);
}
}

QStringList CsvExport::header()
{
    return RunColumns::names(RunColumns::all());
}

QString CsvExport::textField(const QString &text)
{
    // The apostrophe comes first, then quoting: =A1,B becomes "'=A1,B".
    return quotedIfNeeded(startsLikeAFormula(text) ? QLatin1Char('\'') + text : text);
}

QString CsvExport::field(const RunColumn &column, const RunRecord &run)
{
    const QVariant value = column.get(run);
    switch (column.kind) {
    case RunColumn::Kind::RowNumber:
        // Row numbers are written as they are, with no unknown case.
        return QString::number(value.toLongLong());
    case RunColumn::Kind::Number:
        return numberField(value.toLongLong());
    case RunColumn::Kind::Time:
        return textField(RunRecord::timeText(value.toDateTime()));
    case RunColumn::Kind::Text:
        // Text falls through to the textField below.
        break;
    }
    return textField(value.toString());
}

QString CsvExport::line(const RunRecord &run)
{
    QString text;
    text.reserve(512);
    bool first = true;
    for (const RunColumn &column : RunColumns::all()) {
        if (!first)
            text += QLatin1Char(',');
        first = false;
        text += field(column, run);
    }
    return text;
}

QByteArray CsvExport::document(const QVector<RunRecord> &runs)
{
    QByteArray text = headerBytes();
    for (const RunRecord &run : runs)
        text += lineBytes(run);
    return text;
}

QByteArray CsvExport::headerBytes()
{
    return (header().join(QLatin1Char(',')) + lineEnd).toUtf8();
}

QByteArray CsvExport::lineBytes(const RunRecord &run)
{
    return (line(run) + lineEnd).toUtf8();
}

bool CsvExport::write(const QString &path, const QVector<RunRecord> &runs, QString *errorText)
{
    QSaveFile file(path);
    const QByteArray content = document(runs);
    // A short write or a failed commit leaves the temporary file uncommitted, so the earlier file
    // at path stays as it was.
    if (file.open(QIODevice::WriteOnly) && file.write(content) == content.size() && file.commit())
        return true;
    if (errorText)
        *errorText = file.errorString();
    return false;
}

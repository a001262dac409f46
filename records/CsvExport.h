// Runs as CSV text (RFC 4180): a header line, one line per run, CRLF line ends, UTF-8. A field
// that holds a comma, a quote or a line break is quoted, its quotes doubled. A text field that
// starts with a character a spreadsheet reads as the start of a formula gets a leading
// apostrophe, so that opening the file never runs it; numbers stay plain numbers, and an
// unknown number is an empty field.
#pragma once

#include "records/RunColumns.h"
#include "records/RunRecord.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

class CsvExport
{
public:
    static QStringList header();
    static QString line(const RunRecord &run);
    static QByteArray document(const QVector<RunRecord> &runs);
    // The header line and a run's line as written, line end included: an export written
    // as the runs are read.
    static QByteArray headerBytes();
    static QByteArray lineBytes(const RunRecord &run);

    // One text field as it is written.
    static QString textField(const QString &text);
    // A run's value in the column, as it is written.
    static QString field(const RunColumn &column, const RunRecord &run);

    // Writes the document to path as a whole (the earlier file stays until the new one is complete).
    static bool write(const QString &path, const QVector<RunRecord> &runs, QString *errorText);
};

// A run's values as a listing writes them, without a RunRecord or a QVariant in between: each
// column's text as UTF-8 bytes, or its number, at the column's place in RunColumns::all(). Only
// the columns a format prints need be there. The writers (CSV, JSON) put them out byte for byte
// as CsvExport::line and QJsonDocument write the same run.
#pragma once

#include "records/RunColumns.h"
#include "records/RunRecord.h"

#include <QByteArray>
#include <QVector>

class RunFields
{
public:
    struct Field
    {
        const char *text = nullptr;   // a text or time column: its UTF-8 bytes (a time as stored)
        int size = 0;
        qint64 number = -1;           // a number column: as RunColumn::get gives it (-1: unknown)
    };

    RunFields();

    Field &operator[](int column) { return fields[column]; }
    const Field &operator[](int column) const { return fields[column]; }
    // The text of the column, kept here until it is set again: for values that are not already
    // bytes somewhere (a run's, a value put right).
    void keepText(int column, const QByteArray &text);
    // The number a column holds for this stored value, as reading it into a run would make it.
    void setNumber(int column, const QVariant &stored);
    // Every column from a run.
    static void fromRun(const RunRecord &run, RunFields *out);

private:
    QVector<Field> fields;
    QVector<QByteArray> kept;
    RunRecord scratch;   // a number read through its column, made once
};

class RunWriter
{
public:
    // Appends the run's CSV line, its line end included (see CsvExport).
    static void csvLine(const RunFields &run, QByteArray *out);
    // Appends the run as one compact JSON object: every column by name, in the order of their
    // names, times in UTC, an unknown number as null.
    static void jsonObject(const RunFields &run, QByteArray *out);

    // Appends text as a JSON string, escaped as Qt's JSON writer does.
    static void jsonString(const char *text, int size, QByteArray *out);
    // Appends a number as text.
    static void number(qint64 value, QByteArray *out);
    // True when bytes are the stored form of a time that reads back as itself.
    static bool isStoredTime(const char *text, int size);
    // True when bytes are valid UTF-8.
    static bool isUtf8(const char *text, int size);
};

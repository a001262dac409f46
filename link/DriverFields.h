// The driver's settings as named values: where each sits in the payload of its write command
// and how it reads as text. The virtual driver's dump and control lines, the read-back check
// of a program run and the command-line read all use these names.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

struct DriverField
{
    enum Kind { Byte, SignedByte, Le16, Volts, Hours, KiloOhm };
    const char *name;
    int code;       // the code of the write command whose payload holds it
    int offset;     // in that payload
    int count;      // more than one: a comma-separated list of consecutive entries
    Kind kind;
    // The value as the tool knows it: not another view of bytes listed already (an alias)
    // and not a byte the driver ignores when it is read back.
    bool checked;
};

class DriverFields
{
public:
    static const QList<DriverField> &all();
    static const DriverField *byName(const QString &name);

    // The value at its place in the payload, as text ("8.5", "120,180,120,180,120").
    static QString format(const DriverField &field, const QByteArray &payload);
    // Puts the text's value into the payload; false with a reason when it does not fit.
    static bool parse(const DriverField &field, const QString &text, QByteArray &payload, QString *error);

    // A whole number as a user writes it: decimal, or hexadecimal after 0x; within low to high.
    static bool parseRanged(const QString &text, qint64 low, qint64 high, qint64 *value);
};

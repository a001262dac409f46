// The driver's parameter set in one table: for each setting, the write command whose payload
// holds it (its query answers with the same layout), its place and size there, how it is
// encoded, the range a user may choose and where it sits in DriverSettings. Request payloads,
// answer decoding, the read-back check, the named values of the command line and the virtual
// driver, and the input ranges of the window and of a profile's check all come from here.
#pragma once

#include "link/DriverSettings.h"
#include "link/ProductRecord.h"
#include "link/SettingRange.h"

#include <QByteArray>
#include <QList>
#include <QString>

struct DriverField
{
    // How each entry sits in the payload.
    enum Encoding {
        UnsignedByte,   // the low 8 bits; read back unsigned
        SignedByte,     // the low 8 bits; read back as a signed byte
        Flag,           // 1 when on; any byte but 0 reads back as on
        Le16,           // 16 bits, low byte first
        Volts,          // volts x 10, rounded; read back as a signed byte / 10
        Hours,          // hours x 60 (minutes), rounded; read back unsigned / 60
        KiloOhm,        // NTC resistance as converter counts, 16 bits low byte first
    };
    using Values = QList<double>;

    const char *name;   // in dumps, the virtual driver's control lines and the command line's JSON
    int writeWord;      // CommandWord of the write that carries it
    int offset;         // in that write's payload
    int count;          // entries; more than one makes a list, shown comma-separated
    Encoding encoding;
    // Compared on read-back: false for a byte the driver ignores and for another view of
    // bytes a row above holds already.
    bool checked;
    // The range a user may choose for an entry, for a product; nullptr where no user chooses.
    SettingRange (*range)(const ProductRecord &product, int entry);
    // The entries as DriverSettings holds them; nullptr for another view of a row's bytes.
    Values (*get)(const DriverSettings &settings);
    // Takes entries read from a driver; nullptr where nothing is kept.
    void (*set)(DriverSettings &settings, const Values &values);

    int bytesPerEntry() const { return encoding == Le16 || encoding == KiloOhm ? 2 : 1; }
};

class DriverFields
{
public:
    static const QList<DriverField> &all();
    static const DriverField *byName(const QString &name);

    // The request payload of a write: the length its word announces, every field of it encoded
    // from the settings, missing list entries as 0. Empty for a word with no fields.
    static QByteArray payloadFor(int writeWord, const DriverSettings &settings);
    // Takes into the settings what the payload of a query answer (laid out as the write whose
    // code is the query's less DriverCommands::queryOffset) holds; false when it holds no field.
    static bool takeAnswer(int queryCode, const QByteArray &payload, DriverSettings &settings);

    // The range of a named field's entry for a product.
    static SettingRange range(const char *name, const ProductRecord &product = ProductRecord(), int entry = 0);

    // The value at its place in the payload, as text ("8.5", "120,180,120,180,120").
    static QString format(const DriverField &field, const QByteArray &payload);
    // Puts the text's value into the payload; false with a reason when it does not fit.
    static bool parse(const DriverField &field, const QString &text, QByteArray &payload, QString *error);

    // A whole number as a user writes it: decimal, or hexadecimal after 0x; within low to high.
    static bool parseRanged(const QString &text, qint64 low, qint64 high, qint64 *value);
};

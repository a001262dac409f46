// The parameter table: each write's payload is laid out by its rows exactly once, its query
// answers with the same layout, and a value goes out and comes back through the same row.
#include "link/CommandWord.h"
#include "link/DriverCommands.h"
#include "link/DriverFields.h"
#include "link/DriverSettings.h"

#include <QSet>
#include <QVector>
#include <QTest>

namespace {
// The bytes of a write's payload that the value rows (not the other views) lay out.
QVector<int> coverage(const DriverCommand &write)
{
    // Starts one counter per payload byte at zero; a byte left at zero is laid out by no row, and
    // a byte counted twice is laid out by two rows, so the caller's compare against all ones
    // catches both gaps and overlaps.
    QVector<int> owners(write.requestLength(), 0);
    for (const DriverField &field : DriverFields::all()) {
        // Only rows of this write that can read a value are counted; a row without a get is
        // skipped and adds to no byte's count.
        if (field.writeWord != write.word || !field.get)
            continue;
        // A row spans count entries of bytesPerEntry bytes from its offset: a row at offset 3 with
        // two entries of two bytes covers bytes 3 to 6. A byte past the payload appends -1, which
        // makes the vector longer than the request and so unequal to the expected one.
        for (int byte = field.offset; byte < field.offset + field.count * field.bytesPerEntry(); ++byte)
            if (byte < owners.size())
                ++owners[byte];
            else
                owners.append(-1);   // beyond the payload
    }
    return owners;
}

// These values, encoded, are the literal payloads of writesAndReadsLiteralPayloads_data;
// cloEnabled and otpEnabled stay unset, and the setFunctionEnable row expects them as 00.
DriverSettings unusualSettings()
{
    DriverSettings settings;
    settings.outputCurrent = 1234;
    settings.dimMode = 2;
    settings.minDimLevel = 30;
    // Voltages go out in tenths of a volt: 9.2 becomes 92, the 0x5c of the setDimFunction payload,
    // and 0.7 becomes 0x07.
    settings.startDimVoltage = 9.2;
    settings.endDimVoltage = 0.7;
    settings.minDimMode = true;
    // The hours go out as minutes, one byte each: 60, 30, 240, 150 and 90, which is 3c 1e f0 96
    // 5a.
    settings.scheduleHours = {1.0, 0.5, 4.0, 2.5, 1.5};
    settings.scheduleLevels = {10, 20, 30, 40, 50};
    settings.mtpMinLevel = 70;
    settings.deratingStart = 12.0;
    settings.deratingEnd = 3.0;
    settings.mtpEnabled = true;
    settings.eolEnabled = true;
    settings.cloTimer = {0, 5, 15, 25, 35, 45, 55, 65};
    settings.cloLevel = {50, 55, 60, 65, 70, 75, 80, 85};
    return settings;
}
}

class DriverFieldsTest : public QObject
{
    Q_OBJECT

private slots:
    void everyByteOfEveryWriteIsLaidOutOnce();
    void queriesAnswerWithTheLayoutOfTheirWrite();
    void namesAreDistinctAndEveryValueRowHasARange();
    void writesAndReadsLiteralPayloads_data();
    void writesAndReadsLiteralPayloads();
    void settingsComeBackAsTheyWent();
    void namedValuesReadAndWriteTheirBytes();
};

// For every command that writes a payload, the value rows must lay out each byte of it exactly
// once; the failure message gives the command's name and how many counters coverage returned.
void DriverFieldsTest::everyByteOfEveryWriteIsLaidOutOnce()
{
    for (const DriverCommand &command : DriverCommands::all()) {
        // Queries and writes without a payload have nothing to lay out.
        if (!command.writes || command.requestLength() == 0)
            continue;
        const QVector<int> owners = coverage(command);
        QVERIFY2(owners == QVector<int>(command.requestLength(), 1),
                 qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(command.name)).arg(owners.size())));
    }
}

// Every write the table names must be a writing command with a query whose answer is as long as
// the write's request, so that an answer can be read through the same rows as the write.
void DriverFieldsTest::queriesAnswerWithTheLayoutOfTheirWrite()
{
    QSet<int> writesWithFields;
    for (const DriverField &field : DriverFields::all())
        writesWithFields.insert(field.writeWord);
    for (const int writeWord : writesWithFields) {
        const DriverCommand *write = DriverCommands::byWord(writeWord);
        QVERIFY(write && write->writes);
        const DriverCommand *query = DriverCommands::queryFor(writeWord);
        QVERIFY2(query, write->name);
        QCOMPARE(query->answerLength(), write->requestLength());
    }
}

// Row names must be unique, since byName finds rows by them; a row that can set a value must also
// have a range, a get and a checked, and its range, asked for a default ProductRecord and 0, has a
// unit or a high of at most 2.
void DriverFieldsTest::namesAreDistinctAndEveryValueRowHasARange()
{
    QSet<QString> names;
    for (const DriverField &field : DriverFields::all()) {
        QVERIFY2(!names.contains(QLatin1String(field.name)), field.name);
        names.insert(QLatin1String(field.name));
        if (field.set) {
            QVERIFY2(field.range && field.get && field.checked, field.name);
            QVERIFY2(field.range(ProductRecord(), 0).unit.size() || field.range(ProductRecord(), 0).high <= 2,
                     field.name);
        }
    }
}

void DriverFieldsTest::writesAndReadsLiteralPayloads_data()
{
    QTest::addColumn<int>("writeWord");
    QTest::addColumn<QByteArray>("payload");
    // 1234 is 0x04d2, laid out low byte first as d2 04.
    QTest::newRow("setOutputCurrent") << int(CommandWord::setOutputCurrent) << QByteArray::fromHex("d204");
    QTest::newRow("setDimMode") << int(CommandWord::setDimMode) << QByteArray::fromHex("02");
    // Minimum level 30 (0x1e), then 0x64, start 9.2 V as 92 (0x5c), end 0.7 V as 7, and min-dim
    // mode on as 01.
    QTest::newRow("setDimFunction") << int(CommandWord::setDimFunction) << QByteArray::fromHex("1e645c0701");
    QTest::newRow("setScheduleDimTimmer") << int(CommandWord::setScheduleDimTimmer)
                                          << QByteArray::fromHex("3c1ef0965a");
    QTest::newRow("setScheduleDimLevel") << int(CommandWord::setScheduleDimLevel)
                                         << QByteArray::fromHex("0a141e2832");
    // 12 kOhm: 12/22*5/0.00488 = 558.9 -> 559 counts; 3 kOhm: 236.5 -> 236 counts
    QTest::newRow("setModuleThermalDerating") << int(CommandWord::setModuleThermalDerating)
                                              << QByteArray::fromHex("46642f02ec00");
    // One byte per flag in the order mtp, clo, eol, otp; only mtp and eol are set.
    QTest::newRow("setFunctionEnable") << int(CommandWord::setFunctionEnable) << QByteArray::fromHex("01000100");
    // The timer values go out unchanged, one byte each: 0, 5, 15 up to 65 are 00, 05, 0f up to 41.
    QTest::newRow("setConstantLumenTimmer") << int(CommandWord::setConstantLumenTimmer)
                                            << QByteArray::fromHex("00050f19232d3741");
    QTest::newRow("setConstantLumenLevel") << int(CommandWord::setConstantLumenLevel)
                                           << QByteArray::fromHex("32373c41464b5055");
}

void DriverFieldsTest::writesAndReadsLiteralPayloads()
{
    QFETCH(int, writeWord);
    QFETCH(QByteArray, payload);
    // Compared as hex so that a mismatch shows the bytes.
    QCOMPARE(DriverFields::payloadFor(writeWord, unusualSettings()).toHex(), payload.toHex());

    DriverSettings read;
    // The payload is handed in as the answer of the write's query, whose code is the write's code
    // plus queryOffset; takeAnswer reports whether it took the answer.
    QVERIFY(DriverFields::takeAnswer(CommandWord::code(writeWord) + DriverCommands::queryOffset, payload, read));
    // Re-encoding what was read and comparing bytes checks the round trip at the payload's own
    // resolution, so the derating values, which the counts round, still compare exactly.
    QCOMPARE(DriverFields::payloadFor(writeWord, read).toHex(), payload.toHex());
}

void DriverFieldsTest::settingsComeBackAsTheyWent()
{
    const DriverSettings sent = unusualSettings();
    DriverSettings read;
    // Each write's payload is fed back as its query's answer; takeAnswer's result is not checked
    // here, only the fields afterwards.
    for (const DriverCommand &command : DriverCommands::all())
        if (command.writes)
            DriverFields::takeAnswer(command.code() + DriverCommands::queryOffset,
                                     DriverFields::payloadFor(command.word, sent), read);
    QCOMPARE(read.outputCurrent, sent.outputCurrent);
    QCOMPARE(read.dimMode, sent.dimMode);
    QCOMPARE(read.minDimLevel, sent.minDimLevel);
    QCOMPARE(read.startDimVoltage, sent.startDimVoltage);
    QCOMPARE(read.endDimVoltage, sent.endDimVoltage);
    QCOMPARE(read.minDimMode, sent.minDimMode);
    QCOMPARE(read.scheduleHours, sent.scheduleHours);
    QCOMPARE(read.scheduleLevels, sent.scheduleLevels);
    QCOMPARE(read.mtpMinLevel, sent.mtpMinLevel);
    QVERIFY(qAbs(read.deratingStart - sent.deratingStart) < 0.03);   // counts are coarser than kOhm
    QVERIFY(qAbs(read.deratingEnd - sent.deratingEnd) < 0.03);
    QCOMPARE(read.mtpEnabled, true);
    // Neither flag is set in unusualSettings, so both go out as 00 and must come back off.
    QCOMPARE(read.cloEnabled, false);
    QCOMPARE(read.eolEnabled, true);
    QCOMPARE(read.otpEnabled, false);
    QCOMPARE(read.cloTimer, sent.cloTimer);
    QCOMPARE(read.cloLevel, sent.cloLevel);
}

void DriverFieldsTest::namedValuesReadAndWriteTheirBytes()
{
    // The setDimFunction layout: byte 0 minDimLevel 0x0a, byte 1 maxDimLevel 0x64 = 100, byte 2
    // startDimVoltage 0x55 = 85 tenths, byte 3 endDimVoltage 0x0c, byte 4 the mode flag.
    QByteArray payload = QByteArray::fromHex("0a64550c00");
    QCOMPARE(DriverFields::format(*DriverFields::byName(QStringLiteral("startDimVoltage")), payload),
             QStringLiteral("8.5"));
    QCOMPARE(DriverFields::format(*DriverFields::byName(QStringLiteral("maxDimLevel")), payload),
             QStringLiteral("100"));
    QString error;
    // Parsing writes 0.7 V as 7 into byte 3 alone; the other bytes stay as they were.
    QVERIFY(DriverFields::parse(*DriverFields::byName(QStringLiteral("endDimVoltage")), QStringLiteral("0.7"), payload,
                                &error));
    QCOMPARE(payload.toHex(), QByteArray("0a64550700"));
    // 300 does not fit the row, and the error text begins with the row's name.
    QVERIFY(!DriverFields::parse(*DriverFields::byName(QStringLiteral("minDimLevel")), QStringLiteral("300"),
                                 payload, &error));
    QCOMPARE(error, QStringLiteral("minDimLevel: 300 is not a fitting value"));

    // Parsing into an empty array fills in the row's five bytes.
    QByteArray schedule;
    QVERIFY(DriverFields::parse(*DriverFields::byName(QStringLiteral("scheduleHours")),
                                QStringLiteral("2,2.5,1,4,0.5"), schedule, &error));
    // 2, 2.5, 1, 4 and 0.5 hours are 120, 150, 60, 240 and 30 minutes: 78 96 3c f0 1e.
    QCOMPARE(schedule.toHex(), QByteArray("78963cf01e"));
    // scheduleMinutes reads the same bytes as scheduleHours, in minutes.
    QCOMPARE(DriverFields::format(*DriverFields::byName(QStringLiteral("scheduleMinutes")), schedule),
             QStringLiteral("120,150,60,240,30"));
    // A list must have exactly the row's five entries; two are refused.
    QVERIFY(!DriverFields::parse(*DriverFields::byName(QStringLiteral("scheduleHours")), QStringLiteral("2,2"),
                                 schedule, &error));
    QCOMPARE(error, QStringLiteral("scheduleHours takes 5 comma-separated value(s)"));
}

// QTEST_APPLESS_MAIN runs the slots without creating an application object.
QTEST_APPLESS_MAIN(DriverFieldsTest)
#include "tst_DriverFields.moc"

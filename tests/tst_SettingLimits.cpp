// The setting ranges and the check of a profile against them: every field of a profile read from
// its text, below, above and at the edges of its range, and text that is no value of its kind,
// for products of the real product list.
#include "files/ProductList.h"
#include "files/Profile.h"
#include "files/SettingLimits.h"
#include "files/SettingsProfile.h"
#include "support/SampleProfiles.h"
#include "support/TestPaths.h"

#include <QFile>
#include <QSet>
#include <QStringList>
#include <QTest>

namespace {
// Positions of the fields in the text form.
const int kCurrentMode = 1;
// Positions are zero-based; a refusal names field position + 1, so this is "field 3".
const int kCurrentValue = 2;
// This is the first of eight timer fields at positions 8 to 15.
const int kCloTimer = 8;
// This is the first of eight level fields at positions 16 to 23.
const int kCloLevel = 16;
const int kStartDimVoltage = 27;
const int kEndDimVoltage = 28;
// This is the first of five step levels at positions 31 to 35.
const int kStepLevels = 31;
// This is the first of five step durations at positions 36 to 40.
const int kStepDurations = 36;


// The valid profile's text with the fields at the given positions replaced, read back.
Profile profileWith(const QMap<int, QString> &changes)
{
    // The text form is comma-separated, so any replacement text containing a comma would shift the
    // fields that follow.
    QStringList fields = SampleProfiles::model4102().toText().split(QLatin1Char(','));
    for (auto change = changes.cbegin(); change != changes.cend(); ++change)
        fields[change.key()] = change.value();
    Profile profile;
    // Unreadable field text does not make fromText fail; it is recorded in profile.misread, as the
    // refusal tests check. A false return means the field count itself is wrong, and qFatal stops
    // the whole run.
    if (!Profile::fromText(fields.join(QLatin1Char(',')), &profile, nullptr))
        qFatal("the changed profile text no longer has its fields");
    return profile;
}

QList<ProductRecord> listedProducts()
{
    // The real product list from the sources is used, so the ranges these tests expect follow its
    // lines.
    QFile file(TestPaths::sourceDir() + QStringLiteral("/resources/Product List_Norv.txt"));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("the product list of the sources cannot be read");
    return ProductList::parse(file.readAll());
}

ProductRecord listedProduct(quint16 modelCode)
{
    const QList<ProductRecord> products = listedProducts();
    // indexOfModel gives a negative index when the model is not listed.
    const int index = ProductRecord::indexOfModel(products, modelCode);
    if (index < 0)
        qFatal("model %d is not in the product list", int(modelCode));
    return products.at(index);
}

// A line of the product list whose maximum current lies below its minimum.
ProductRecord invertedProduct()
{
    // Using the valid profile's model code lets profileWith's text be checked against this record
    // unchanged.
    ProductRecord record;
    record.modelCode = 4102;
    record.name = QStringLiteral("Inverted range");
    record.minCurrent = 700;
    record.maxCurrent = 500;
    return record;
}

// Each field's own range for the narrow 700 ~ 1400 mA model: the text of the lowest and highest
// value allowed (empty where another field of the valid profile rules that edge out), of a value
// just below and just above, and the range as a refusal names it.
struct FieldRange
{
    // Kind picks the wording expected for unreadable text: "not a whole number", "not a number" or
    // "not 0 or 1".
    enum Kind { Whole, Real, Flag };
    Kind kind;
    // This is the zero-based position in the text form.
    int position;
    QString lowest;
    QString highest;
    QString below;
    QString above;
    // This is the range exactly as a refusal prints it after "allowed ".
    QString range;
};

QList<FieldRange> fieldRanges()
{
    // There are fifteen single fields here. The loops below add 7 timers, 8 levels, 5 step levels
    // and 5 durations, 40 entries in all.
    QList<FieldRange> ranges{
        // The lowest mode, 0, makes the valid profile's 950 mA a list index; see the product table.
        {FieldRange::Whole, kCurrentMode, "", "1", "-1", "2", "0 ~ 1"},
        {FieldRange::Whole, kCurrentValue, "700", "1400", "699", "1401", "700 ~ 1400 mA"},
        {FieldRange::Flag, 3, "0", "1", "-1", "2", "0 ~ 1"},
        {FieldRange::Real, 4, "0", "99.99", "-0.01", "100", "0.00 ~ 99.99 kOhm"},
        {FieldRange::Real, 5, "0", "99.99", "-0.01", "100", "0.00 ~ 99.99 kOhm"},
        {FieldRange::Whole, 6, "10", "100", "9", "101", "10 ~ 100 %"},
        {FieldRange::Flag, 7, "0", "1", "-1", "2", "0 ~ 1"},
        // The times must rise: only the first's low edge and the last's high edge fit the others.
        {FieldRange::Whole, kCloTimer, "0", "", "-1", "101", "0 ~ 100 thousand h"},
        {FieldRange::Whole, 24, "0", "1", "-1", "2", "0 ~ 1"},
        {FieldRange::Whole, 25, "0", "1", "-1", "2", "0 ~ 1"},
        {FieldRange::Whole, 26, "10", "90", "9", "91", "10 ~ 90 %"},
        {FieldRange::Real, kStartDimVoltage, "5", "8.5", "4.9", "8.6", "5.0 ~ 8.5 V"},
        {FieldRange::Real, kEndDimVoltage, "1.2", "2", "1.1", "2.1", "1.2 ~ 2.0 V"},
        {FieldRange::Flag, 29, "0", "1", "-1", "2", "0 ~ 1"},
        {FieldRange::Whole, 30, "0", "23", "-1", "24", "0 ~ 23"},
    };
    // Timer columns 1 to 7 (positions 9 to 15) allow 1 to 100. Only column 1's low edge and column
    // 7's high edge are tried as accepted, because other edges would break the rising order
    // against the valid profile's neighbours.
    for (int column = 1; column < 8; ++column)
        ranges << FieldRange{FieldRange::Whole, kCloTimer + column, column == 1 ? "1" : "", column == 7 ? "100" : "",
                             "0", "101", "1 ~ 100 thousand h"};
    // All eight levels share 50 to 100 %.
    for (int column = 0; column < 8; ++column)
        ranges << FieldRange{FieldRange::Whole, kCloLevel + column, "50", "100", "49", "101", "50 ~ 100 %"};
    for (int step = 0; step < 5; ++step)
        ranges << FieldRange{FieldRange::Whole, kStepLevels + step, "10", "100", "9", "101", "10 ~ 100 %"};
    for (int step = 0; step < 5; ++step) {
        // The first and last step durations start at 1.0 h and the middle three at 0.5 h. For
        // example, step 0 (position 36) has lowest "1" and below "0.9", while step 2 has lowest
        // "0.5" and below "0.4".
        const bool outer = step == 0 || step == 4;
        ranges << FieldRange{FieldRange::Real, kStepDurations + step, outer ? "1" : "0.5", "4", outer ? "0.9" : "0.4",
                             "4.1", outer ? "1.0 ~ 4.0 h" : "0.5 ~ 4.0 h"};
    }
    return ranges;
}

QString fieldLabel(int position)
{
    // For example, position 2 gives "currentValue (field 3)", as everyProblemIsSaidInFieldOrder
    // shows.
    return QStringLiteral("%1 (field %2)").arg(Profile::fieldName(position)).arg(position + 1);
}
}

class SettingLimitsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void theValidProfilePasses()
    {
        const Profile profile = profileWith({});
        QVERIFY(profile.misread.isEmpty());
        // An empty problem list is the baseline every single-field test changes from.
        QCOMPARE(SettingsProfile::check(profile, listedProduct(4102)), QStringList());
    }

    void everyFieldHasARange()
    {
        QSet<int> positions;
        for (const FieldRange &range : fieldRanges())
            positions.insert(range.position);
        // All but the model code, which names the product instead.
        QCOMPARE(positions.size(), Profile::fieldCount - 1);
        QVERIFY(!positions.contains(0));
    }

    void valueOutsideItsRangeIsRefusedByName_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("range");
        QTest::addColumn<bool>("flag");
        for (const FieldRange &range : fieldRanges()) {
            const QByteArray name = Profile::fieldName(range.position).toUtf8();
            const bool flag = range.kind == FieldRange::Flag;
            // Row names are the field name plus " below" or " above", which keeps the positions
            // identifiable in test output.
            QTest::newRow(name + " below") << range.position << range.below << range.range << flag;
            QTest::newRow(name + " above") << range.position << range.above << range.range << flag;
        }
    }

    void valueOutsideItsRangeIsRefusedByName()
    {
        QFETCH(int, position);
        QFETCH(QString, text);
        QFETCH(QString, range);
        QFETCH(bool, flag);
        // Only the one field is changed, so any second problem would come from the change
        // disturbing another check.
        const Profile profile = profileWith({{position, text}});
        // A flag's 2 or -1 reads as on: the text, not the value, is what is wrong.
        QCOMPARE(profile.misread.contains(position), flag);

        const QStringList problems = SettingsProfile::check(profile, listedProduct(4102));
        // Exactly one problem is expected: the bad value must not also set off a check on a
        // related field.
        QCOMPARE(problems.size(), 1);
        QVERIFY2(problems.first().startsWith(fieldLabel(position) + " is "), qPrintable(problems.first()));
        // The refusal repeats the text as written, for example "699" or "-0.01".
        QVERIFY2(problems.first().contains(text), qPrintable(problems.first()));
        QVERIFY2(problems.first().contains("allowed " + range), qPrintable(problems.first()));

        DriverSettings settings;
        // Preset to a value no conversion would produce, to show that a refused toSettings leaves
        // the output untouched.
        settings.outputCurrent = 1234;
        QString error;
        QVERIFY(!SettingsProfile::toSettings(profile, listedProduct(4102), DriverSettings(), &settings, &error));
        // The conversion's error is the same text that check gives.
        QCOMPARE(error, problems.first());
        QCOMPARE(settings.outputCurrent, quint16(1234));
    }

    void valueAtTheEdgeOfItsRangeIsAccepted_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("text");
        for (const FieldRange &range : fieldRanges()) {
            const QByteArray name = Profile::fieldName(range.position).toUtf8();
            // Empty edges are skipped, such as the lowest current mode or the middle timer
            // columns.
            if (!range.lowest.isEmpty())
                QTest::newRow(name + " lowest") << range.position << range.lowest;
            if (!range.highest.isEmpty())
                QTest::newRow(name + " highest") << range.position << range.highest;
        }
    }

    void valueAtTheEdgeOfItsRangeIsAccepted()
    {
        QFETCH(int, position);
        QFETCH(QString, text);
        const Profile profile = profileWith({{position, text}});
        QCOMPARE(SettingsProfile::check(profile, listedProduct(4102)), QStringList());
        DriverSettings settings;
        QString error;
        // Edge values must pass both check and the conversion, so neither applies a stricter
        // bound.
        QVERIFY2(SettingsProfile::toSettings(profile, listedProduct(4102), DriverSettings(), &settings, &error),
                 qPrintable(error));
    }

    void textThatIsNoValueOfItsKindIsRefusedByName_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("kind");
        // The model code is checked for its kind even though it has no range of its own.
        QTest::newRow("model code abc") << 0 << "abc" << "not a whole number";
        QTest::newRow("model code 4102.5") << 0 << "4102.5" << "not a whole number";
        for (const FieldRange &range : fieldRanges()) {
            const QByteArray name = Profile::fieldName(range.position).toUtf8();
            const QString kind = range.kind == FieldRange::Real   ? "not a number"
                                 : range.kind == FieldRange::Flag ? "not 0 or 1"
                                                                  : "not a whole number";
            QTest::newRow(name + " abc") << range.position << "abc" << kind;
            // Empty text is no value of any kind.
            QTest::newRow(name + " empty") << range.position << "" << kind;
            if (range.kind == FieldRange::Real) {
                // "nan" and "-inf" can look like numbers to a float parser but are still reported
                // as not a number.
                QTest::newRow(name + " nan") << range.position << "nan" << kind;
                QTest::newRow(name + " inf") << range.position << "-inf" << kind;
            } else {
                QTest::newRow(name + " 1.5") << range.position << "1.5" << kind;
                // For a whole-number field, eleven digits beyond 32 bits are recorded as misread
                // but named "far outside its range". A flag keeps its own wording.
                QTest::newRow(name + " beyond 32 bits") << range.position << "99999999999"
                                                        << (range.kind == FieldRange::Flag ? kind
                                                                                           : "far outside its range");
            }
        }
        // An empty kind means the text reads as a whole number, so the field is not misread. 65536
        // is then refused by the current's range rather than cut to 16 bits.
        QTest::newRow("current 65536 fits no 16 bits but is whole") << kCurrentValue << "65536" << "";
    }

    void textThatIsNoValueOfItsKindIsRefusedByName()
    {
        QFETCH(int, position);
        QFETCH(QString, text);
        QFETCH(QString, kind);
        const Profile profile = profileWith({{position, text}});
        // A field is misread exactly when a kind wording is expected.
        QCOMPARE(profile.misread.contains(position), !kind.isEmpty());
        const QStringList problems = SettingsProfile::check(profile, listedProduct(4102));
        QCOMPARE(problems.size(), 1);
        // Misread text is quoted and followed by its kind; a readable value is printed bare, like
        // "currentValue (field 3) is 65536".
        const QString said = kind.isEmpty() ? QStringLiteral("%1 is %2").arg(fieldLabel(position), text)
                                            : QStringLiteral("%1 is \"%2\", %3").arg(fieldLabel(position), text, kind);
        QVERIFY2(problems.first().startsWith(said), qPrintable(problems.first()));
        // The model code has no range, so its refusal does not say "allowed".
        if (position != 0)
            QVERIFY2(problems.first().contains("allowed "), qPrintable(problems.first()));
    }

    void currentAndDimVoltagesFollowTheProduct_data()
    {
        QTest::addColumn<int>("modelCode");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("refusal");   // empty: accepted

        // In preset mode the current is an index: 700 to 1400 in steps of 50 gives 15 entries,
        // indices 0 to 14.
        const QString narrowList = "0 ~ 14 (index into the list 700, 750, ..., 1400 mA)";
        // In custom mode the range is the product's minimum to maximum current, and the refusal
        // names the product.
        QTest::newRow("custom 5000 on 700~1400") << 4102 << "1" << kCurrentValue << "5000"
                                                 << "700 ~ 1400 mA for SL-060-1400";
        QTest::newRow("custom -100") << 4102 << "1" << kCurrentValue << "-100" << "700 ~ 1400 mA";
        // 65536 is refused as too high, not wrapped to 0 in 16 bits.
        QTest::newRow("custom 65536") << 4102 << "1" << kCurrentValue << "65536" << "700 ~ 1400 mA";
        // Model 4103 allows 1050 to 2100 mA, so 1400 passes there.
        QTest::newRow("custom 1400 on 1050~2100") << 4103 << "1" << kCurrentValue << "1400" << "";
        QTest::newRow("custom 2100 on 1050~2100") << 4103 << "1" << kCurrentValue << "2100" << "";
        QTest::newRow("custom 1049 on 1050~2100") << 4103 << "1" << kCurrentValue << "1049"
                                                  << "1050 ~ 2100 mA for SL-075-2100";
        QTest::newRow("preset first") << 4102 << "0" << kCurrentValue << "0" << "";
        QTest::newRow("preset last") << 4102 << "0" << kCurrentValue << "14" << "";
        // 15 is one past the last index, 14.
        QTest::newRow("preset past the list") << 4102 << "0" << kCurrentValue << "15" << narrowList;
        QTest::newRow("preset -1") << 4102 << "0" << kCurrentValue << "-1" << narrowList;
        // In preset mode 950 is refused as an index, even though it is a listed current.
        QTest::newRow("preset 950 is no index") << 4102 << "0" << kCurrentValue << "950" << narrowList;
        QTest::newRow("preset 21 on 1050~2100") << 4103 << "0" << kCurrentValue << "21" << "";
        // For 1050 to 2100, (2100 - 1050) / 50 = 21, so 21 is the last index and 22 is refused.
        QTest::newRow("preset 22 on 1050~2100") << 4103 << "0" << kCurrentValue << "22"
                                                << "0 ~ 21 (index into the list 1050, 1100, ..., 2100 mA)";
        // The dimming voltage ranges also depend on the product: the start voltage may reach 8.5 V
        // on model 4102 and 9.2 V on 4103.
        QTest::newRow("start 9.2 on narrow") << 4102 << "1" << kStartDimVoltage << "9.2" << "5.0 ~ 8.5 V";
        QTest::newRow("start 9.2 on wide") << 4103 << "1" << kStartDimVoltage << "9.2" << "";
        QTest::newRow("start 9.3 on wide") << 4103 << "1" << kStartDimVoltage << "9.3" << "5.0 ~ 9.2 V";
        // The end voltage may go down to 1.2 V on 4102 and to 0.7 V on 4103.
        QTest::newRow("end 0.7 on narrow") << 4102 << "1" << kEndDimVoltage << "0.7" << "1.2 ~ 2.0 V";
        QTest::newRow("end 0.7 on wide") << 4103 << "1" << kEndDimVoltage << "0.7" << "";
        QTest::newRow("end 0.6 on wide") << 4103 << "1" << kEndDimVoltage << "0.6" << "0.7 ~ 2.0 V";
        // Compared as a one-decimal input holds them, as tenths of a volt the driver gets.
        QTest::newRow("start 8.54 is 8.5") << 4102 << "1" << kStartDimVoltage << "8.54" << "";
        // 8.55 rounds to 8.6, above 8.5, so it is refused.
        QTest::newRow("start 8.55 is 8.6") << 4102 << "1" << kStartDimVoltage << "8.55" << "5.0 ~ 8.5 V";
        QTest::newRow("end 1.15 is 1.2") << 4102 << "1" << kEndDimVoltage << "1.15" << "";
        // 1.149 rounds to 1.1, below 1.2, while 1.15 is expected to round to 1.2 and pass.
        QTest::newRow("end 1.149 is 1.1") << 4102 << "1" << kEndDimVoltage << "1.149" << "1.2 ~ 2.0 V";
    }

    void currentAndDimVoltagesFollowTheProduct()
    {
        QFETCH(int, modelCode);
        QFETCH(QString, mode);
        QFETCH(int, position);
        QFETCH(QString, text);
        QFETCH(QString, refusal);
        const ProductRecord product = listedProduct(quint16(modelCode));
        // 1400 mA is a current of both models; the row's field goes over it.
        QMap<int, QString> changes{{0, QString::number(modelCode)}, {kCurrentMode, mode}, {kCurrentValue, "1400"}};
        // QMap::insert overwrites, so a row that changes the current value replaces the "1400" set
        // just above.
        changes.insert(position, text);
        const QStringList problems = SettingsProfile::check(profileWith(changes), product);
        // An empty refusal means the row expects no problem at all.
        if (refusal.isEmpty()) {
            QCOMPARE(problems, QStringList());
            return;
        }
        QCOMPARE(problems.size(), 1);
        // The text follows "is" unquoted, because a readable number is not misread.
        QVERIFY2(problems.first().startsWith(fieldLabel(position) + " is " + text + ", allowed "),
                 qPrintable(problems.first()));
        QVERIFY2(problems.first().contains(refusal), qPrintable(problems.first()));
    }

    void presetIndexSendsItsListEntry_data()
    {
        QTest::addColumn<int>("modelCode");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("milliampere");
        QTest::newRow("first of 700~1400") << 4102 << 0 << 700;
        // The entry is minimum + 50 × index: 700 + 50 × 5 = 950.
        QTest::newRow("fifth of 700~1400") << 4102 << 5 << 950;
        QTest::newRow("last of 700~1400") << 4102 << 14 << 1400;
        // Model 4301 runs 2500 to 5000 mA: (5000 - 2500) / 50 = 50, so index 50 is the last entry.
        QTest::newRow("last of 2500~5000") << 4301 << 50 << 5000;
    }

    void presetIndexSendsItsListEntry()
    {
        QFETCH(int, modelCode);
        QFETCH(int, index);
        QFETCH(int, milliampere);
        const Profile profile = profileWith({{0, QString::number(modelCode)}, {kCurrentMode, "0"},
                                             {kCurrentValue, QString::number(index)}});
        DriverSettings settings;
        QString error;
        QVERIFY2(SettingsProfile::toSettings(profile, listedProduct(quint16(modelCode)), DriverSettings(), &settings,
                                             &error),
                 qPrintable(error));
        QCOMPARE(int(settings.outputCurrent), milliampere);
    }

    void productWithItsMaximumBelowItsMinimum()
    {
        const ProductRecord product = invertedProduct();
        // With the maximum below the minimum there are no preset currents, and the custom range
        // collapses to the minimum at both ends.
        QCOMPARE(product.presetCurrents(), QList<int>());
        QCOMPARE(SettingLimits::customCurrent(product).text(), QString("700 ~ 700 mA"));

        QCOMPARE(SettingsProfile::check(profileWith({{kCurrentValue, "700"}}), product), QStringList());
        const QStringList custom = SettingsProfile::check(profileWith({{kCurrentValue, "701"}}), product);
        QCOMPARE(custom.size(), 1);
        QVERIFY2(custom.first().contains("allowed 700 ~ 700 mA"), qPrintable(custom.first()));
        // A preset index cannot fit an empty list, so the refusal says "allowed none".
        const QStringList preset = SettingsProfile::check(profileWith({{kCurrentMode, "0"}, {kCurrentValue, "0"}}), product);
        QCOMPARE(preset.size(), 1);
        QVERIFY2(preset.first().contains("allowed none"), qPrintable(preset.first()));
    }

    void cloTimesMustRise_data()
    {
        QTest::addColumn<QString>("times");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("rising") << "0,10,20,40,60,80,90,100" << true;
        QTest::newRow("rising from 5 in steps of 1") << "5,6,7,8,9,10,11,12" << true;
        // A time repeated is refused, so the times must strictly rise.
        QTest::newRow("a time twice") << "0,10,20,20,60,80,90,100" << false;
        QTest::newRow("out of order") << "0,20,10,40,60,80,90,100" << false;
        QTest::newRow("falling") << "100,90,80,60,40,20,10,1" << false;
        // Only the first pair is out of order, and that alone is enough to refuse.
        QTest::newRow("first above the second") << "11,10,20,40,60,80,90,100" << false;
    }

    void cloTimesMustRise()
    {
        QFETCH(QString, times);
        QFETCH(bool, accepted);
        QMap<int, QString> changes;
        const QStringList entries = times.split(QLatin1Char(','));
        // The eight times fill positions 8 to 15.
        for (int i = 0; i < entries.size(); ++i)
            changes.insert(kCloTimer + i, entries.at(i));
        const QStringList problems = SettingsProfile::check(profileWith(changes), listedProduct(4102));
        if (accepted) {
            QCOMPARE(problems, QStringList());
            return;
        }
        // The whole timer block is one problem, with field numbers 9 to 16 and the times as
        // written, instead of one problem per field.
        QCOMPARE(problems, QStringList{"cloTimer[0] ~ cloTimer[7] (fields 9 ~ 16) are " + times
                                       + "; each time must lie above the one before it"});
    }

    void everyProblemIsSaidInFieldOrder()
    {
        // The changes are at positions 2, 6, 19 and 3, and the problems must come back in field
        // order 3, 4, 7, 20.
        const Profile profile = profileWith({{kCurrentValue, "5000"}, {6, "300"}, {kCloLevel + 3, "255"}, {3, "yes"}});
        const QStringList problems = SettingsProfile::check(profile, listedProduct(4102));
        QCOMPARE(problems.size(), 4);
        QVERIFY(problems.at(0).startsWith("currentValue (field 3) is 5000, allowed 700 ~ 1400 mA"));
        // A misread flag's refusal has the quoted text, its kind, then "; allowed" and the range.
        QVERIFY(problems.at(1).startsWith("mtpEnabled (field 4) is \"yes\", not 0 or 1; allowed 0 ~ 1"));
        QCOMPARE(problems.at(2), QString("mtpMinLevel (field 7) is 300, allowed 10 ~ 100 %"));
        QCOMPARE(problems.at(3), QString("cloLevel[3] (field 20) is 255, allowed 50 ~ 100 %"));
        DriverSettings settings;
        QString error;
        QVERIFY(!SettingsProfile::toSettings(profile, listedProduct(4102), DriverSettings(), &settings, &error));
        // The conversion joins all problems with "; " into its one error text.
        QCOMPARE(error, problems.join("; "));
    }

    void listsMadeShortInCodeAreCheckedAsTheZerosSent()
    {
        Profile profile = SampleProfiles::model4102();
        // The code sets only two of the eight levels. The missing six are checked as the zeros
        // that would be sent, giving six problems, the first at index 2 (position 18, field 19).
        profile.cloLevel = {100, 100};
        const QStringList problems = SettingsProfile::check(profile, listedProduct(4102));
        QCOMPARE(problems.size(), 6);
        QCOMPARE(problems.first(), QString("cloLevel[2] (field 19) is 0, allowed 50 ~ 100 %"));
    }

    void rangeTextAndRounding_data()
    {
        QTest::addColumn<double>("low");
        QTest::addColumn<double>("high");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<double>("value");
        QTest::addColumn<bool>("contained");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole, inside") << 10.0 << 90.0 << 0 << 90.0 << true << "10 ~ 90";
        QTest::newRow("whole, above") << 10.0 << 90.0 << 0 << 91.0 << false << "10 ~ 90";
        // At 0 decimals 90.4 rounds to 90, which is inside the range.
        QTest::newRow("whole, 90.4 rounds to 90") << 10.0 << 90.0 << 0 << 90.4 << true << "10 ~ 90";
        QTest::newRow("two places, 99.994") << 0.0 << 99.99 << 2 << 99.994 << true << "0.00 ~ 99.99";
        // The row expects 99.995 to round to two places above 99.99, so it is refused.
        QTest::newRow("two places, 99.995") << 0.0 << 99.99 << 2 << 99.995 << false << "0.00 ~ 99.99";
        QTest::newRow("one place, 0.7") << 0.7 << 2.0 << 1 << 0.7 << true << "0.7 ~ 2.0";
        // -0.04 rounds to zero at one place, which lies inside 0.0 to 2.0.
        QTest::newRow("one place, -0.04 rounds to 0") << 0.0 << 2.0 << 1 << -0.04 << true << "0.0 ~ 2.0";
        QTest::newRow("huge") << 0.0 << 2.0 << 1 << 1e300 << false << "0.0 ~ 2.0";
        QTest::newRow("huge negative") << 0.0 << 2.0 << 1 << -1e300 << false << "0.0 ~ 2.0";
        // NaN is never contained.
        QTest::newRow("not a number") << 0.0 << 2.0 << 1 << qQNaN() << false << "0.0 ~ 2.0";
        // With the low end above the high end the range is empty: nothing is contained, not even
        // 0, and the text is "none".
        QTest::newRow("empty") << 0.0 << -1.0 << 0 << 0.0 << false << "none";
    }

    void rangeTextAndRounding()
    {
        QFETCH(double, low);
        QFETCH(double, high);
        QFETCH(int, decimals);
        QFETCH(double, value);
        QFETCH(bool, contained);
        QFETCH(QString, text);
        SettingRange range;
        range.low = low;
        range.high = high;
        range.decimals = decimals;
        QCOMPARE(range.contains(value), contained);
        // With no unit set, the text is the two ends only.
        QCOMPARE(range.text(), text);
        range.unit = "V";
        // A unit is added after a space, but never to "none".
        QCOMPARE(range.text(), text == "none" ? text : text + " V");
    }

    void presetCurrentsStepBy50FromTheMinimum_data()
    {
        QTest::addColumn<int>("modelCode");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("last");
        // (1050 - 350) / 50 + 1 = 15 entries, and for 2100 to 4200: 2100 / 50 + 1 = 43.
        QTest::newRow("350~1050") << 4101 << 15 << 1050;
        QTest::newRow("700~1400") << 4102 << 15 << 1400;
        QTest::newRow("2100~4200") << 4202 << 43 << 4200;
    }

    void presetCurrentsStepBy50FromTheMinimum()
    {
        QFETCH(int, modelCode);
        QFETCH(int, count);
        QFETCH(int, last);
        const ProductRecord product = listedProduct(quint16(modelCode));
        const QList<int> currents = product.presetCurrents();
        QCOMPARE(currents.size(), count);
        QCOMPARE(currents.first(), int(product.minCurrent));
        QCOMPARE(currents.last(), last);
        for (int i = 1; i < currents.size(); ++i)
            QCOMPARE(currents.at(i) - currents.at(i - 1), 50);
        // The preset index range ends at count - 1, for example 14 for model 4102.
        QCOMPARE(SettingLimits::presetCurrentIndex(product).high, double(count - 1));
    }
};

QTEST_GUILESS_MAIN(SettingLimitsTest)
#include "tst_SettingLimits.moc"

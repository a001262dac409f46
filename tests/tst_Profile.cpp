// The profile text form: field layout, number formats, part counts, hostile input and the
// fields whose text is no value of their kind.
#include "files/Profile.h"

#include <QRandomGenerator>
#include <QStringList>
#include <QTest>

#include <limits>

namespace {
// Splits on every comma and drops the last part, which is the empty text after the terminating
// comma; "a,b," gives "a","b","" and then "a","b". Empty text gives one empty part, so the result
// is then empty.
QStringList fieldsOf(const QString &text)
{
    QStringList parts = text.split(QLatin1Char(','), Qt::KeepEmptyParts);
    parts.removeLast();
    return parts;
}

// Each scalar differs from its default in the text form, and the lists differ past their first
// entry, so a field that is dropped or moved shows in the text. The model code is negative, and
// the step durations 1.0 and 4.0 check that whole reals are written without a fraction.
Profile nonDefaultProfile()
{
    Profile p;
    p.modelCode = -27;
    p.currentMode = 1;
    p.currentValue = 1375;
    p.mtpEnabled = true;
    p.deratingStart = 7.25;
    p.deratingEnd = 3.5;
    p.mtpMinLevel = 30;
    p.cloEnabled = true;
    p.cloTimer = {0, 5, 15, 25, 35, 55, 75, 99};
    p.cloLevel = {90, 91, 92, 93, 94, 95, 96, 97};
    p.dimFunction = 1;
    p.dimEndMode = 1;
    p.minDimLevel = 20;
    p.startDimVoltage = 9.2;
    p.endDimVoltage = 0.7;
    p.outputOverride = true;
    p.powerOnHour = 23;
    p.stepLevels = {10, 20, 30, 40, 50};
    p.stepDurations = {1.0, 1.5, 2.5, 3.5, 4.0};
    return p;
}
}

class ProfileTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each field is followed by a comma, so 41 fields give 41 commas and no other separator.
    // Fields 8 to 15 hold the clo timer and fields 16 to 23 hold the clo level.
    void defaultProfileHas41CommaTerminatedFieldsWithTheDefaultCloTable()
    {
        const QString text = Profile().toText();
        QVERIFY(text.endsWith(QLatin1Char(',')));
        QCOMPARE(text.count(QLatin1Char(',')), 41);
        const QStringList fields = fieldsOf(text);
        QCOMPARE(fields.mid(8, 8), (QStringList{"0", "10", "20", "40", "60", "80", "90", "100"}));
        QCOMPARE(fields.mid(16, 8), QStringList(QVector<QString>(8, "100").toList()));
    }

    void defaultProfileWritesTheStartUpSettings()
    {
        // The whole default line, field by field; flags are written as 0 and reals such as 6.5 and
        // 8.5 in short form.
        QCOMPARE(Profile().toText(),
                 QString("0,0,0,0,6.5,5,50,0,0,10,20,40,60,80,90,100,100,100,100,100,100,100,100,100,"
                         "0,0,10,8.5,1.2,0,18,100,80,60,70,100,2,3,2,3,2,"));
    }

    // The line carries no line end of its own.
    void textHasNoLineEnd()
    {
        const QString text = nonDefaultProfile().toText();
        QVERIFY(!text.contains(QLatin1Char('\n')));
        QVERIFY(!text.contains(QLatin1Char('\r')));
    }

    // Fields 8 to 15 are left to the default test, because the first timer entry matches its
    // default.
    void fieldsStandInFileOrder()
    {
        const QStringList fields = fieldsOf(nonDefaultProfile().toText());
        QCOMPARE(fields.size(), 41);
        QCOMPARE(fields.mid(0, 8), (QStringList{"-27", "1", "1375", "1", "7.25", "3.5", "30", "1"}));
        QCOMPARE(fields.mid(16, 8), (QStringList{"90", "91", "92", "93", "94", "95", "96", "97"}));
        QCOMPARE(fields.mid(24, 7), (QStringList{"1", "1", "20", "9.2", "0.7", "1", "23"}));
        QCOMPARE(fields.mid(31, 5), (QStringList{"10", "20", "30", "40", "50"}));
        QCOMPARE(fields.mid(36, 5), (QStringList{"1", "1.5", "2.5", "3.5", "4"}));
    }

    // Reals keep at most six significant digits, as in %g: 9.9885245 rounds to 9.98852, and 20.0
    // loses its trailing ".0".
    void realNumbersUseShortGeneralNotation_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("written");
        QTest::newRow("4.5") << 4.5 << "4.5";
        QTest::newRow("20.0") << 20.0 << "20";
        QTest::newRow("0.7") << 0.7 << "0.7";
        QTest::newRow("1.5") << 1.5 << "1.5";
        QTest::newRow("six significant digits") << 9.98852 << "9.98852";
        QTest::newRow("rounded to six digits") << 9.9885245 << "9.98852";
        QTest::newRow("negative") << -2.25 << "-2.25";
        QTest::newRow("zero") << 0.0 << "0";
    }

    void realNumbersUseShortGeneralNotation()
    {
        QFETCH(double, value);
        QFETCH(QString, written);
        Profile profile;
        profile.deratingStart = value;
        // Field 4 is deratingStart.
        QCOMPARE(fieldsOf(profile.toText()).at(4), written);
    }

    void roundTripOfNonDefaultValuesIsExact()
    {
        const Profile original = nonDefaultProfile();
        Profile loaded;
        int parts = 0;
        QVERIFY(Profile::fromText(original.toText(), &loaded, &parts));
        // The 41 fields plus the empty text after the last comma make 42 parts.
        QCOMPARE(parts, 42);
        QVERIFY(loaded == original);
        QVERIFY(loaded.misread.isEmpty());
        // Writing the loaded profile again gives the same text, so nothing is lost in either
        // direction.
        QCOMPARE(loaded.toText(), original.toText());
    }

    void finalLineEndStillLoads_data()
    {
        QTest::addColumn<QString>("lineEnd");
        QTest::newRow("LF") << "\n";
        QTest::newRow("CRLF") << "\r\n";
    }

    // One final LF or CRLF is dropped from the last part, so the count stays at 42.
    void finalLineEndStillLoads()
    {
        QFETCH(QString, lineEnd);
        Profile loaded;
        int parts = 0;
        QVERIFY(Profile::fromText(nonDefaultProfile().toText() + lineEnd, &loaded, &parts));
        QCOMPARE(parts, 42);
        QVERIFY(loaded == nonDefaultProfile());
    }

    // Dropping the final comma gives 41 parts and appending "5," gives 43. Empty text is one empty
    // part. A line end followed by another comma is a part of its own, so only a final line end is
    // forgiven.
    void wrongPartCountChangesNothing_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("expectedParts");
        const QString full = nonDefaultProfile().toText();
        QTest::newRow("41 parts") << full.left(full.size() - 1) << 41;
        QTest::newRow("43 parts") << full + "5," << 43;
        QTest::newRow("empty text") << QString() << 1;
        QTest::newRow("line end inside the line") << full + "\n," << 43;
    }

    // A refused text leaves the target as it was, yet the part count is still reported.
    void wrongPartCountChangesNothing()
    {
        QFETCH(QString, text);
        QFETCH(int, expectedParts);
        Profile target = nonDefaultProfile();
        // Starts at -1 so that the test sees the count was written.
        int parts = -1;
        QVERIFY(!Profile::fromText(text, &target, &parts));
        QCOMPARE(parts, expectedParts);
        QVERIFY(target == nonDefaultProfile());
    }

    // Text that is no number reads as 0 and is noted in misread under its position, with the raw
    // text as the value. Field 10 is cloTimer[2], field 27 is startDimVoltage and field 40 is
    // stepDurations[4].
    void partsThatAreNoNumbersReadAsZero()
    {
        QStringList fields = fieldsOf(nonDefaultProfile().toText());
        fields[0] = "code";     // whole number
        fields[3] = "yes";      // flag
        fields[4] = "four";     // real
        fields[10] = "1.5";     // a real where a whole number belongs
        fields[27] = "nan";     // no setting a spin box could hold
        fields[40] = "";        // empty
        Profile loaded;
        // The join drops the terminating comma, so it is added back; a null part count is
        // accepted.
        QVERIFY(Profile::fromText(fields.join(',') + ',', &loaded, nullptr));
        QCOMPARE(loaded.modelCode, qint64(0));
        QCOMPARE(loaded.mtpEnabled, false);
        QCOMPARE(loaded.deratingStart, 0.0);
        QCOMPARE(loaded.cloTimer.at(2), 0);
        QCOMPARE(loaded.startDimVoltage, 0.0);
        QCOMPARE(loaded.stepDurations.at(4), 0.0);
        // An untouched field keeps its value, so a bad part affects only its own field.
        QCOMPARE(loaded.currentValue, 1375);
        QCOMPARE(loaded.misread.keys(), (QList<int>{0, 3, 4, 10, 27, 40}));
        QCOMPARE(loaded.misread.value(27), QString("nan"));
    }

    // Whole fields take anything that fits 32 bits, with a sign and surrounding spaces, so 65536
    // passes; a real, hex or 4294967296 is noted. Reals reject nan, inf and overflow but accept an
    // exponent. Flags accept only 0 and 1 without a note. A model code beyond 64 bits is not
    // noted. Part 41, after the last comma, is never read.
    void partsThatAreNoValueOfTheirKindAreNoted_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("noted");
        QTest::newRow("whole: word") << 2 << "abc" << true;
        QTest::newRow("whole: real") << 2 << "950.0" << true;
        QTest::newRow("whole: empty") << 2 << "" << true;
        QTest::newRow("whole: beyond 32 bits") << 2 << "4294967296" << true;
        QTest::newRow("whole: 65536 is whole") << 2 << "65536" << false;
        QTest::newRow("whole: negative") << 2 << "-100" << false;
        QTest::newRow("whole: with sign and spaces") << 2 << " +950 " << false;
        QTest::newRow("whole: hexadecimal") << 2 << "0x3b6" << true;
        QTest::newRow("real: nan") << 27 << "nan" << true;
        QTest::newRow("real: inf") << 27 << "inf" << true;
        QTest::newRow("real: word") << 27 << "high" << true;
        QTest::newRow("real: beyond double") << 27 << "1e999" << true;
        QTest::newRow("real: exponent") << 27 << "8.5e0" << false;
        QTest::newRow("real: whole") << 27 << "8" << false;
        QTest::newRow("flag: 0") << 3 << "0" << false;
        QTest::newRow("flag: 1") << 3 << "1" << false;
        QTest::newRow("flag: 2") << 3 << "2" << true;
        QTest::newRow("flag: -1") << 29 << "-1" << true;
        QTest::newRow("flag: word") << 7 << "on" << true;
        QTest::newRow("model code: word") << 0 << "code" << true;
        QTest::newRow("model code: beyond 64 bits") << 0 << "99999999999999999999" << false;
        QTest::newRow("list entry: clo level") << 19 << "x" << true;
        QTest::newRow("list entry: last step") << 40 << "2h" << true;
        QTest::newRow("after the last comma") << 41 << "abc" << false;
    }

    void partsThatAreNoValueOfTheirKindAreNoted()
    {
        QFETCH(int, position);
        QFETCH(QString, text);
        QFETCH(bool, noted);
        // Keeps the empty last part so that position 41 can be set, and the join below then needs
        // no added comma.
        QStringList fields = nonDefaultProfile().toText().split(QLatin1Char(','));
        fields[position] = text;
        Profile loaded;
        QVERIFY(Profile::fromText(fields.join(','), &loaded, nullptr));
        QCOMPARE(loaded.misread.size(), noted ? 1 : 0);
        QCOMPARE(loaded.misread.contains(position), noted);
        if (noted)
            QCOMPARE(loaded.misread.value(position), text);
        // A profile that was misread is not the same as one of the values read.
        Profile same = loaded;
        same.misread.clear();
        // Equality also compares misread, so a loaded profile with notes differs from the same
        // values without them.
        QCOMPARE(loaded == same, !noted);
    }

    // Names follow the part positions: lists take an index in brackets, and a position outside 0
    // to 40 gives an empty name.
    void fieldNamesFollowTheTextForm_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("name");
        QTest::newRow("first") << 0 << "modelCode";
        QTest::newRow("current") << 2 << "currentValue";
        QTest::newRow("first clo time") << 8 << "cloTimer[0]";
        QTest::newRow("last clo time") << 15 << "cloTimer[7]";
        QTest::newRow("fourth clo level") << 19 << "cloLevel[3]";
        QTest::newRow("after the lists") << 24 << "dimFunction";
        QTest::newRow("start dim") << 27 << "startDimVoltage";
        QTest::newRow("power-on hour") << 30 << "powerOnHour";
        QTest::newRow("first step level") << 31 << "stepLevels[0]";
        QTest::newRow("last") << 40 << "stepDurations[4]";
        QTest::newRow("after the last") << 41 << "";
        QTest::newRow("before the first") << -1 << "";
    }

    void fieldNamesFollowTheTextForm()
    {
        QFETCH(int, position);
        QFETCH(QString, name);
        QCOMPARE(Profile::fieldName(position), name);
    }

    // Fields 3, 7 and 29 are mtpEnabled, cloEnabled and outputOverride. "2" and "-1" read as true
    // even though the test above notes them.
    void flagsAreTrueForAnyNonZeroNumber()
    {
        QStringList fields = fieldsOf(Profile().toText());
        fields[3] = "2";
        fields[7] = "-1";
        fields[29] = "0";
        Profile loaded;
        QVERIFY(Profile::fromText(fields.join(',') + ',', &loaded, nullptr));
        QVERIFY(loaded.mtpEnabled);
        QVERIFY(loaded.cloEnabled);
        QVERIFY(!loaded.outputOverride);
    }

    // The stored code is compared as a signed 16-bit value against the record's unsigned code.
    // -25536 + 65536 = 40000 matches, but 40000 lies outside -32768..32767 and matches nothing. It
    // is not wrapped to its low bits either: 70000 - 65536 = 4464 still fails. Only text that is
    // no number, which reads as 0, matches 0.
    void modelCodeMatchesRecordsAsSignedSixteenBits_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("recordCode");
        QTest::addColumn<bool>("matches");
        QTest::newRow("same code") << "4101" << 4101 << true;
        QTest::newRow("another code") << "4101" << 4102 << false;
        QTest::newRow("negative names a code above 32767") << "-25536" << 40000 << true;
        QTest::newRow("40000 is beyond signed 16 bits") << "40000" << 40000 << false;
        QTest::newRow("40000 is not 0") << "40000" << 0 << false;
        QTest::newRow("70000 is not 0") << "70000" << 0 << false;
        QTest::newRow("70000 is not its low 16 bits") << "70000" << 4464 << false;
        QTest::newRow("lowest signed") << "-32768" << 32768 << true;
        QTest::newRow("highest signed") << "32767" << 32767 << true;
        QTest::newRow("one above the highest") << "32768" << 32768 << false;
        QTest::newRow("beyond 64 bits is not 0") << "123456789012345678901234567890" << 0 << false;
        QTest::newRow("below 64 bits is not 0") << "-123456789012345678901234567890" << 0 << false;
        QTest::newRow("no number reads as 0") << "code" << 0 << true;
    }

    void modelCodeMatchesRecordsAsSignedSixteenBits()
    {
        QFETCH(QString, field);
        QFETCH(int, recordCode);
        QFETCH(bool, matches);
        QStringList fields = fieldsOf(Profile().toText());
        fields[0] = field;
        Profile loaded;
        QVERIFY(Profile::fromText(fields.join(',') + ',', &loaded, nullptr));
        // The record code is cut to 16 unsigned bits, so 40000 stays 40000.
        QCOMPARE(loaded.matchesModelCode(quint16(recordCode)), matches);
    }

    // The model code is kept as a 64-bit number and written back unchanged; text beyond 64 bits is
    // clamped to the largest qint64.
    void modelCodeKeepsTheWholeNumberRead_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<qint64>("modelCode");
        QTest::addColumn<QString>("written");
        QTest::newRow("70000") << "70000" << qint64(70000) << "70000";
        QTest::newRow("40000") << "40000" << qint64(40000) << "40000";
        QTest::newRow("-27") << "-27" << qint64(-27) << "-27";
        QTest::newRow("beyond 64 bits") << "99999999999999999999" << std::numeric_limits<qint64>::max()
                                        << "9223372036854775807";
    }

    void modelCodeKeepsTheWholeNumberRead()
    {
        QFETCH(QString, field);
        QFETCH(qint64, modelCode);
        QFETCH(QString, written);
        QStringList fields = fieldsOf(nonDefaultProfile().toText());
        fields[0] = field;
        Profile loaded;
        QVERIFY(Profile::fromText(fields.join(',') + ',', &loaded, nullptr));
        QCOMPARE(loaded.modelCode, modelCode);
        // The expected text is the input with field 0 replaced by its written form.
        fields[0] = written;
        QCOMPARE(loaded.toText(), fields.join(',') + ',');
    }

    // Lists shorter than 8 clo entries or 5 step entries are padded with zeros, so the text still
    // has 41 fields.
    void shortListsAreWrittenWithZerosSoTheFormHolds()
    {
        Profile profile;
        profile.cloTimer = {1, 2};
        profile.stepDurations.clear();
        const QStringList fields = fieldsOf(profile.toText());
        QCOMPARE(fields.size(), 41);
        QCOMPARE(fields.mid(8, 8), (QStringList{"1", "2", "0", "0", "0", "0", "0", "0"}));
        QCOMPARE(fields.mid(36, 5), (QStringList{"0", "0", "0", "0", "0"}));
    }

    // A null output is refused, but the part count is still filled in; a null count pointer is
    // allowed.
    void nullOutputIsRefusedAndPartCountIsOptional()
    {
        int parts = 0;
        QVERIFY(!Profile::fromText(Profile().toText(), nullptr, &parts));
        QCOMPARE(parts, 42);
        Profile loaded;
        QVERIFY(Profile::fromText(Profile().toText(), &loaded, nullptr));
    }

    // The fixed seed makes each run feed the same junk. Latin-1 turns each byte into one
    // character, so the part count must be the number of commas plus one whether or not the text
    // loads.
    void binaryJunkAndHugeTextNeverCrash()
    {
        QRandomGenerator random(20240521);
        for (int round = 0; round < 200; ++round) {
            // Lengths run from 1 to 399 bytes.
            QByteArray junk(random.bounded(1, 400), Qt::Uninitialized);
            for (char &byte : junk)
                byte = char(random.bounded(256));
            Profile loaded;
            int parts = 0;
            Profile::fromText(QString::fromLatin1(junk.constData(), junk.size()), &loaded, &parts);
            QCOMPARE(parts, junk.count(',') + 1);
        }

        // A few MB of junk, with and without the right number of commas.
        QString huge(4 * 1024 * 1024, QChar(u'9'));
        Profile loaded;
        int parts = 0;
        QVERIFY(!Profile::fromText(huge, &loaded, &parts));
        // Without a comma the 4 Mi nines form a single part, which is refused.
        QCOMPARE(parts, 1);
        // Commas land at 0, 100000 and so on up to 4000000, all inside the 4194304 characters,
        // giving 42 parts. Field 0 is empty and field 1 holds 99999 nines.
        for (int i = 0; i < 41; ++i)
            huge[i * 100000] = QLatin1Char(',');
        QVERIFY(Profile::fromText(huge, &loaded, &parts));
        QCOMPARE(parts, 42);
        QCOMPARE(loaded.currentMode, 0); // 99999 nines do not fit a whole number
    }
};

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(ProfileTest)
#include "tst_Profile.moc"

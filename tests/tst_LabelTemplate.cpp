// The label layout file: the built-in layout, what a bad file is told apart by, and a layout
// saved and loaded back unchanged.
#include "labels/LabelTemplate.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {
// True only when the file opens and every byte of content is written.
bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// The built-in layout as a JSON object: the base that every bad-file row changes in a single
// place.
QJsonObject builtInObject()
{
    return QJsonDocument::fromJson(LabelTemplate::builtIn().toJson()).object();
}

QByteArray jsonOf(const QJsonObject &root)
{
    return QJsonDocument(root).toJson();
}

// The built-in layout's file with one setting of the label changed.
QByteArray withLabelSetting(const QString &key, const QJsonValue &value)
{
    // insert replaces a known key or adds an unknown one, so the same helper builds both kinds of
    // bad setting.
    QJsonObject root = builtInObject();
    root.insert(key, value);
    return jsonOf(root);
}

// The built-in layout's file with one setting of a field changed; an undefined value removes it.
QByteArray withFieldSetting(const QString &field, const QString &key, const QJsonValue &value)
{
    QJsonObject root = builtInObject();
    // QJsonObject holds values, not references: the changed field is put back into fields, and
    // fields back into root, or the edit would be lost.
    QJsonObject fields = root.value(QStringLiteral("fields")).toObject();
    QJsonObject changed = fields.value(field).toObject();
    // An undefined value is how the "field without height" row drops heightMm.
    if (value.isUndefined())
        changed.remove(key);
    else
        changed.insert(key, value);
    fields.insert(field, changed);
    root.insert(QStringLiteral("fields"), fields);
    return jsonOf(root);
}

// A layout that differs from the built-in one in every kind of setting.
LabelTemplate changedLayout()
{
    // Starting from the built-in layout keeps the untouched fields; the changes cover the size,
    // fractional millimetres, a code field with font 0 and a hidden field.
    LabelTemplate layout = LabelTemplate::builtIn();
    layout.setSizeMm(QSizeF(100.5, 40.25));
    layout.setField(LabelField::Code, FieldLayout{QRectF(60.75, 2, 38, 36.5), 0, true});
    layout.setField(LabelField::Serial, FieldLayout{QRectF(2, 30.1, 55.3, 8.2), 14.5, true});
    layout.setField(LabelField::WorkOrder, FieldLayout{QRectF(2, 2, 10, 4), 6, false});
    return layout;
}
}

class LabelTemplateTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir folder;

private Q_SLOTS:
    void initTestCase() { QVERIFY(folder.isValid()); }

    void builtInLayoutIsPrintableAndShowsEveryField()
    {
        const LabelTemplate layout = LabelTemplate::builtIn();
        // An empty problem text is what marks the layout as printable.
        QCOMPARE(layout.problem(), QString());
        QCOMPARE(layout.sizeMm(), QSizeF(62, 29));
        for (LabelField field : LabelTemplate::allFields())
            QVERIFY2(layout.field(field).shown, qPrintable(LabelTemplate::keyOf(field)));
    }

    void layoutSavedLoadsBackUnchanged()
    {
        const QString path = folder.filePath(QStringLiteral("round-trip.json"));
        const LabelTemplate saved = changedLayout();
        QString error;
        QVERIFY2(saved.save(path, &error), qPrintable(error));

        // Loading into the built-in layout rather than an empty one shows that load replaced every
        // setting; toJson is compared too, so the written form matches as well.
        LabelTemplate loaded = LabelTemplate::builtIn();
        QVERIFY2(loaded.load(path, &error), qPrintable(error));
        QVERIFY(loaded == saved);
        QCOMPARE(loaded.toJson(), saved.toJson());
        QVERIFY(!loaded.field(LabelField::WorkOrder).shown);
    }

    void fieldLeftOutIsNotShownAndShownMayBeLeftOut()
    {
        QJsonObject root = builtInObject();
        QJsonObject fields = root.value(QStringLiteral("fields")).toObject();
        // The date field is removed whole, while serial loses only its "shown" key.
        fields.remove(QStringLiteral("date"));
        QJsonObject serial = fields.value(QStringLiteral("serial")).toObject();
        serial.remove(QStringLiteral("shown"));
        fields.insert(QStringLiteral("serial"), serial);
        root.insert(QStringLiteral("fields"), fields);

        LabelTemplate layout;
        QString error;
        QVERIFY2(layout.fromJson(jsonOf(root), &error), qPrintable(error));
        // A field left out is hidden but keeps the built-in area.
        QVERIFY(!layout.field(LabelField::Date).shown);
        QCOMPARE(layout.field(LabelField::Date).areaMm, LabelTemplate::builtIn().field(LabelField::Date).areaMm);
        // A missing "shown" counts as shown.
        QVERIFY(layout.field(LabelField::Serial).shown);
    }

    void badFileIsRefusedWithItsReason_data()
    {
        // The reason is the text after the common prefix that the test below adds.
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("reason");
        const QJsonValue undefined(QJsonValue::Undefined);

        // A top-level array is valid JSON but holds no object.
        QTest::newRow("a list") << QByteArray("[62, 29]") << "it holds no JSON object";
        QTest::newRow("unknown label setting") << withLabelSetting(QStringLiteral("colour"), QStringLiteral("red"))
                                               << "the label has an unknown setting \"colour\" (known: widthMm, heightMm, fields)";
        QTest::newRow("width as text") << withLabelSetting(QStringLiteral("widthMm"), QStringLiteral("62 mm"))
                                       << "the label has no number \"widthMm\"";
        QTest::newRow("no fields") << withLabelSetting(QStringLiteral("fields"), 7) << "it has no object \"fields\"";
        QTest::newRow("unknown field") << withFieldSetting(QStringLiteral("logo"), QStringLiteral("xMm"), 1)
                                       << "it names an unknown field \"logo\" (known: product, productCode, serial, "
                                          "current, date, workOrder, code)";
        QTest::newRow("unknown field setting") << withFieldSetting(QStringLiteral("serial"), QStringLiteral("fontsize"), 8)
                                               << "field \"serial\" has an unknown setting \"fontsize\" "
                                                  "(known: xMm, yMm, widthMm, heightMm, fontPt, shown)";
        // The code field has no font, so fontPt is unknown there and absent from its list of known
        // settings.
        QTest::newRow("font size for the code") << withFieldSetting(QStringLiteral("code"), QStringLiteral("fontPt"), 8)
                                                << "field \"code\" has an unknown setting \"fontPt\" "
                                                   "(known: xMm, yMm, widthMm, heightMm, shown)";
        QTest::newRow("field without height") << withFieldSetting(QStringLiteral("date"), QStringLiteral("heightMm"), undefined)
                                              << "field \"date\" has no number \"heightMm\"";
        QTest::newRow("shown as text") << withFieldSetting(QStringLiteral("current"), QStringLiteral("shown"), QStringLiteral("yes"))
                                       << "field \"current\" has a \"shown\" that is neither true nor false";
        // Label sizes must lie from 10 to 300 mm; 5 is below that.
        QTest::newRow("label too narrow") << withLabelSetting(QStringLiteral("widthMm"), 5)
                                          << "the label's width of 5 mm is out of range (10 to 300 mm)";
        // The size is quoted with its decimals, 400.5.
        QTest::newRow("label too long") << withLabelSetting(QStringLiteral("heightMm"), 400.5)
                                        << "the label's height of 400.5 mm is out of range (10 to 300 mm)";
        // The built-in product field starts at x 29, so a width of 40 ends at 69 mm, past the
        // label's 62 mm.
        QTest::newRow("field beyond the right edge") << withFieldSetting(QStringLiteral("product"), QStringLiteral("widthMm"), 40)
                                                     << "field \"product\" (40 x 5.5 mm at 29, 1.5 mm) reaches beyond the label of 62 x 29 mm";
        // A y of -1 puts the code's top 1 mm above the label's top edge.
        QTest::newRow("field above the label") << withFieldSetting(QStringLiteral("code"), QStringLiteral("yMm"), -1)
                                               << "field \"code\" (27 x 27 mm at 1, -1 mm) reaches beyond the label of 62 x 29 mm";
        // Width and height must each be more than 0, whatever the position.
        QTest::newRow("field of no width") << withFieldSetting(QStringLiteral("workOrder"), QStringLiteral("widthMm"), 0)
                                           << "field \"workOrder\" is 0 x 3.5 mm; both must be more than 0 mm";
        // Font sizes must lie from 4 to 72 pt; 2 is below.
        QTest::newRow("font too small") << withFieldSetting(QStringLiteral("serial"), QStringLiteral("fontPt"), 2)
                                        << "field \"serial\" has a font size of 2 pt, out of range (4 to 72 pt)";
        QTest::newRow("font too large") << withFieldSetting(QStringLiteral("productCode"), QStringLiteral("fontPt"), 100)
                                        << "field \"productCode\" has a font size of 100 pt, out of range (4 to 72 pt)";
        // The spaces alone are no JSON, so this reason shows the size is checked before the
        // content is parsed; the message gives the limit as 1048576 bytes.
        QTest::newRow("too large a file") << QByteArray(LabelTemplate::largestFileBytes + 1, ' ')
                                          << "it is larger than 1048576 bytes";
    }

    // The reason names the file and what is wrong in it; the layout stays as it was.
    void badFileIsRefusedWithItsReason()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, reason);
        const QString path = folder.filePath(QStringLiteral("bad.json"));
        QVERIFY(writeFile(path, content));

        // Loading into changedLayout, not the built-in one, lets the check after the failed load
        // show that no setting was overwritten.
        LabelTemplate layout = changedLayout();
        QString error;
        QVERIFY(!layout.load(path, &error));
        // The path is quoted with native separators, followed by the row's reason.
        QCOMPARE(error, QStringLiteral("The label template %1 is not usable: %2").arg(QDir::toNativeSeparators(path), reason));
        QVERIFY(layout == changedLayout());
    }

    // Qt's parser tells the place of the fault a character or so apart between versions.
    void fileThatIsNoJsonIsToldWhereItFails()
    {
        const QString path = folder.filePath(QStringLiteral("not-json.json"));
        // The third line lacks the colon after "heightMm", which is where the parser stops.
        QVERIFY(writeFile(path, "{\n  \"widthMm\": 62,\n  \"heightMm\" 29\n}"));
        LabelTemplate layout = changedLayout();
        QString error;
        QVERIFY(!layout.load(path, &error));
        const QString expected = QStringLiteral("The label template %1 is not usable: it is not JSON (missing name separator at line 3, column ")
                                     .arg(QDir::toNativeSeparators(path));
        QVERIFY2(error.startsWith(expected), qPrintable(error));
        QVERIFY(layout == changedLayout());
    }

    void unreadableFileIsRefusedWithTheSystemsReason_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("said");
        const QString missing = QDir::toNativeSeparators(folder.filePath(QStringLiteral("missing.json")));
        QTest::newRow("missing") << missing << QStringLiteral("Cannot read the label template %1: No such file or directory").arg(missing);
        // With no path, the message quotes no file name, only the system's reason.
        QTest::newRow("no path") << QString() << QStringLiteral("Cannot read the label template: No file name specified");
    }

    void unreadableFileIsRefusedWithTheSystemsReason()
    {
        QFETCH(QString, path);
        QFETCH(QString, said);
        LabelTemplate layout = changedLayout();
        QString error;
        QVERIFY(!layout.load(path, &error));
        QCOMPARE(error, said);
        QVERIFY(layout == changedLayout());
    }

    // A FIFO would hold the open until something writes into it and a device the read for as
    // long as it gives bytes: neither is opened, and the reason says what the path is not.
    void pathThatIsNoRegularFileIsNotOpened_data()
    {
        QTest::addColumn<QString>("path");
        const QString fifo = folder.filePath(QStringLiteral("layout.fifo"));
        // A FIFO left at this path would make mkfifo fail, so any earlier one is removed first.
        QFile::remove(fifo);
        // Mode 0600: readable and writable by the owner only.
        QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
        QTest::newRow("FIFO") << fifo;
        QTest::newRow("device") << QStringLiteral("/dev/zero");
        // The temporary folder itself stands for a directory.
        QTest::newRow("folder") << folder.path();
    }

    void pathThatIsNoRegularFileIsNotOpened()
    {
        QFETCH(QString, path);
        LabelTemplate layout = changedLayout();
        QString error;
        QVERIFY(!layout.load(path, &error));
        QCOMPARE(error, QStringLiteral("The label template %1 is not usable: it is not a regular file")
                            .arg(QDir::toNativeSeparators(path)));
        // Refusing the path leaves every setting as it was.
        QVERIFY(layout == changedLayout());
    }

    void saveIntoAMissingFolderTellsWhy()
    {
        // The parent folder does not exist, so the file cannot be created.
        const QString path = folder.filePath(QStringLiteral("no-such-folder/label.json"));
        QString error;
        QVERIFY(!LabelTemplate::builtIn().save(path, &error));
        QVERIFY2(error.startsWith(QStringLiteral("Cannot save the label template %1: ").arg(QDir::toNativeSeparators(path))),
                 qPrintable(error));
        // A failed save leaves no file behind.
        QVERIFY(!QFile::exists(path));
    }
};

QTEST_GUILESS_MAIN(LabelTemplateTest)
#include "tst_LabelTemplate.moc"

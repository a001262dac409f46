// The product list: which lines become records, how their fields are read, where the file is found.
#include "files/ProductList.h"
#include "support/TemporaryLayout.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Ten comma-separated fields. Most tests put this line in front of their product lines because
// parse drops the first line that is not blank, so the lines after it are read as products.
const QByteArray titleLine =
    "Model Code,Product Name,Power (W),Max Current (mA),Min Current (mA),Reserved,Min Dim (%),"
    "Max Voltage (V),Min Voltage (V),Dim Range\n";

// Used to plant product lists and record files. It fails when the file cannot be opened or when
// fewer bytes are written than given.
bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// Runs a test body in another working directory and always comes back.
class WorkingDirectory
{
public:
    // The current folder is taken before setCurrent changes it, so the destructor can go back to
    // it. Because it runs as a destructor, the folder is restored even when a QVERIFY or QCOMPARE
    // returns early from the test.
    explicit WorkingDirectory(const QString &path) : previous(QDir::currentPath()) { QDir::setCurrent(path); }
    ~WorkingDirectory() { QDir::setCurrent(previous); }

private:
    QString previous;
};

// Resolves symbolic links and relative parts, so two spellings of the same temporary path compare
// equal. For a file that does not exist, QFileInfo gives an empty string.
QString canonical(const QString &path)
{
    return QFileInfo(path).canonicalFilePath();
}

// The place the list would have in the folder of the running test program.
QString besideExecutable()
{
    return QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(ProductList::fileName());
}
}

class ProductListTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The first record has every field checked. The second shows that decimal voltages (57.5,
    // 30.25) are read as floats, and that the dim range code is 4. The third shows the records
    // keep the order of the lines.
    void titleAndThreeProductsGiveThreeRecordsInFileOrder()
    {
        const QList<ProductRecord> records = ProductList::parse(titleLine
            + "4101,SL-040 40W Driver,40,1050,350,7,10,54.0,27.0,0\n"
              "4102,SL-060 60W Driver,60,1400,700,0,20,57.5,30.25,4\n"
              "4103,SL-075 75W Driver,75,2100,1050,0,10,54,24,1\n");
        QCOMPARE(records.size(), 3);
        const ProductRecord &first = records.at(0);
        QCOMPARE(first.modelCode, quint16(4101));
        QCOMPARE(first.name, QString("SL-040 40W Driver"));
        QCOMPARE(first.power, qint16(40));
        QCOMPARE(first.maxCurrent, qint16(1050));
        QCOMPARE(first.minCurrent, qint16(350));
        QCOMPARE(first.column6, qint16(7));
        QCOMPARE(first.minDim, qint16(10));
        QCOMPARE(first.maxVoltage, 54.0f);
        QCOMPARE(first.minVoltage, 27.0f);
        QCOMPARE(first.dimRangeCode, quint8(0));
        QCOMPARE(records.at(1).modelCode, quint16(4102));
        QCOMPARE(records.at(1).maxVoltage, 57.5f);
        QCOMPARE(records.at(1).minVoltage, 30.25f);
        QCOMPARE(records.at(1).dimRangeCode, quint8(4));
        QCOMPARE(records.at(2).name, QString("SL-075 75W Driver"));
    }

    // A line becomes a record only when it splits into exactly ten fields. A trailing comma makes
    // eleven and nine fields are too few, so both lines are skipped. "3,,,,,,,,," has nine commas,
    // so it has ten empty-but-counted fields and is kept.
    void linesAreKeptOrSkippedByTheirFieldCount_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QList<int>>("codes");
        QTest::newRow("trailing comma makes eleven fields")
            << QByteArray("1,a,1,1,1,1,1,1,1,1,\n2,b,1,1,1,1,1,1,1,1\n") << QList<int>{2};
        QTest::newRow("nine fields") << QByteArray("1,a,1,1,1,1,1,1,1\n2,b,1,1,1,1,1,1,1,1\n") << QList<int>{2};
        QTest::newRow("empty fields still count") << QByteArray("3,,,,,,,,,\n") << QList<int>{3};
        QTest::newRow("blank lines skipped") << QByteArray("\n\n4,d,1,1,1,1,1,1,1,1\n\n") << QList<int>{4};
        // A line holding only spaces, tabs or a carriage return is skipped like an empty one, and
        // is not treated as a one-field line.
        QTest::newRow("white space lines skipped")
            << QByteArray("  \t\r\n4,d,1,1,1,1,1,1,1,1\r\n \r\n8,h,1,1,1,1,1,1,1,1\n") << QList<int>{4, 8};
        QTest::newRow("CRLF line ends") << QByteArray("5,e,1,1,1,1,1,1,1,1\r\n6,f,1,1,1,1,1,1,1,1\r\n")
                                        << QList<int>{5, 6};
        QTest::newRow("no line end after the last line") << QByteArray("7,g,1,1,1,1,1,1,1,1") << QList<int>{7};
    }

    // The model codes of the records found must equal the row's list in the same order, so skipped
    // lines leave no gap and no empty record.
    void linesAreKeptOrSkippedByTheirFieldCount()
    {
        QFETCH(QByteArray, body);
        QFETCH(QList<int>, codes);
        QList<int> found;
        // modelCode is a quint16; appending it widens it to int so it can be compared with the
        // row's QList<int>.
        for (const ProductRecord &record : ProductList::parse(titleLine + body))
            found.append(record.modelCode);
        QCOMPARE(found, codes);
    }

    // If the carriage return stayed on the last field, "4\r" would not parse and would give 0, as
    // the unparsable rows below show. Getting 4 shows the line end was stripped before the field
    // was read.
    void crlfLeavesNoCarriageReturnInTheLastField()
    {
        const QList<ProductRecord> records = ProductList::parse(titleLine + "1,a,1,1,1,1,1,1,1,4\r\n");
        QCOMPARE(records.size(), 1);
        QCOMPARE(records.at(0).dimRangeCode, quint8(4));
    }

    void fieldsAreReadAsTheirTypes_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<int>("modelCode");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("power");
        QTest::addColumn<float>("maxVoltage");
        QTest::addColumn<int>("dimRangeCode");
        // 69637 is 65536 + 4101. The value is parsed as a wider integer and then cut to its low 16
        // bits, which gives 4101.
        QTest::newRow("code above 65535 keeps its low 16 bits")
            << QByteArray("69637,x,1,1,1,1,1,1,1,0") << 4101 << "x" << 1 << 1.0f << 0;
        // 260 is 256 + 4, so cutting it to the 8-bit dim range code leaves 4.
        QTest::newRow("dim range 260 keeps its low 8 bits")
            << QByteArray("1,x,1,1,1,1,1,1,1,260") << 1 << "x" << 1 << 1.0f << 4;
        QTest::newRow("blanks around the name are removed")
            << QByteArray("1,  Spaced Name \t,1,1,1,1,1,1,1,0") << 1 << "Spaced Name" << 1 << 1.0f << 0;
        // "abc", "4O" (a letter after the 4), "volts" and "x" each fail to parse and become 0 or
        // 0.0 instead of stopping the line from being a record.
        QTest::newRow("numbers that do not parse give 0")
            << QByteArray("abc,n,4O,1,1,1,1,volts,1,x") << 0 << "n" << 0 << 0.0f << 0;
        // 40000 does not fit in qint16. 40000 − 65536 = −25536.
        QTest::newRow("power above 32767 wraps like a 16-bit number")
            << QByteArray("1,x,40000,1,1,1,1,1,1,0") << 1 << "x" << -25536 << 1.0f << 0;
        // Compared with the float literal 54.3f, so the parser must round to single precision the
        // same way.
        QTest::newRow("single precision voltage") << QByteArray("1,x,1,1,1,1,1,54.3,1,0") << 1 << "x" << 1 << 54.3f << 0;
        // 1e60 is beyond the largest float, so it is read as 0 and not as infinity.
        QTest::newRow("voltage beyond single precision gives 0")
            << QByteArray("1,x,1,1,1,1,1,1e60,1,0") << 1 << "x" << 1 << 0.0f << 0;
        // −1 keeps its low 16 bits, which are all ones: 65535.
        QTest::newRow("negative code keeps its low 16 bits")
            << QByteArray("-1,x,1,1,1,1,1,1,1,0") << 65535 << "x" << 1 << 1.0f << 0;
    }

    // Each value is cast to int before comparing, so quint16, qint16 and quint8 fields can be
    // checked against the int columns of the table. The newline is added so the line is read like
    // a line in the middle of a file.
    void fieldsAreReadAsTheirTypes()
    {
        QFETCH(QByteArray, line);
        QFETCH(int, modelCode);
        QFETCH(QString, name);
        QFETCH(int, power);
        QFETCH(float, maxVoltage);
        QFETCH(int, dimRangeCode);
        const QList<ProductRecord> records = ProductList::parse(titleLine + line + "\n");
        QCOMPARE(records.size(), 1);
        QCOMPARE(int(records.at(0).modelCode), modelCode);
        QCOMPARE(records.at(0).name, name);
        QCOMPARE(int(records.at(0).power), power);
        QCOMPARE(records.at(0).maxVoltage, maxVoltage);
        QCOMPARE(int(records.at(0).dimRangeCode), dimRangeCode);
    }

    // The title is the first line that is not blank, whatever it holds.
    void titleLineIsDroppedWhateverItHolds_data()
    {
        QTest::addColumn<QByteArray>("title");
        QTest::newRow("nine-field title") << QByteArray("Code,Name,Power,Max,Min,Res,Dim,Vmax,Vmin\n");
        QTest::newRow("ten-field title") << titleLine;
        // Even a line that would parse as a valid product is dropped when it comes first. Only the
        // two lines after it become records.
        QTest::newRow("title that looks like a product") << QByteArray("9999,Fake,1,1,1,1,1,1,1,1\n");
        QTest::newRow("blank line before the title") << QByteArray("\n") + titleLine;
        QTest::newRow("CRLF blank line before the title") << QByteArray("\r\n") + titleLine;
        QTest::newRow("white space lines before the title") << QByteArray(" \t\n  \r\n\n") + titleLine;
        // The blank line before is skipped. The product-like line is taken as the title, and the
        // CRLF blank line after it is skipped too.
        QTest::newRow("blank lines around a product-like title")
            << QByteArray("\n9999,Fake,1,1,1,1,1,1,1,1\r\n\r\n");
    }

    // Whatever title each row gives, exactly the two product lines after it remain, in their
    // order.
    void titleLineIsDroppedWhateverItHolds()
    {
        QFETCH(QByteArray, title);
        const QList<ProductRecord> records =
            ProductList::parse(title + "4101,First,1,1,1,1,1,1,1,0\n4102,Second,1,1,1,1,1,1,1,0\n");
        QCOMPARE(records.size(), 2);
        QCOMPARE(records.at(0).name, QString("First"));
        QCOMPARE(records.at(1).name, QString("Second"));
    }

    void emptyOrTitleOnlyContentGivesNoRecords()
    {
        QVERIFY(ProductList::parse(QByteArray()).isEmpty());
        QVERIFY(ProductList::parse(titleLine).isEmpty());
        // With no title line, the single product line is itself taken as the title, so nothing is
        // left.
        QVERIFY(ProductList::parse("4101,Only line without title,1,1,1,1,1,1,1,0").isEmpty());
        QVERIFY(ProductList::parse("\n \r\n" + titleLine + "\r\n\t\n").isEmpty());
    }

    // Parses the list kept in the source tree's resources folder. It must give at least two
    // records, and the first must have model code 0.
    void deliveredListParsesWithNotIdentifiedFirst()
    {
        QFile file(QDir(QStringLiteral(LEDCONFIG_SOURCE_DIR)).filePath("resources/Product List_Norv.txt"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QList<ProductRecord> records = ProductList::parse(file.readAll());
        QVERIFY(records.size() >= 2);
        QCOMPARE(records.at(0).modelCode, quint16(0));
    }

    void fileNameIsTheListName()
    {
        QCOMPARE(ProductList::fileName(), QString("Product List_Norv.txt"));
    }

    // In an empty working folder, with no list found anywhere, locate gives back the bare file
    // name. read then fails on that relative name.
    void missingFileGivesFalseAndTheSystemErrorText()
    {
        TemporaryLayout layout;
        QVERIFY(layout.isValid());
        QTemporaryDir empty;
        QVERIFY(empty.isValid());
        WorkingDirectory inside(empty.path());
        QCOMPARE(ProductList::locate(), ProductList::fileName());
        // Filled with one default record beforehand, so the final size check shows a failed read
        // leaves the caller's list untouched.
        QList<ProductRecord> records{ProductRecord()};
        QString errorText;
        QVERIFY(!ProductList::read(&records, &errorText));
        // Opening the same missing name directly gives the system's error text, which read must
        // pass on unchanged.
        QFile missing(ProductList::fileName());
        QVERIFY(!missing.open(QIODevice::ReadOnly));
        QVERIFY(!errorText.isEmpty());
        QCOMPARE(errorText, missing.errorString());
        QCOMPARE(records.size(), 1);
    }

    // The working folder, then the executable's folder, then the installed data folder
    // (<prefix>/share/ledconfig beside <prefix>/bin), in a temporary installed tree.
    void locateTakesTheFirstFolderThatHoldsTheList_data()
    {
        QTest::addColumn<bool>("inWorking");
        QTest::addColumn<bool>("inExecutable");
        QTest::addColumn<bool>("inInstalled");
        QTest::addColumn<QString>("found");
        QTest::newRow("all three") << true << true << true << "working";
        QTest::newRow("working folder and installed") << true << false << true << "working";
        QTest::newRow("beside the executable and installed") << false << true << true << "executable";
        QTest::newRow("installed only") << false << false << true << "installed";
        QTest::newRow("none") << false << false << false << "none";
    }

    void locateTakesTheFirstFolderThatHoldsTheList()
    {
        QFETCH(bool, inWorking);
        QFETCH(bool, inExecutable);
        QFETCH(bool, inInstalled);
        QFETCH(QString, found);
        TemporaryLayout layout;
        QTemporaryDir working;
        QVERIFY(layout.isValid() && working.isValid());
        const QMap<QString, QString> lists{
            {"working", working.filePath(ProductList::fileName())},
            {"executable", QDir(layout.executableDir()).filePath(ProductList::fileName())},
            {"installed", QDir(layout.dataDir()).filePath(ProductList::fileName())}};
        // A title alone is enough content here. Only which folder is chosen is compared, not what
        // the file holds.
        if (inWorking)
            QVERIFY(writeFile(lists["working"], titleLine));
        if (inExecutable)
            QVERIFY(writeFile(lists["executable"], titleLine));
        if (inInstalled)
            QVERIFY(writeFile(lists["installed"], titleLine));

        WorkingDirectory inside(working.path());
        const QString located = ProductList::locate();
        // With no list anywhere, locate gives the bare name. Otherwise both paths are made
        // canonical, so symbolic links in temporary paths do not make equal files differ.
        if (found == QLatin1String("none"))
            QCOMPARE(located, ProductList::fileName());
        else
            QCOMPARE(canonical(located), canonical(lists[found]));
    }

    // Only the installed data folder holds a list, and the working folder is empty, so the record
    // read must come from the installed list.
    void readTakesTheInstalledListWhenNoOtherIsThere()
    {
        TemporaryLayout layout;
        QTemporaryDir working;
        QVERIFY(layout.isValid() && working.isValid());
        QVERIFY(writeFile(QDir(layout.dataDir()).filePath(ProductList::fileName()),
                          titleLine + "4105,Installed,1,1,1,1,1,1,1,0\n"));
        WorkingDirectory inside(working.path());
        QList<ProductRecord> records;
        QString errorText;
        QVERIFY(ProductList::read(&records, &errorText));
        QCOMPARE(records.size(), 1);
        QCOMPARE(records.at(0).modelCode, quint16(4105));
        QCOMPARE(records.at(0).name, QString("Installed"));
    }

    // The list in the working folder is read even though its product line ends in CRLF. A
    // successful read leaves errorText empty.
    void readParsesTheFileInTheWorkingDirectory()
    {
        QTemporaryDir dir;
        QVERIFY(writeFile(dir.filePath(ProductList::fileName()), titleLine + "4101,Here,1,1,1,1,1,1,1,0\r\n"));
        WorkingDirectory inside(dir.path());
        QList<ProductRecord> records;
        QString errorText;
        QVERIFY(ProductList::read(&records, &errorText));
        QCOMPARE(records.size(), 1);
        QCOMPARE(records.at(0).name, QString("Here"));
        QVERIFY(errorText.isEmpty());
    }

    // Uses the real folder of this program rather than a temporary layout, so it needs the build
    // to have put the list there. Each scope restores the working folder before the next one
    // starts.
    void locatePrefersTheWorkingDirectoryThenTheExecutablesFolder()
    {
        QVERIFY2(QFileInfo::exists(besideExecutable()), "the build copies the product list beside the programs");
        QTemporaryDir withList;
        QTemporaryDir withoutList;
        QVERIFY(writeFile(withList.filePath(ProductList::fileName()), titleLine));
        {
            WorkingDirectory inside(withList.path());
            QCOMPARE(canonical(ProductList::locate()), canonical(withList.filePath(ProductList::fileName())));
        }
        {
            WorkingDirectory inside(withoutList.path());
            QCOMPARE(canonical(ProductList::locate()), canonical(besideExecutable()));
        }
    }
};

// Runs without a GUI but with a QCoreApplication, which applicationDirPath in besideExecutable
// needs.
QTEST_GUILESS_MAIN(ProductListTest)
#include "tst_ProductList.moc"

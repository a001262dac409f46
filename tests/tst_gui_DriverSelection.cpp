// Driver selection: the product list in the combo box and the limits a chosen product puts on the panels.
#include "app/MainWindow.h"
#include "base/Trace.h"
#include "curves/dimcurve.h"
#include "dialogs/Prompt.h"
#include "link/LinkClock.h"
#include "support-gui/Find.h"
#include "support-gui/ModalAnswerer.h"
#include "support-gui/SimulatedWindow.h"
#include "support/CopiedTestProgram.h"
#include "support/NfcStateFile.h"
#include "support/SimulatedTool.h"
#include "support/TraceRecorder.h"
#include "support/VirtualPortVariable.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QMovie>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {
// Header row of the product list, one column name per comma; the empty-list tests write it alone
// to make a list that holds no products.
const QByteArray kTitleLine =
    "Model Code,Product Name,Power (W),Max Current (mA),Min Current (mA),Reserved,Min Dim (%),"
    "Max Voltage (V),Min Voltage (V),Dim Range\n";

// Index 0 is the entry of an unidentified driver; the others exercise one limit each.
const QByteArray kProductLines =
    "0,Not identified - choose a model,0,1400,350,0,10,54.0,27.0,0\n"
    "5101,Even range 350-1050,40,1050,350,0,10,54.0,27.0,0\n"
    "5102,Uneven range 350-1040,38,1040,350,0,5,56.5,30.2,4\n"
    "5103,Wide dim range,75,2100,1050,0,20,54.0,24.0,4\n"
    "5104,Narrow dim range,60,1400,700,0,95,57.0,30.0,1\n"
    "5105,Inverted range,50,500,700,0,10,48.0,24.0,0\n"
    "4102,Model of the virtual driver,60,1400,700,0,10,57.0,30.0,0\n";

// The names must match the second column of kProductLines, in the same order, because the combo
// box is expected to list them exactly as the file gives them.
const QStringList kProductNames{"Not identified - choose a model", "Even range 350-1050", "Uneven range 350-1040",
                                "Wide dim range", "Narrow dim range", "Inverted range",
                                "Model of the virtual driver"};

// Set in the copy of this program that runs without any product list.
const char kNoListChild[] = "LEDCONFIG_TEST_WITHOUT_PRODUCT_LIST";

// True only in the child process that missingProductListShowsTheErrorBox starts with kNoListChild
// set. That child skips writing the list so its folder stays empty.
bool isNoListChild()
{
    return qEnvironmentVariableIsSet(kNoListChild);
}
}

class DriverSelectionTest : public QObject
{
    Q_OBJECT

private:
    // Holds the product list written once in initTestCase. init makes it the working folder before
    // each test, so every MainWindow built there reads this list.
    QTemporaryDir listDir;
    // Working folder at start-up; init and emptyProductListLeavesTheBoxEmptyWithoutMessage change
    // it, and cleanupTestCase puts it back.
    QString startDir;

    // With no interface attached every failed detection returns the window to product 0;
    // holding the search keeps a chosen product for the length of a test.
    static void holdSearch(MainWindow &window) { Find::child<QTimer>(&window, "detectTimer")->stop(); }

    // Picks an item as a user does with the keyboard: a step onto it from its neighbour.
    static void chooseByKeyboard(QComboBox *box, int index)
    {
        // setCurrentIndex alone emits no activated signal, so the key press does the real pick;
        // linkedProductLocksTheChoiceUntilUnlinked counts exactly one activation per call. The box
        // needs at least index + 1 items, and at least two for index 0.
        if (index > 0) {
            box->setCurrentIndex(index - 1);
            QTest::keyClick(box, Qt::Key_Down);
        } else {
            // Index 0 has no item above it to step down from, so the move is Up from item 1.
            box->setCurrentIndex(1);
            QTest::keyClick(box, Qt::Key_Up);
        }
    }

    // An unlinked driver is shown by a running movie on the LED label; a linked one has a still
    // pixmap instead (see linkedProductLocksTheChoiceUntilUnlinked).
    static bool isBlinking(QLabel *label)
    {
        return label->movie() && label->movie()->state() == QMovie::Running;
    }

    // Formats each action as "name=1" or "name=0", so one comparison against a fixed list checks
    // all three enabled states at once.
    static QStringList driverActionStates(MainWindow &window)
    {
        QStringList states;
        for (const char *name : {"programAction", "readAction", "resetAction"})
            states << QStringLiteral("%1=%2").arg(name).arg(Find::child<QAction>(&window, name)->isEnabled());
        return states;
    }

    // Order is voltage, current, power, dim, matching the four strings in the
    // informationLabelsShowTheProduct rows.
    static QStringList infoTexts(MainWindow &window)
    {
        QStringList texts;
        for (const char *name : {"infoVoltageLabel", "infoCurrentLabel", "infoPowerLabel", "infoDimLabel"})
            texts << Find::child<QLabel>(&window, name)->text();
        return texts;
    }

    // Scans every prompt the scripted Prompt recorded since the last Prompt::clearShown (called in
    // init), so a box from an earlier test is not counted.
    static bool shownErrorBox()
    {
        for (const Prompt::Shown &shown : Prompt::shown())
            if (shown.title == QLatin1String("error"))
                return true;
        return false;
    }

    // Fails the test when the file cannot be opened for writing or when fewer bytes are written
    // than content holds.
    static void writeFile(const QString &path, const QByteArray &content)
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(content), qint64(content.size()));
    }

    // A list that cannot be found and an empty one leave the same state behind.
    static void verifyHarmlessWithoutProducts(MainWindow &window)
    {
        // Both empty-list tests and the missing-list child end here, so all three must leave the
        // box empty and the product list unloaded.
        auto *box = Find::child<QComboBox>(&window, "driverComboBox");
        QCOMPARE(box->count(), 0);
        QVERIFY(window.products().isEmpty());
        const QStringList labelsBefore = infoTexts(window);
        const int currentItems = Find::child<QComboBox>(&window, "currentComboBox")->count();

        // The session names products the list does not hold, then loses the link.
        emit window.driverSession().productShown(0, false);
        // Index 3 would be "Wide dim range" in the normal list, but here no product exists at any
        // index. The window must ignore it rather than index past the empty list.
        emit window.driverSession().productShown(3, false);
        window.driverSession().connectionLost();

        // The labels, the current steps, the blinking LED and the enabled box must all be as they
        // were before the three session signals.
        QCOMPARE(infoTexts(window), labelsBefore);
        QCOMPARE(Find::child<QComboBox>(&window, "currentComboBox")->count(), currentItems);
        QVERIFY(isBlinking(Find::child<QLabel>(&window, "driverLedLabel")));
        QVERIFY(box->isEnabled());
        QCOMPARE(driverActionStates(window), (QStringList{"programAction=0", "readAction=0", "resetAction=0"}));
    }

private Q_SLOTS:
    // Scripted prompts are recorded instead of shown, so no modal box stops a test; the two
    // variables are cleared so that settings from the environment do not reach these windows.
    void initTestCase()
    {
        Prompt::setScripted(true);
        VirtualPortVariable::unset();
        NfcStateFile::unsetVariable();
        startDir = QDir::currentPath();
        // The child writes no list, because its folder must stay empty for the missing-list check.
        if (isNoListChild())
            return;
        QVERIFY(listDir.isValid());
        // The file holds the title row followed by all seven products, in the order that
        // kProductNames repeats.
        writeFile(listDir.filePath(QStringLiteral("Product List_Norv.txt")), kTitleLine + kProductLines);
    }

    void cleanupTestCase()
    {
        QDir::setCurrent(startDir);
    }

    // Restores the list folder for every test, because
    // emptyProductListLeavesTheBoxEmptyWithoutMessage leaves the working folder in its own
    // temporary folder.
    void init()
    {
        Prompt::clearShown();
        if (!isNoListChild())
            QVERIFY(QDir::setCurrent(listDir.path()));
    }

    // Items carry text only, with no data or icon. A new window starts on product 0, the
    // unidentified entry.
    void comboBoxListsTheProductsInFileOrderWithoutData()
    {
        MainWindow window;
        auto *box = Find::child<QComboBox>(&window, "driverComboBox");
        QStringList names;
        for (int i = 0; i < box->count(); ++i) {
            names << box->itemText(i);
            QVERIFY(!box->itemData(i).isValid());
            QVERIFY(box->itemIcon(i).isNull());
        }
        QCOMPARE(names, kProductNames);
        QCOMPARE(window.products().size(), kProductNames.size());
        QCOMPARE(window.chosenProductIndex(), qint16(0));
        QVERIFY(!shownErrorBox());
    }

    void currentInputsFollowTheProductRange_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("items");
        QTest::addColumn<int>("lowest");
        QTest::addColumn<int>("highest");
        QTest::addColumn<int>("spinMaximum");

        // 350 to 1050 in steps of 50 gives (1050 − 350) / 50 + 1 = 15 items, and the last one is
        // exactly the maximum.
        QTest::newRow("350-1050 ends on a step") << 1 << 15 << 350 << 1050 << 1050;
        // With a maximum of 1040 the steps stop at 1000, since 1050 would exceed it: 14 items. The
        // custom spin box still reaches 1040.
        QTest::newRow("350-1040 stops at 1000") << 2 << 14 << 350 << 1000 << 1040;
        QTest::newRow("1050-2100") << 3 << 22 << 1050 << 2100 << 2100;
        // Minimum 700 is above maximum 500, so there are no steps at all. The spin box ends with
        // both limits at 700.
        QTest::newRow("minimum above maximum") << 5 << 0 << 0 << 0 << 700;
    }

    void currentInputsFollowTheProductRange()
    {
        QFETCH(int, index);
        QFETCH(int, items);
        QFETCH(int, lowest);
        QFETCH(int, highest);
        QFETCH(int, spinMaximum);
        MainWindow window;
        // Without the hold, the next failed detection would return the window to product 0 before
        // the checks run.
        holdSearch(window);
        chooseByKeyboard(Find::child<QComboBox>(&window, "driverComboBox"), index);
        QCOMPARE(window.chosenProductIndex(), qint16(index));

        const ProductRecord &record = window.products().at(index);
        auto *steps = Find::child<QComboBox>(&window, "currentComboBox");
        QCOMPARE(steps->count(), items);
        for (int i = 0; i < steps->count(); ++i) {
            QCOMPARE(steps->itemText(i), QString::number(lowest + 50 * i));
            QCOMPARE(steps->itemData(i).toInt(), lowest + 50 * i);
        }
        // Skipped for the inverted range, which has no items to read.
        if (items > 0)
            QCOMPARE(steps->itemData(items - 1).toInt(), highest);

        auto *custom = Find::child<QSpinBox>(&window, "customSpinBox");
        // The custom current spin box starts at the product's minimum and treats it as its lower
        // limit.
        QCOMPARE(custom->minimum(), int(record.minCurrent));
        QCOMPARE(custom->maximum(), spinMaximum);
        QCOMPARE(custom->value(), int(record.minCurrent));

        auto *bar = Find::child<QProgressBar>(&window, "progressBar");
        // The bar runs from 10 below the minimum up to the maximum, e.g. 340..1050 for product 1.
        // For the inverted product it is 690..690, because qMax(500, 690) keeps the range from
        // turning negative.
        QCOMPARE(bar->minimum(), record.minCurrent - 10);
        QCOMPARE(bar->maximum(), qMax<int>(record.maxCurrent, record.minCurrent - 10));
        QCOMPARE(bar->value(), record.minCurrent - 10);
        // "---- mA" stands for no reading while the value sits at the bar's minimum.
        QCOMPARE(bar->format(), QString("---- mA"));
        QCOMPARE(bar->text(), QString("---- mA"));
    }

    void informationLabelsShowTheProduct_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QStringList>("texts");

        QTest::newRow("27-54 V, 350-1050 mA") << 1 << QStringList{"27.0 ~ 54.0", "350 ~ 1050", "40", "10%"};
        QTest::newRow("one decimal kept") << 2 << QStringList{"30.2 ~ 56.5", "350 ~ 1040", "38", "5%"};
        // The label shows the product's 95% unchanged, even though minimDim's spin box caps it at
        // 90.
        QTest::newRow("minimum dim above the spin box range") << 4 << QStringList{"30.0 ~ 57.0", "700 ~ 1400", "60", "95%"};
    }

    void informationLabelsShowTheProduct()
    {
        QFETCH(int, index);
        QFETCH(QStringList, texts);
        MainWindow window;
        holdSearch(window);
        chooseByKeyboard(Find::child<QComboBox>(&window, "driverComboBox"), index);
        QCOMPARE(infoTexts(window), texts);
    }

    void minimumDimIsKeptInsideTheSpinBoxRange_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("shown");

        QTest::newRow("5 raised to 10") << 2 << 10;
        QTest::newRow("20 kept") << 3 << 20;
        QTest::newRow("95 lowered to 90") << 4 << 90;
    }

    void minimumDimIsKeptInsideTheSpinBoxRange()
    {
        QFETCH(int, index);
        QFETCH(int, shown);
        MainWindow window;
        holdSearch(window);
        auto *minDim = Find::child<QSpinBox>(&window, "minDimSpinBox");
        // Starting from 50 shows that the chosen product's minimum dim replaces the user's value
        // rather than being ignored.
        minDim->setValue(50);
        chooseByKeyboard(Find::child<QComboBox>(&window, "driverComboBox"), index);
        QCOMPARE(minDim->value(), shown);
        // The spin box range stays 10..90 whatever the product, so the product value is clamped
        // into it: 5 becomes 10 and 95 becomes 90.
        QCOMPARE(minDim->minimum(), 10);
        QCOMPARE(minDim->maximum(), 90);
    }

    void dimVoltageLimitsFollowTheDimRangeCodeInPanelAndDialog()
    {
        MainWindow window;
        holdSearch(window);
        window.show();
        auto *box = Find::child<QComboBox>(&window, "driverComboBox");
        auto *start = Find::child<QDoubleSpinBox>(&window, "startDimDoubleSpinBox");
        auto *end = Find::child<QDoubleSpinBox>(&window, "endDimDoubleSpinBox");
        // The dim curve dialog is a separate top-level window whose limits must follow the
        // panel's.
        auto *dialog = Find::topLevel<dimcurve>();

        // Product 3 has Dim Range 4, which gives a start maximum of 9.2 and an end minimum of 0.7.
        // The other limits (5.0 and 2.0) do not move.
        chooseByKeyboard(box, 3);
        QCOMPARE(start->maximum(), 9.2);
        QCOMPARE(end->minimum(), 0.7);
        QCOMPARE(start->minimum(), 5.0);
        QCOMPARE(end->maximum(), 2.0);
        // Both values lie outside the later narrower limits but inside these, so they must be kept
        // as set.
        start->setValue(9.0);
        end->setValue(0.8);
        QCOMPARE(start->value(), 9.0);
        QCOMPARE(end->value(), 0.8);

        // The dialog takes the panel's wide values, which only its raised limits allow.
        ModalAnswerer answerer;
        dimcurve::DimSettings inDialog;
        // Records the settings the dialog opened with, then hides it so the modal wait returns.
        answerer.expect<dimcurve>([&inDialog](dimcurve *shown) {
            inDialog = shown->settings();
            shown->hide();
        });
        Find::child<QPushButton>(&window, "dimCurveButton")->click();
        // Nothing expected is left pending and no other dialog appeared.
        QCOMPARE(answerer.pending(), 0);
        QVERIFY(answerer.unexpected.isEmpty());
        QCOMPARE(inDialog.startDimVoltage, 9.0);
        QCOMPARE(inDialog.endDimVoltage, 0.8);

        // Product 4 has Dim Range 1, which gives limits of 8.5 and 1.2. The values 9.0 and 0.8 are
        // clamped to them, in both the panel and the dialog.
        chooseByKeyboard(box, 4);
        QCOMPARE(start->maximum(), 8.5);
        QCOMPARE(end->minimum(), 1.2);
        QCOMPARE(start->value(), 8.5);
        QCOMPARE(end->value(), 1.2);
        QCOMPARE(dialog->settings().startDimVoltage, 8.5);
        QCOMPARE(dialog->settings().endDimVoltage, 1.2);
        QCOMPARE(Find::child<QDoubleSpinBox>(dialog, "startDimDoubleSpinBox")->maximum(), 8.5);
        QCOMPARE(Find::child<QDoubleSpinBox>(dialog, "endDimDoubleSpinBox")->minimum(), 1.2);

        // Widening again lifts the limits but leaves the clamped values where they are.
        chooseByKeyboard(box, 2);
        // The limits come back to 9.2 and 0.7, but 8.5 and 1.2 stay, since they already lie
        // inside.
        QCOMPARE(start->maximum(), 9.2);
        QCOMPARE(end->minimum(), 0.7);
        QCOMPARE(start->value(), 8.5);
        QCOMPARE(end->value(), 1.2);
        QCOMPARE(Find::child<QDoubleSpinBox>(dialog, "startDimDoubleSpinBox")->maximum(), 9.2);
    }

    void pickingByHandLeavesTheDriverUnlinked()
    {
        MainWindow window;
        holdSearch(window);
        window.show();
        auto *box = Find::child<QComboBox>(&window, "driverComboBox");
        auto *led = Find::child<QLabel>(&window, "driverLedLabel");
        QVERIFY(box->isEnabled());

        // A manual pick sets the chosen product but links no driver: the LED keeps blinking, the
        // box stays enabled, and the driver actions stay off, while save and load remain
        // available.
        chooseByKeyboard(box, 2);
        QCOMPARE(window.chosenProductIndex(), qint16(2));
        QCOMPARE(box->currentIndex(), 2);
        QVERIFY(isBlinking(led));
        QVERIFY(box->isEnabled());
        QCOMPARE(driverActionStates(window), (QStringList{"programAction=0", "readAction=0", "resetAction=0"}));
        QVERIFY(Find::child<QAction>(&window, "saveAction")->isEnabled());
        QVERIFY(Find::child<QAction>(&window, "loadAction")->isEnabled());
    }

    void pickedProductAndEditsSurviveTheSearch()
    {
        SimulatedTool tool;
        // A stopped tool makes every detection fail, so the search keeps running while the user
        // edits.
        tool.stop();
        MainWindow window(SimulatedWindow::linkOf(tool));
        window.show();
        // The search is deliberately left running here, unlike in the holdSearch tests.
        QVERIFY(Find::child<LinkTimer>(&window, "detectTimer")->isActive());
        chooseByKeyboard(Find::child<QComboBox>(&window, "driverComboBox"), 2);
        Find::child<QSpinBox>(&window, "minDimSpinBox")->setValue(40);
        // Two failed detections later the choice and the edit are still there.
        tool.clock().advance(4500);
        QCOMPARE(window.chosenProductIndex(), qint16(2));
        QCOMPARE(Find::child<QComboBox>(&window, "driverComboBox")->currentIndex(), 2);
        QCOMPARE(Find::child<QSpinBox>(&window, "minDimSpinBox")->value(), 40);
        // Dashes mean that no interface was found during the advanced time.
        QCOMPARE(Find::child<QLabel>(&window, "interfaceLabel")->text(), QString("---------------"));
    }

    void pickedProductSurvivesTimeoutsOfAToolWithoutDriver()
    {
        // The tool is found but answers no driver queries, which shows up as read timeouts in the
        // trace.
        SimulatedTool tool({"--silent", "on"});
        TraceRecorder trace;
        MainWindow window(SimulatedWindow::linkOf(tool));
        window.show();
        auto *box = Find::child<QComboBox>(&window, "driverComboBox");
        // The interface label shows the tool's device path, so the tool itself has been found.
        QCOMPARE(Find::child<QLabel>(&window, "interfaceLabel")->text(), tool.devicePath());
        // The first unanswered query shows that no driver is there: the choice opens up.
        QVERIFY(TraceRecorder::waitUntil([&] { return box->isEnabled(); }, 10000));
        QCOMPARE(driverActionStates(window), (QStringList{"programAction=0", "readAction=0", "resetAction=0"}));
        chooseByKeyboard(box, 3);
        Find::child<QSpinBox>(&window, "minDimSpinBox")->setValue(60);
        // Clearing the trace makes only the timeouts after the pick count toward the two awaited
        // below.
        trace.clear();
        QVERIFY(TraceRecorder::waitUntil(
            [&] { return trace.lines().filter("Wait read response timeout").size() >= 2; }, 15000));
        QCOMPARE(window.chosenProductIndex(), qint16(3));
        QCOMPARE(box->currentIndex(), 3);
        QCOMPARE(Find::child<QSpinBox>(&window, "minDimSpinBox")->value(), 60);
        QVERIFY(isBlinking(Find::child<QLabel>(&window, "driverLedLabel")));
    }

    void driverOfThePickedModelIsReadWhenItArrives()
    {
        // Model 4102 matches product 6, the last row of kProductLines. Its driver stays silent
        // until "silent off" is sent.
        SimulatedTool tool({"--silent", "on", "--model", "4102", "--set", "fwVersion", "9"});
        MainWindow window(SimulatedWindow::linkOf(tool));
        window.show();
        auto *box = Find::child<QComboBox>(&window, "driverComboBox");
        QVERIFY(TraceRecorder::waitUntil([&] { return box->isEnabled(); }, 10000));
        // The user picks the model before its driver is put on the tool.
        chooseByKeyboard(box, 6);
        QCOMPARE(window.chosenProductIndex(), qint16(6));

        QVERIFY(tool.send("silent off"));
        // Waits for a read that ends with firmware revision 9, the value set on the command line.
        QVERIFY(TraceRecorder::waitUntil([&] { return SimulatedWindow::readEnded(window, 9); }, 15000));
        QCOMPARE(window.readProgress(), 12);
        // Once the driver is read it is linked: a still LED, driver actions on, and the box
        // locked.
        QVERIFY(!isBlinking(Find::child<QLabel>(&window, "driverLedLabel")));
        QCOMPARE(driverActionStates(window), (QStringList{"programAction=1", "readAction=1", "resetAction=1"}));
        QVERIFY(!box->isEnabled());
    }

    void linkedProductLocksTheChoiceUntilUnlinked()
    {
        MainWindow window;
        holdSearch(window);
        window.show();
        auto *box = Find::child<QComboBox>(&window, "driverComboBox");
        auto *led = Find::child<QLabel>(&window, "driverLedLabel");
        QSignalSpy activated(box, QOverload<int>::of(&QComboBox::activated));

        // The second argument true marks the product as linked. The box moves to 3 without an
        // activated signal, and chosenProductIndex stays 0, because only a user pick sets it.
        emit window.driverSession().productShown(3, true);
        QCOMPARE(box->currentIndex(), 3);
        QCOMPARE(activated.count(), 0);
        QCOMPARE(window.chosenProductIndex(), qint16(0));
        QVERIFY(!isBlinking(led));
        QVERIFY(!led->pixmap(Qt::ReturnByValue).isNull());
        QVERIFY(!box->isEnabled());
        QCOMPARE(driverActionStates(window), (QStringList{"programAction=1", "readAction=1", "resetAction=1"}));
        // The current label follows product 3's 1050..2100 even though the chosen index is still
        // 0.
        QCOMPARE(infoTexts(window).at(1), QString("1050 ~ 2100"));

        // A disabled box takes no keys: the product stays.
        QTest::keyClick(box, Qt::Key_Down);
        QCOMPARE(box->currentIndex(), 3);
        QCOMPARE(activated.count(), 0);

        // Unlinking re-enables the box and the blinking LED, and switches the driver actions off
        // again.
        emit window.driverSession().productShown(1, false);
        QVERIFY(isBlinking(led));
        QVERIFY(box->isEnabled());
        QCOMPARE(driverActionStates(window), (QStringList{"programAction=0", "readAction=0", "resetAction=0"}));
        // From item 1 the helper steps down to 2, which is the single activation counted.
        chooseByKeyboard(box, 2);
        QCOMPARE(window.chosenProductIndex(), qint16(2));
        QCOMPARE(activated.count(), 1);
    }

    void attachedDriverChoosesItsOwnProductAndLocksTheBox()
    {
        // Without "--silent" the driver answers at once, so the window reads it and picks its
        // product by itself.
        SimulatedTool tool({"--model", "4102", "--set", "fwVersion", "7"});
        MainWindow window(SimulatedWindow::linkOf(tool));
        window.show();
        auto *box = Find::child<QComboBox>(&window, "driverComboBox");
        // The firmware revision is the last value of the read the driver's answer starts.
        QVERIFY(TraceRecorder::waitUntil([&] { return SimulatedWindow::readEnded(window, 7); }, 60000));
        // Model 4102 chose product 6. Its limits show: 700..1400 in steps of 50 gives 15 current
        // items.
        QCOMPARE(window.chosenProductIndex(), qint16(6));
        QVERIFY(!isBlinking(Find::child<QLabel>(&window, "driverLedLabel")));
        QCOMPARE(box->currentIndex(), 6);
        QVERIFY(!box->isEnabled());
        QCOMPARE(infoTexts(window), (QStringList{"30.0 ~ 57.0", "700 ~ 1400", "60", "10%"}));
        QCOMPARE(Find::child<QComboBox>(&window, "currentComboBox")->count(), 15);

        // The locked box ignores Up, so neither the index nor the chosen product changes.
        QTest::keyClick(box, Qt::Key_Up);
        QCOMPARE(box->currentIndex(), 6);
        QCOMPARE(window.chosenProductIndex(), qint16(6));
    }

    void emptyProductListLeavesTheBoxEmptyWithoutMessage_data()
    {
        QTest::addColumn<QByteArray>("content");
        // An empty file and a file holding only the title row must both yield no products and no
        // message.
        QTest::newRow("no bytes") << QByteArray();
        QTest::newRow("title line only") << kTitleLine;
    }

    void emptyProductListLeavesTheBoxEmptyWithoutMessage()
    {
        QFETCH(QByteArray, content);
        QTemporaryDir emptyDir;
        QVERIFY(emptyDir.isValid());
        writeFile(emptyDir.filePath(QStringLiteral("Product List_Norv.txt")), content);
        // The window must read the list from this folder. init restores the list folder for the
        // next test.
        QVERIFY(QDir::setCurrent(emptyDir.path()));
        MainWindow window;
        window.show();
        QVERIFY(!shownErrorBox());
        verifyHarmlessWithoutProducts(window);
    }

    void missingProductListShowsTheErrorBox()
    {
        if (isNoListChild()) {
            // This copy runs in a folder that holds neither the list nor anything beside it.
            QVERIFY(!QFile::exists(QStringLiteral("Product List_Norv.txt")));
            // The list beside the executable would be found as a fallback, so its absence is
            // checked as well.
            QVERIFY(!QFile::exists(QCoreApplication::applicationDirPath() + QStringLiteral("/Product List_Norv.txt")));
            MainWindow window;
            window.show();
            // Exactly one information prompt titled "error" appears, and its text is not empty.
            const QList<Prompt::Shown> shown = Prompt::shown();
            QCOMPARE(shown.size(), 1);
            QCOMPARE(shown.first().kind, QString("information"));
            QCOMPARE(shown.first().title, QString("error"));
            QVERIFY(!shown.first().text.isEmpty());
            verifyHarmlessWithoutProducts(window);
            return;
        }
        // The list beside the test programs is found when the working folder has none, so
        // a copy of this program runs alone in an empty folder.
        CopiedTestProgram program;
        // The copy runs only this test, with kNoListChild set and its own empty folder as the
        // working folder.
        QVERIFY(program.isValid());
        QVERIFY(program.copy());
        QVERIFY2(program.run(QStringLiteral("missingProductListShowsTheErrorBox"),
                             {{QString::fromLatin1(kNoListChild), QStringLiteral("1")}}, program.folder()),
                 qPrintable(program.errorText()));
        // The output is passed along on failure so that the child's own messages are seen.
        const QString output = program.output();
        QVERIFY2(program.passed(), qPrintable(output));
        // The PASS line proves that the child really ran this test and did not merely exit
        // successfully.
        QVERIFY2(output.contains(QLatin1String("PASS   : DriverSelectionTest::missingProductListShowsTheErrorBox()")),
                 qPrintable(output));
    }
};

// QTEST_MAIN runs the private slots in declaration order, calling each _data slot before its test.
QTEST_MAIN(DriverSelectionTest)
#include "tst_gui_DriverSelection.moc"

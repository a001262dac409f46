// The main window and its curve dialogs hold the ranges of SettingLimits for every product of
// the product list, and whatever the window lets a user set, down to the lowest and up to the
// highest value of each input, saves as a profile that passes the check a program run makes.
#include "app/MainWindow.h"
#include "curves/dimcurve.h"
#include "curves/mtpcurve.h"
#include "curves/smartcurve.h"
#include "dialogs/Prompt.h"
#include "files/ProfileFile.h"
#include "files/SettingLimits.h"
#include "files/SettingsProfile.h"
#include "support-gui/Find.h"
#include "support-gui/SimulatedWindow.h"
#include "support/NfcStateFile.h"
#include "support/SettingsSandbox.h"
#include "support/SimulatedTool.h"
#include "support/VirtualPortVariable.h"

#include <QAction>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>

#include <memory>

namespace {
// No tool is attached; the search runs on the tool's virtual clock, so a chosen product stays.
SimulatedTool &unpluggedTool()
{
    // One tool shared by every window the tests open; it is stopped again on each call, so
    // whatever an earlier call did, no tool answers the window's search.
    static SimulatedTool tool;
    tool.stop();
    return tool;
}

// Builds a window over the unplugged tool's link, then calls the slot driverBoxClicked by name, as
// a user picking the product at productIndex would. The call is on the window's own thread, so the
// choice has taken effect when this returns.
std::unique_ptr<MainWindow> openWindow(int productIndex)
{
    auto window = std::make_unique<MainWindow>(SimulatedWindow::linkOf(unpluggedTool()));
    QMetaObject::invokeMethod(window.get(), "driverBoxClicked", Q_ARG(int, productIndex));
    return window;
}

// A whole-number input or one with decimals, by the widget that holds it and its object name.
struct Input
{
    // Widget that holds the input; the same object names occur in the main window and in the curve
    // dialogs, so an input is looked up under its owner.
    QWidget *owner;
    QString name;
    // Range SettingLimits gives for this input; decimals of 0 mark a whole-number input.
    SettingRange range;
};

// Lists every ranged input of the main window and of the dim, MTP and smart curve dialogs. The
// ranges for current and dim voltage depend on the product record; the others are the same for
// every product.
QList<Input> inputsOf(MainWindow &window, const ProductRecord &record)
{
    QWidget *dim = Find::topLevel<dimcurve>();
    QWidget *mtp = Find::topLevel<mtpcurve>();
    QWidget *smart = Find::topLevel<smartcurve>();
    QList<Input> inputs{
        {&window, "customSpinBox", SettingLimits::customCurrent(record)},
        {&window, "minDimSpinBox", SettingLimits::minDimLevel()},
        {&window, "startDimDoubleSpinBox", SettingLimits::startDimVoltage(record)},
        {&window, "endDimDoubleSpinBox", SettingLimits::endDimVoltage(record)},
        {&window, "MTPStartDoubleSpinBox", SettingLimits::deratingResistance()},
        {&window, "MTPEndDoubleSpinBox", SettingLimits::deratingResistance()},
        {&window, "MTPMinLevelSpinBox", SettingLimits::mtpMinLevel()},
        {dim, "minDimSpinBox", SettingLimits::minDimLevel()},
        {dim, "startDimDoubleSpinBox", SettingLimits::startDimVoltage(record)},
        {dim, "endDimDoubleSpinBox", SettingLimits::endDimVoltage(record)},
        {mtp, "MTPStartDoubleSpinBox", SettingLimits::deratingResistance()},
        {mtp, "MTPEndDoubleSpinBox", SettingLimits::deratingResistance()},
        {mtp, "MTPMinLevelSpinBox", SettingLimits::mtpMinLevel()},
    };
    // Five smart-dimming steps: names count from 1, while smartDimHours takes the step from 0. For
    // example, step 0 yields levelSpinBox1 and durationSpinBox1 with smartDimHours(0).
    for (int step = 0; step < 5; ++step) {
        inputs << Input{smart, QStringLiteral("levelSpinBox%1").arg(step + 1), SettingLimits::smartDimLevel()};
        inputs << Input{smart, QStringLiteral("durationSpinBox%1").arg(step + 1), SettingLimits::smartDimHours(step)};
    }
    return inputs;
}

// Sets a spin box of either kind to its lowest or highest value.
void setToEdge(const Input &input, bool highest)
{
    // A whole-number box is set to its own minimum or maximum. A box with decimals gets ±1e9
    // instead, which QDoubleSpinBox clamps to its range, so both kinds end on their edge.
    if (auto *box = input.owner->findChild<QSpinBox *>(input.name))
        box->setValue(highest ? box->maximum() : box->minimum());
    else
        Find::child<QDoubleSpinBox>(input.owner, input.name)->setValue(highest ? 1e9 : -1e9);
}

// Fills the edits pattern.arg(column) for columns firstColumn up to values.size() - 1, each with
// the value at the same index; values below firstColumn are not used. It emits editingFinished
// only for the last edit, so firstColumn must be below values.size(), or last stays null.
void typeIntoEdits(MainWindow &window, const QString &pattern, int firstColumn, const QList<int> &values)
{
    QLineEdit *last = nullptr;
    for (int column = firstColumn; column < values.size(); ++column) {
        last = Find::child<QLineEdit>(window, pattern.arg(column));
        last->setText(QString::number(values.at(column)));
    }
    Q_EMIT last->editingFinished();
}
}

class SettingLimitsGuiTest : public QObject
{
    Q_OBJECT

private:
    // Entered once in initTestCase, so every window in these tests reads and writes its settings
    // inside the sandbox.
    SettingsSandbox settingsSandbox;

    // Adds one data row per entry of the product list, named by its model code and carrying its
    // index. A window on product 0 is opened only to read the list.
    static void everyProduct()
    {
        QTest::addColumn<int>("index");
        const auto window = openWindow(0);
        for (int index = 0; index < window->products().size(); ++index)
            QTest::newRow(qPrintable(QString::number(window->products().at(index).modelCode))) << index;
    }

private Q_SLOTS:
    // Clears the port and NFC state variables and scripts the prompts before any window opens. It
    // requires more than one product so the data-driven tests cover more than one.
    void initTestCase()
    {
        QVERIFY(settingsSandbox.enter());
        VirtualPortVariable::unset();
        NfcStateFile::unsetVariable();
        Prompt::setScripted(true);
        QVERIFY(openWindow(0)->products().size() > 1);
    }

    void inputsHoldTheRangesOfSettingLimits_data()
    {
        everyProduct();
    }

    // Each input's bounds must equal its SettingLimits range exactly: a QSpinBox needs a range
    // with no decimals; a QDoubleSpinBox must match decimals, low and high.
    void inputsHoldTheRangesOfSettingLimits()
    {
        QFETCH(int, index);
        const auto window = openWindow(index);
        QCOMPARE(window->chosenProductIndex(), qint16(index));
        const ProductRecord record = window->products().at(index);

        for (const Input &input : inputsOf(*window, record)) {
            // Owner and input name, shown when an input's range has decimals but the input is a
            // whole-number box.
            const QString where = input.owner->objectName() + QLatin1Char('.') + input.name;
            if (auto *box = input.owner->findChild<QSpinBox *>(input.name)) {
                QVERIFY2(input.range.decimals == 0, qPrintable(where));
                QCOMPARE(box->minimum(), int(input.range.low));
                QCOMPARE(box->maximum(), int(input.range.high));
            } else {
                auto *real = Find::child<QDoubleSpinBox>(input.owner, input.name);
                QCOMPARE(real->decimals(), input.range.decimals);
                QCOMPARE(real->minimum(), input.range.low);
                QCOMPARE(real->maximum(), input.range.high);
            }
        }

        // The preset combo box's item data, in order, must equal the product's preset currents.
        auto *presets = Find::child<QComboBox>(window.get(), "currentComboBox");
        QList<int> listed;
        for (int i = 0; i < presets->count(); ++i)
            listed << presets->itemData(i).toInt();
        QCOMPARE(listed, record.presetCurrents());
    }

    // A value an input does not take is answered where it was typed, with the input's range for
    // the product shown, and the input keeps the value it had; hovering it names the range too.
    void valueOutOfRangeIsAnsweredWithTheRange_data()
    {
        QTest::addColumn<int>("product");
        QTest::addColumn<bool>("inDimDialog");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("onEnter");   // refused when the editing ends, not at a key
        QTest::addColumn<QString>("notice");
        QTest::addColumn<QString>("tip");
        // On product 1 start dim takes 5.0 to 8.5, so 9 is above the range and 4 (next row) below
        // it.
        QTest::newRow("start dim 9 V on a 4101") << 1 << false << "startDimDoubleSpinBox" << "9" << false
                                                 << "9 is out of range: this input takes 5.0 to 8.5." << "Range: 5.0 to 8.5";
        QTest::newRow("start dim 4 V, refused on Enter") << 1 << false << "startDimDoubleSpinBox" << "4" << true
                                                         << "4 is out of range: this input takes 5.0 to 8.5."
                                                         << "Range: 5.0 to 8.5";
        QTest::newRow("end dim 3 V on a 4103, in the dialog")
            << 3 << true << "endDimDoubleSpinBox" << "3" << false << "3 is out of range: this input takes 0.7 to 2.0."
            << "Range: 0.7 to 2.0";
        QTest::newRow("min dim 95 %") << 1 << false << "minDimSpinBox" << "95" << false
                                      << "95 is out of range: this input takes 10 to 90." << "Range: 10 to 90";
        QTest::newRow("custom current 2000 mA on a 4101") << 1 << false << "customSpinBox" << "2000" << false
                                                          << "2000 is out of range: this input takes 350 to 1050."
                                                          << "Range: 350 to 1050";
        // Text that is no number gets its own notice, yet the tooltip still names the range.
        QTest::newRow("a letter") << 1 << false << "startDimDoubleSpinBox" << "x" << false
                                  << "Type a number from 5.0 to 8.5." << "Range: 5.0 to 8.5";
    }

    void valueOutOfRangeIsAnsweredWithTheRange()
    {
        QFETCH(int, product);
        QFETCH(bool, inDimDialog);
        QFETCH(QString, input);
        QFETCH(QString, typed);
        QFETCH(bool, onEnter);
        QFETCH(QString, notice);
        QFETCH(QString, tip);
        const auto window = openWindow(product);
        // Selects the current mode the profile saves as currentMode 1 (see the save test), so the
        // custom current box is the one in use.
        Find::child<QRadioButton>(window.get(), "currentRadioBtn_2")->click();
        QWidget *form = window.get();
        if (inDimDialog)
            form = Find::topLevel<dimcurve>();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form));
        auto *box = Find::child<QAbstractSpinBox>(form, input);
        // Reads either kind of box as a double, so the value before and after typing can be
        // compared with one QCOMPARE.
        auto value = [box] {
            if (auto *whole = qobject_cast<QSpinBox *>(box))
                return double(whole->value());
            return qobject_cast<QDoubleSpinBox *>(box)->value();
        };
        const double kept = value();

        box->setFocus();
        // Everything is selected first, so the typed keys replace the shown value rather than
        // being appended to it.
        box->selectAll();
        QTest::keyClicks(box, typed);
        // Before Return no notice may exist yet, proving that this value is refused only when the
        // editing ends.
        if (onEnter) {
            QVERIFY(!form->findChild<QLabel *>("rangeNotice"));
            QTest::keyClick(box, Qt::Key_Return);
        }

        QCOMPARE(value(), kept);
        auto *shown = Find::child<QLabel>(form, "rangeNotice");
        QVERIFY(shown->isVisible());
        QCOMPARE(shown->text(), notice);
        QCOMPARE(shown->textFormat(), Qt::PlainText);
        // Just below the input, inside the form.
        const QRect under = QRect(box->mapTo(form, QPoint()), box->size());
        // The notice must sit just below the input: its top within 4 pixels of the box's bottom,
        // or its bottom within 4 pixels of the box's top.
        QVERIFY(qAbs(shown->y() - under.bottom()) <= 4 || qAbs(shown->geometry().bottom() - under.top()) <= 4);
        QVERIFY(form->rect().contains(shown->geometry()));

        // A tooltip event at a point inside the box, sent directly, stands in for hovering the
        // mouse over it.
        QHelpEvent hover(QEvent::ToolTip, QPoint(2, 2), box->mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(box, &hover);
        QCOMPARE(box->toolTip(), tip);
        // The tooltip appears asynchronously, so this waits for it before reading its text.
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), tip);
        // Hides the tooltip and form so the next data row starts with neither shown.
        QToolTip::hideText();
        form->hide();
    }

    void settingsAtTheEdgesOfTheWindowPassTheProfileCheck_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("highest");
        QTest::addColumn<bool>("preset");
        // Four rows per product: lowest or highest edge, each with preset or custom current.
        const auto window = openWindow(0);
        for (int index = 0; index < window->products().size(); ++index) {
            const QString code = QString::number(window->products().at(index).modelCode);
            for (const bool highest : {false, true})
                for (const bool preset : {false, true})
                    QTest::newRow(qPrintable(QStringLiteral("%1 %2 %3")
                                                 .arg(code, highest ? "highest" : "lowest",
                                                      preset ? "preset" : "custom")))
                        << index << highest << preset;
        }
    }

    void settingsAtTheEdgesOfTheWindowPassTheProfileCheck()
    {
        QFETCH(int, index);
        QFETCH(bool, highest);
        QFETCH(bool, preset);
        const auto window = openWindow(index);
        QCOMPARE(window->chosenProductIndex(), qint16(index));
        const ProductRecord record = window->products().at(index);

        for (const Input &input : inputsOf(*window, record))
            setToEdge(input, highest);
        Find::child<QRadioButton>(window.get(), preset ? "currentRadioBtn_1" : "currentRadioBtn_2")->click();
        auto *presets = Find::child<QComboBox>(window.get(), "currentComboBox");
        // The first or last preset, matching the edge being tested.
        presets->setCurrentIndex(highest ? presets->count() - 1 : 0);
        // Timer columns 1 to 7 get the rising values 1 to 7 or 94 to 100; index 0 of each list is
        // skipped.
        typeIntoEdits(*window, QStringLiteral("timerEdit_%1"), 1,
                      highest ? QList<int>{0, 94, 95, 96, 97, 98, 99, 100} : QList<int>{0, 1, 2, 3, 4, 5, 6, 7});
        // All eight levels are 50 at the low edge and 100 at the high edge; cloLevels must report
        // them back unchanged.
        QList<int> levels;
        for (int column = 0; column < 8; ++column)
            levels << (highest ? 100 : 50);
        typeIntoEdits(*window, QStringLiteral("levelEdit_%1"), 0, levels);
        QCOMPARE(window->cloLevels(), levels);

        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("edges.txt"));
        // The scripted prompt returns this path when saving asks for a file name.
        Prompt::queueFileName(path);
        Find::child<QAction>(window.get(), "saveAction")->trigger();
        Profile saved;
        QCOMPARE(ProfileFile::load(path, &saved, nullptr, nullptr), ProfileFile::LoadResult::Loaded);
        // MTPMinLevelSpinBox was set to its edge, so the saved profile holds 10 or 100.
        QCOMPARE(saved.mtpMinLevel, highest ? 100 : 10);
        QCOMPARE(saved.currentMode, preset ? 0 : 1);

        // An empty list of problems means the profile passes the check; otherwise the problems are
        // joined into the failure message.
        const QStringList problems = SettingsProfile::check(saved, record);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));
    }
};

QTEST_MAIN(SettingLimitsGuiTest)
#include "tst_gui_SettingLimits.moc"

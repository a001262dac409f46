// Profile files through the real main window: save, load, the round trip into a new window and every refusal.
#include "app/MainWindow.h"
#include "link/DriverSession.h"
#include "link/LinkClock.h"
#include "support-gui/SimulatedWindow.h"
#include "support/SimulatedTool.h"
#include "support/TraceRecorder.h"
#include "base/Trace.h"
#include "curves/smartcurve.h"
#include "dialogs/Prompt.h"
#include "support-gui/Find.h"
#include "support-gui/ModalAnswerer.h"
#include "support/NfcStateFile.h"
#include "support/VirtualPortVariable.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>

#include <algorithm>
#include <memory>

#ifdef Q_OS_LINUX
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>
#endif

namespace {

// What a fresh window saves: first record (code 0), first preset current, the form's and the
// smart dialog's defaults.
const QString kDefaultProfile = QStringLiteral(
    "0,0,0,0,6.5,5,50,0,"
    "0,10,20,40,60,80,90,100,"
    "100,100,100,100,100,100,100,100,"
    "0,0,10,8.5,1.2,"
    "1,18,100,80,60,70,100,2,3,2,3,2,");

// What enterCustomSettings() makes the window show, field by field.
const QString kCustomProfile = QStringLiteral(
    "4103,1,1234,1,7.25,4.5,30,1,"
    "0,5,15,30,50,70,85,100,"
    "100,98,95,92,88,84,80,75,"
    "1,1,30,9,0.8,"
    "0,20,90,55,40,35,85,1.5,2.5,0.5,3.5,4,");

// One mebibyte, the size the padding cases straddle: a profile padded to exactly this size loads,
// while one byte more changes nothing.
const qint64 kOneMiB = 1024 * 1024;

// No tool is attached; the search runs on the tool's virtual clock.
SimulatedTool &unpluggedTool()
{
    // One tool for every window of the run, created on first use and kept until exit; stop() on
    // each call keeps it from answering, so windows stay searching.
    static SimulatedTool tool;
    tool.stop();
    return tool;
}

// Each call opens a new window on the stopped tool; the unique_ptr lets a slot destroy one window
// with reset() before the next opens.
std::unique_ptr<MainWindow> openWindow()
{
    return std::make_unique<MainWindow>(SimulatedWindow::linkOf(unpluggedTool()));
}

void selectProduct(MainWindow &window, int index)
{
    // Calls the window's driverBoxClicked slot by name, as choosing in the product box would; the
    // index counts the products from 0, so 2 is 4102 and 3 is 4103 in the list checked in
    // initTestCase.
    QVERIFY(QMetaObject::invokeMethod(&window, "driverBoxClicked", Q_ARG(int, index)));
}

void saveTo(MainWindow &window, const QString &path)
{
    // The name is queued before the action fires, since the scripted file dialog takes its answer
    // when it opens during trigger().
    Prompt::queueFileName(path);
    Find::child<QAction>(window, QStringLiteral("saveAction"))->trigger();
}

void loadFrom(MainWindow &window, const QString &path)
{
    // Same order as saveTo: the path is queued first, then the load opens and reads it.
    Prompt::queueFileName(path);
    Find::child<QAction>(window, QStringLiteral("loadAction"))->trigger();
}

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    // A failed open gives a marker that matches no profile, so a missing file fails comparisons
    // instead of reading as empty.
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<unreadable>");
    return file.readAll();
}

bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    // True only if the file opened and every byte was written.
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

QStringList fieldsOf(const QString &path)
{
    // A trailing comma leaves an empty last part, so 41 values give 42 parts.
    return QString::fromUtf8(contentOf(path)).split(QLatin1Char(','));
}

QString withField(const QString &profile, int field, const QString &value)
{
    // field must be a valid part index; the profile is split and rejoined on commas with just that
    // part replaced, so field 0 of kCustomProfile set to "4201" changes only the leading 4103.
    QStringList parts = profile.split(QLatin1Char(','));
    parts[field] = value;
    return parts.join(QLatin1Char(','));
}

QString joined(const QList<int> &values)
{
    // Space-separated numbers, as the cloTimes= and cloLevels= lines of a snapshot show them.
    QStringList texts;
    for (int value : values)
        texts << QString::number(value);
    return texts.join(QLatin1Char(' '));
}

QString widgetValue(QWidget *widget)
{
    // Buttons are tested first, so check boxes and radio buttons report their checked state as 0
    // or 1, and plain buttons their text.
    if (auto *button = qobject_cast<QAbstractButton *>(widget))
        return button->isCheckable() ? QString::number(button->isChecked()) : button->text();
    // Ranges come with spin box values, so a load that changes a minimum or maximum shows in a
    // snapshot even when the value stays.
    if (auto *spin = qobject_cast<QSpinBox *>(widget))
        return QStringLiteral("%1 [%2..%3]").arg(spin->value()).arg(spin->minimum()).arg(spin->maximum());
    if (auto *spin = qobject_cast<QDoubleSpinBox *>(widget))
        return QStringLiteral("%1 [%2..%3]").arg(spin->value()).arg(spin->minimum()).arg(spin->maximum());
    if (auto *time = qobject_cast<QTimeEdit *>(widget))
        return time->time().toString(QStringLiteral("hh:mm:ss"));
    // A combo box reports its index and every item, so a changed preset list differs even at the
    // same index.
    if (auto *combo = qobject_cast<QComboBox *>(widget)) {
        QStringList items;
        for (int i = 0; i < combo->count(); ++i)
            items << combo->itemText(i);
        return QStringLiteral("%1 of [%2]").arg(combo->currentIndex()).arg(items.join(QLatin1Char('|')));
    }
    if (auto *edit = qobject_cast<QLineEdit *>(widget))
        return edit->text();
    if (auto *label = qobject_cast<QLabel *>(widget))
        return label->text();
    if (auto *bar = qobject_cast<QProgressBar *>(widget))
        return QStringLiteral("%1 [%2..%3] %4").arg(bar->value()).arg(bar->minimum()).arg(bar->maximum()).arg(bar->format());
    // Other widget types give an empty value; their enabled and hidden state still appears through
    // describeWidgets.
    return QString();
}

void describeWidgets(const QWidget &root, const QString &prefix, QStringList &out)
{
    // findChildren searches recursively, so every named descendant is described; unnamed ones and
    // Qt's internal qt_ names are skipped.
    for (QWidget *widget : root.findChildren<QWidget *>()) {
        const QString name = widget->objectName();
        if (name.isEmpty() || name.startsWith(QLatin1String("qt_")))
            continue;
        out << QStringLiteral("%1%2: %3 enabled=%4 hidden=%5")
                   .arg(prefix, name, widgetValue(widget))
                   .arg(widget->isEnabled())
                   .arg(widget->isHidden());
    }
}

// Everything a profile load could touch: every named widget of the window and of the smart
// dialog (value, range, enabled, hidden), the toolbar actions and the held lists and values.
QStringList snapshot(MainWindow &window)
{
    QStringList out;
    describeWidgets(window, QString(), out);
    describeWidgets(*Find::topLevel<smartcurve>(), QStringLiteral("smart."), out);
    // The toolbar actions are QActions, not widgets, so their enabled state is listed apart.
    for (const char *name : {"programAction", "readAction", "resetAction", "saveAction", "loadAction"})
        out << QStringLiteral("%1 enabled=%2")
                   .arg(QLatin1String(name))
                   .arg(Find::child<QAction>(window, QLatin1String(name))->isEnabled());
    // Lists and values the window holds outside its widgets are added, so a load that changes only
    // them still alters the snapshot.
    out << QStringLiteral("cloTimes=") + joined(window.cloTimes());
    out << QStringLiteral("cloLevels=") + joined(window.cloLevels());
    out << QStringLiteral("chosenProductIndex=%1").arg(window.chosenProductIndex());
    out << QStringLiteral("heldOutputCurrent=%1").arg(window.heldOutputCurrent());
    return out;
}

// The settings part of a snapshot. A load keeps the chosen product and shows the driver values
// the window holds (output current on the bar, operating time and 100 % current over the CLO
// table), so those differ between a window that was set up by hand and one that loaded.
QStringList settingsOf(const QStringList &snapshot)
{
    // Lines beginning with any of these prefixes are dropped: they show values a load displays but
    // does not set from the file.
    const QStringList heldValues{"progressBar:", "cloTimeLabel:", "cloLevelLabel:", "chosenProductIndex="};
    QStringList settings;
    for (const QString &line : snapshot) {
        const bool held = std::any_of(heldValues.cbegin(), heldValues.cend(),
                                      [&line](const QString &prefix) { return line.startsWith(prefix); });
        if (!held)
            settings << line;
    }
    return settings;
}

void typeIntoEdits(MainWindow &window, const QString &pattern, int firstColumn, const QList<int> &values)
{
    QLineEdit *last = nullptr;
    // Edits from firstColumn to values.size() - 1 are filled, each with the value at its own
    // column; with firstColumn 1 and eight times, timerEdit_1 to timerEdit_7 get 5 to 100 and
    // timerEdit_0 is left as it is. At least one column must be filled, since last is used after
    // the loop.
    for (int column = firstColumn; column < values.size(); ++column) {
        last = Find::child<QLineEdit>(window, pattern.arg(column));
        last->setText(QString::number(values.at(column)));
    }
    // The table is checked as a whole when one edit finishes.
    Q_EMIT last->editingFinished();
}

// Sets every field of kCustomProfile through the widgets, as a user would.
void enterCustomSettings(MainWindow &window)
{
    selectProduct(window, 3); // SL-075-2100: 1050..2100 mA, wide 0~10V range
    // The second radio button selects the custom current, so customSpinBox gives field 2, 1234.
    Find::child<QRadioButton>(window, QStringLiteral("currentRadioBtn_2"))->click();
    Find::child<QSpinBox>(window, QStringLiteral("customSpinBox"))->setValue(1234);

    // The Enable boxes are disabled until a driver is read; their slots are what a click runs.
    QVERIFY(QMetaObject::invokeMethod(&window, "mtpFuncCheckboxSelected", Q_ARG(bool, true)));
    // The derating values go in after the slot enabled them; they become fields 4, 5 and 6 of
    // kCustomProfile (7.25, 4.5, 30).
    Find::child<QDoubleSpinBox>(window, QStringLiteral("MTPStartDoubleSpinBox"))->setValue(7.25);
    Find::child<QDoubleSpinBox>(window, QStringLiteral("MTPEndDoubleSpinBox"))->setValue(4.5);
    Find::child<QSpinBox>(window, QStringLiteral("MTPMinLevelSpinBox"))->setValue(30);

    // The CLO slot is invoked the same way before its table is typed in.
    QVERIFY(QMetaObject::invokeMethod(&window, "cloFuncCheckboxSelected", Q_ARG(bool, true)));
    typeIntoEdits(window, QStringLiteral("timerEdit_%1"), 1, {0, 5, 15, 30, 50, 70, 85, 100});
    // Times start at column 1 and levels at column 0; together they become fields 8 to 15 and 16
    // to 23.
    typeIntoEdits(window, QStringLiteral("levelEdit_%1"), 0, {100, 98, 95, 92, 88, 84, 80, 75});

    // Minimum-dim mode with 30, start 9 and end 0.8 becomes fields 26, 27 and 28.
    Find::child<QRadioButton>(window, QStringLiteral("minDimRadioButton"))->click();
    Find::child<QSpinBox>(window, QStringLiteral("minDimSpinBox"))->setValue(30);
    Find::child<QDoubleSpinBox>(window, QStringLiteral("startDimDoubleSpinBox"))->setValue(9.0);
    Find::child<QDoubleSpinBox>(window, QStringLiteral("endDimDoubleSpinBox"))->setValue(0.8);
    Find::child<QCheckBox>(window, QStringLiteral("smartDimCheckBox"))->click();

    // The smartcurve dialog exists as a top-level before it is ever shown, so its widgets can be
    // set directly.
    smartcurve *dialog = Find::topLevel<smartcurve>();
    // Override off, power-on 20:00 and the five steps become fields 29 to 40: 0, the hour 20, the
    // five levels, then the five durations.
    Find::child<QCheckBox>(*dialog, QStringLiteral("overrideCheckBox"))->setChecked(false);
    Find::child<QTimeEdit>(*dialog, QStringLiteral("timeEdit"))->setTime(QTime(20, 0));
    const QList<int> levels{90, 55, 40, 35, 85};
    const QList<double> durations{1.5, 2.5, 0.5, 3.5, 4.0};
    // Steps are numbered 1 to 5 in the widget names and 0 to 4 in the lists.
    for (int step = 1; step <= 5; ++step) {
        Find::child<QSpinBox>(*dialog, QStringLiteral("levelSpinBox%1").arg(step))->setValue(levels.at(step - 1));
        Find::child<QDoubleSpinBox>(*dialog, QStringLiteral("durationSpinBox%1").arg(step))
            ->setValue(durations.at(step - 1));
    }
}

bool isSaveConfirmation(const Prompt::Shown &shown)
{
    // The information box titled "Save Profile" that follows a save that succeeded.
    return shown.kind == QLatin1String("information") && shown.title == QLatin1String("Save Profile");
}

// The boxes shown, less the file dialogs and the confirmation of a save.
QList<Prompt::Shown> warningsShown()
{
    // Keeps only the boxes that report a problem or a mismatch: anything but the save and open
    // dialogs and the save confirmation.
    QList<Prompt::Shown> warnings;
    for (const Prompt::Shown &shown : Prompt::shown()) {
        if (shown.kind != QLatin1String("save") && shown.kind != QLatin1String("open") && !isSaveConfirmation(shown))
            warnings << shown;
    }
    return warnings;
}

QStringList kindsShown()
{
    // Kinds in the order shown, so a comparison checks both which boxes appeared and their
    // sequence.
    QStringList kinds;
    for (const Prompt::Shown &shown : Prompt::shown())
        kinds << shown.kind;
    return kinds;
}

// Makes folder the working directory until the returned guard goes out of scope.
auto enterFolder(const QString &folder)
{
    // The guard restores the previous directory when destroyed, so callers keep it in a named
    // variable; a discarded result would restore it at once.
    const QString previous = QDir::currentPath();
    QDir::setCurrent(folder);
    return qScopeGuard([previous] { QDir::setCurrent(previous); });
}

#ifdef Q_OS_LINUX
// The immutable flag refuses every change inside a folder, also to root (unlike permissions).
bool setImmutable(const QString &folder, bool immutable)
{
    // Opened read-only as a directory just to reach the flags ioctl; only the immutable bit is set
    // or cleared, the other flags kept.
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return false;
    int flags = 0;
    // Any failed step makes the result false, and the descriptor is closed either way; setting
    // this flag needs privileges many users lack, which the caller turns into a skip.
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        flags = immutable ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return done;
}
#endif

} // namespace

// Windows are opened on a SimulatedTool; saves and loads go through the toolbar actions with file
// names queued on the scripted dialogs, and results are read from the files, the recorded boxes,
// the captured trace and widget snapshots.
class ProfileFilesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // No programming interface: the window stays searching and nothing but the tests touches it.
        VirtualPortVariable::unset();
        NfcStateFile::unsetVariable();
        Prompt::setScripted(true);
        // Both constants must split into 42 parts, the count a good load traces first.
        QCOMPARE(kDefaultProfile.split(QLatin1Char(',')).size(), 42);
        QCOMPARE(kCustomProfile.split(QLatin1Char(',')).size(), 42);

        // The product list the slots rely on: index 0 is code 0, then 4101 to 4301 at indexes 1 to
        // 6.
        const auto window = openWindow();
        QList<int> codes;
        for (const ProductRecord &record : window->products())
            codes << record.modelCode;
        QCOMPARE(codes, (QList<int>{0, 4101, 4102, 4103, 4201, 4202, 4301}));
    }

    void init()
    {
        // Scripted again before each slot, and trace capture started so takeCaptured() sees only
        // lines from that slot.
        Prompt::setScripted(true);
        Trace::startCapture();
    }

    void cleanup()
    {
        Trace::stopCapture();
    }

    void defaultSettingsAreSavedAsOneLineOfFortyOneFields()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("defaults.txt"));
        const auto window = openWindow();

        saveTo(*window, path);

        // Only the save dialog and its confirmation appear, no warning.
        QCOMPARE(kindsShown(), (QStringList{"save", "information"}));
        const QByteArray content = contentOf(path);
        // The profile is one line without line ends, finishing with a comma.
        QVERIFY(!content.contains('\n') && !content.contains('\r'));
        QCOMPARE(QString::fromUtf8(content), kDefaultProfile);
        const QStringList fields = fieldsOf(path);
        QCOMPARE(fields.size(), 42);
        QCOMPARE(fields.last(), QString());
        // Fields 8 to 15 hold the CLO times and 16 to 23 the levels, as enterCustomSettings shows
        // against kCustomProfile.
        QCOMPARE(fields.mid(8, 8), (QStringList{"0", "10", "20", "40", "60", "80", "90", "100"}));
        QCOMPARE(fields.mid(16, 8), (QStringList{"100", "100", "100", "100", "100", "100", "100", "100"}));
    }

    // The proposal names the model shown (none for the first record, which is no model) and the
    // minute; the save then says where the file went.
    void proposedNameIsTheModelAndTheMinuteAndTheSaveIsConfirmed_data()
    {
        // product is the index chosen; model is the prefix expected in the proposed name, space
        // included, empty for index 0.
        QTest::addColumn<int>("product");
        QTest::addColumn<QString>("model");
        QTest::newRow("no model") << 0 << "";
        QTest::newRow("4102") << 2 << "4102 ";
        QTest::newRow("4301") << 6 << "4301 ";
    }

    void proposedNameIsTheModelAndTheMinuteAndTheSaveIsConfirmed()
    {
        QFETCH(int, product);
        QFETCH(QString, model);
        QTemporaryDir folder;
        const auto window = openWindow();
        selectProduct(*window, product);
        const QString path = folder.filePath(QStringLiteral("chosen name.txt"));

        // The proposed name has minute resolution, so the save is bracketed by two clock reads.
        const QDateTime before = QDateTime::currentDateTime();
        saveTo(*window, path);
        const QDateTime after = QDateTime::currentDateTime();

        const QList<Prompt::Shown> shown = Prompt::shown();
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown.at(0).kind, QString("save"));
        QCOMPARE(shown.at(0).title, QString("Choose or Enter Path of File"));
        // The proposal must be "Profile ", the model prefix, a "yyyy-MM-dd HHmm" stamp and ".txt";
        // the stamp is captured for the range check.
        const QRegularExpressionMatch proposal =
            QRegularExpression(QStringLiteral("^Profile %1(\\d{4}-\\d\\d-\\d\\d \\d{4})\\.txt$").arg(model))
                .match(shown.at(0).text);
        QVERIFY2(proposal.hasMatch(), qPrintable(shown.at(0).text));
        // With no model, "Profile " and the stamp still meet with a single space.
        QVERIFY(!shown.at(0).text.contains(QStringLiteral("  ")));
        const QDateTime minute = QDateTime::fromString(proposal.captured(1), QStringLiteral("yyyy-MM-dd HHmm"));
        QVERIFY(minute.isValid());
        // before is cut to its minute because the proposal drops seconds: a save begun at 14:37:52
        // proposes 1437, which is 14:37:00 and lies before before itself.
        const QDateTime firstMinute(before.date(), QTime(before.time().hour(), before.time().minute()));
        QVERIFY2(minute >= firstMinute && minute <= after, qPrintable(proposal.captured(1)));

        QVERIFY(isSaveConfirmation(shown.at(1)));
        // The confirmation names the path with native separators.
        QCOMPARE(shown.at(1).text, QStringLiteral("The profile is saved in %1.").arg(QDir::toNativeSeparators(path)));
        // Field 0 holds the chosen product's model code.
        QCOMPARE(fieldsOf(path).value(0), QString::number(window->products().at(product).modelCode));
    }

    // Saved under a relative name, the confirmation names the whole path.
    void confirmationNamesTheWholePath()
    {
        QTemporaryDir folder;
        const auto window = openWindow();
        {
            // The temporary folder is the working directory only for the save; the checks after
            // the block run from the original directory.
            const auto here = enterFolder(folder.path());
            saveTo(*window, QStringLiteral("relative.txt"));
        }
        // The second box is the confirmation; it must name the absolute path although only a
        // relative name was given.
        QCOMPARE(Prompt::shown().value(1).text,
                 QStringLiteral("The profile is saved in %1.")
                     .arg(QDir::toNativeSeparators(QDir(folder.path()).absoluteFilePath("relative.txt"))));
        QVERIFY(QFile::exists(folder.filePath(QStringLiteral("relative.txt"))));
    }

    // Files keep loading whatever they are called, also under the names proposed before.
    void fileUnderAnOldProposedNameLoads()
    {
        QTemporaryDir folder;
        // A name with a double space loads like any other; the content is kCustomProfile.
        const QString path = folder.filePath(QStringLiteral("Save  Profile_1797183246.txt"));
        QVERIFY(writeFile(path, kCustomProfile.toUtf8()));
        const auto window = openWindow();

        loadFrom(*window, path);

        // Only the open dialog shows, and the load sets product 3 and the custom current 1234.
        QVERIFY(warningsShown().isEmpty());
        QCOMPARE(Find::child<QComboBox>(*window, "driverComboBox")->currentIndex(), 3);
        QCOMPARE(Find::child<QSpinBox>(*window, "customSpinBox")->value(), 1234);
    }

    // With a driver on the tool, a profile of another model turns Read, Program and Reset off and
    // says why and how to have them back; a profile of the driver's model turns them on again.
    void profileOfAnotherModelThanTheDriverSaysWhy()
    {
        QTemporaryDir folder;
        const QString other = folder.filePath(QStringLiteral("4201.txt"));
        const QString own = folder.filePath(QStringLiteral("4102.txt"));
        QVERIFY(writeFile(other, withField(kCustomProfile, 0, "4201").toUtf8()));
        QVERIFY(writeFile(own, withField(kCustomProfile, 0, "4102").toUtf8()));
        // A 4102 driver with fwVersion set to 7, the same number given to readEnded below, is read
        // when the window opens.
        SimulatedTool driver({"--model", "4102", "--set", "fwVersion", "7"});
        const auto window = SimulatedWindow::create(driver);
        QVERIFY(TraceRecorder::waitUntil([&] { return SimulatedWindow::readEnded(*window, 7); }, 60000));
        QVERIFY(TraceRecorder::waitUntil(
            [&] { return window->driverSession().state() == DriverSession::State::DriverShown; }, 60000));
        // Enabled state of the three driver actions as one string, for compact comparisons.
        auto actionsOn = [&window] {
            QStringList states;
            for (const char *name : {"programAction", "readAction", "resetAction"})
                states << QStringLiteral("%1=%2").arg(name).arg(Find::child<QAction>(*window, QLatin1String(name))->isEnabled());
            return states.join(QLatin1Char(' '));
        };
        QCOMPARE(actionsOn(), QString("programAction=1 readAction=1 resetAction=1"));
        // Boxes from opening and reading are cleared so only the load's boxes count.
        Prompt::clearShown();

        loadFrom(*window, other);

        // Loading a 4201 profile with a 4102 on the tool turns the three actions off as soon as
        // the load returns.
        QCOMPARE(actionsOn(), QString("programAction=0 readAction=0 resetAction=0"));
        // The explanation box can appear after the load returns, so it is waited for.
        QVERIFY(TraceRecorder::waitUntil([] { return !warningsShown().isEmpty(); }, 10000));
        const QList<Prompt::Shown> told = warningsShown();
        QCOMPARE(told.size(), 1);
        QCOMPARE(told.at(0).kind, QString("information"));
        QCOMPARE(told.at(0).title, QString("Load Profile"));
        QCOMPARE(told.at(0).text,
                 QString("This profile is for SL-100-2800 100W Street Light Driver; the driver on the tool is "
                         "SL-060-1400 60W Street Light Driver. Read, Program and Reset stay off until they match: "
                         "load a profile for SL-060-1400 60W Street Light Driver, or choose SL-060-1400 60W Street "
                         "Light Driver as the LED Driver Module to read the driver again."));
        // The product box stays usable, since choosing the driver's model there is the other way
        // back the message names.
        QVERIFY(Find::child<QComboBox>(*window, "driverComboBox")->isEnabled());

        Prompt::clearShown();
        // A profile of the driver's own model turns the actions on again.
        loadFrom(*window, own);
        QCOMPARE(actionsOn(), QString("programAction=1 readAction=1 resetAction=1"));
        // Pending events are run so a box queued by this load would be recorded before checking
        // that none appeared.
        QCoreApplication::processEvents();
        QVERIFY(warningsShown().isEmpty());
    }

    void customSettingsSurviveARestart()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("custom.txt"));
        auto window = openWindow();
        enterCustomSettings(*window);
        QCOMPARE(window->cloTimes(), (QList<int>{0, 5, 15, 30, 50, 70, 85, 100}));
        QCOMPARE(window->cloLevels(), (QList<int>{100, 98, 95, 92, 88, 84, 80, 75}));
        // Taken before the save, without the held values, to compare with the reloaded window.
        const QStringList entered = settingsOf(snapshot(*window));

        saveTo(*window, path);
        // The save reproduces kCustomProfile byte for byte.
        QCOMPARE(QString::fromUtf8(contentOf(path)), kCustomProfile);
        QVERIFY(warningsShown().isEmpty());

        // The restart: the first window is gone before the next one reads the file.
        window.reset();
        window = openWindow();
        loadFrom(*window, path);
        QVERIFY(warningsShown().isEmpty());

        // After the reload every setting line matches the hand-set window; the checks below spell
        // out the main fields.
        QCOMPARE(settingsOf(snapshot(*window)), entered);
        MainWindow &loaded = *window;
        QCOMPARE(Find::child<QComboBox>(loaded, "driverComboBox")->currentIndex(), 3);
        QVERIFY(Find::child<QRadioButton>(loaded, "currentRadioBtn_2")->isChecked());
        QVERIFY(Find::child<QSpinBox>(loaded, "customSpinBox")->isEnabled());
        // Custom mode: the custom spin box enabled and the preset list disabled.
        QVERIFY(!Find::child<QComboBox>(loaded, "currentComboBox")->isEnabled());
        QCOMPARE(Find::child<QSpinBox>(loaded, "customSpinBox")->value(), 1234);
        QVERIFY(Find::child<QCheckBox>(loaded, "MTPCheckBox")->isChecked());
        QVERIFY(Find::child<QWidget>(loaded, "MTPGroupBox")->isEnabled());
        QCOMPARE(Find::child<QDoubleSpinBox>(loaded, "MTPStartDoubleSpinBox")->value(), 7.25);
        QCOMPARE(Find::child<QDoubleSpinBox>(loaded, "MTPEndDoubleSpinBox")->value(), 4.5);
        QCOMPARE(Find::child<QSpinBox>(loaded, "MTPMinLevelSpinBox")->value(), 30);
        QVERIFY(Find::child<QCheckBox>(loaded, "CLOCheckBox")->isChecked());
        QCOMPARE(loaded.cloTimes(), (QList<int>{0, 5, 15, 30, 50, 70, 85, 100}));
        QCOMPARE(loaded.cloLevels(), (QList<int>{100, 98, 95, 92, 88, 84, 80, 75}));
        QCOMPARE(Find::child<QLineEdit>(loaded, "timerEdit_6")->text(), QString("85"));
        QCOMPARE(Find::child<QLineEdit>(loaded, "levelEdit_7")->text(), QString("75"));
        QVERIFY(Find::child<QCheckBox>(loaded, "smartDimCheckBox")->isChecked());
        // With smart dimming on, the plain dim box is unchecked and its sub-group disabled.
        QVERIFY(!Find::child<QCheckBox>(loaded, "dimCheckBox")->isChecked());
        QVERIFY(!Find::child<QWidget>(loaded, "dimSubGroupBox")->isEnabled());
        QVERIFY(Find::child<QRadioButton>(loaded, "minDimRadioButton")->isChecked());
        QCOMPARE(Find::child<QSpinBox>(loaded, "minDimSpinBox")->value(), 30);
        QCOMPARE(Find::child<QDoubleSpinBox>(loaded, "startDimDoubleSpinBox")->value(), 9.0);
        QCOMPARE(Find::child<QDoubleSpinBox>(loaded, "endDimDoubleSpinBox")->value(), 0.8);
        const smartcurve *dialog = Find::topLevel<smartcurve>();
        QVERIFY(!dialog->isOutputOverride());
        QCOMPARE(dialog->powerOnHour(), 20);
        QCOMPARE(dialog->powerOnMinute(), 0);
        const QList<SmartDimStep> steps = dialog->steps();
        QCOMPARE(steps.size(), 5);
        const QList<int> levels{90, 55, 40, 35, 85};
        const QList<double> durations{1.5, 2.5, 0.5, 3.5, 4.0};
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(steps.at(i).level, levels.at(i));
            QCOMPARE(steps.at(i).duration, durations.at(i));
        }

        // The loaded product is shown, not chosen; the bar shows the held current.
        QCOMPARE(loaded.chosenProductIndex(), qint16(0));
        // The bar and CLO labels show the window's held values, 0 with no driver, not anything
        // from the file.
        QCOMPARE(Find::child<QProgressBar>(loaded, "progressBar")->format(), QString("0 mA"));
        QCOMPARE(Find::child<QLabel>(loaded, "cloTimeLabel")->text(), QString("Operation Time = 0 hours"));
        QCOMPARE(Find::child<QLabel>(loaded, "cloLevelLabel")->text(), QString("100% = 0 mA"));

        // The search for an interface goes on meanwhile; a failed try must not undo the load.
        const QStringList afterLoad = snapshot(loaded);
        // The spy counts ticks of detectTimer, each a search for an interface; at least one must
        // pass after the load.
        QSignalSpy searches(Find::child<LinkTimer>(loaded, "detectTimer"), &LinkTimer::timeout);
        QVERIFY(TraceRecorder::waitUntil([&] { return searches.count() >= 1; }, 15000));
        // No interface is linked, and the failed search left the snapshot unchanged.
        QCOMPARE(loaded.linkedInterface(), 0);
        QCOMPARE(snapshot(loaded), afterLoad);

        // Saving again keeps the shown product and every other field.
        const QString again = folder.filePath(QStringLiteral("again.txt"));
        // Field 0 comes out as 4103, the product shown, though the chosen index is still 0.
        saveTo(loaded, again);
        QCOMPARE(QString::fromUtf8(contentOf(again)), kCustomProfile);
    }

    void loadedScheduleIsWhatTheSmartDialogShows()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("custom.txt"));
        QVERIFY(writeFile(path, kCustomProfile.toUtf8()));
        const auto window = openWindow();
        loadFrom(*window, path);

        QStringList seen;
        // ModalAnswerer handles the smartcurve when it is shown modally; the handler records what
        // it shows and closes it with OK.
        ModalAnswerer answerer;
        answerer.expect<smartcurve>([&seen](smartcurve *) {
            smartcurve *dialog = Find::topLevel<smartcurve>();
            // The first item is 1 if the dialog is the active modal widget.
            seen << QString::number(QApplication::activeModalWidget() == dialog)
                 << QString::number(Find::child<QCheckBox>(*dialog, QStringLiteral("overrideCheckBox"))->isChecked())
                 << Find::child<QTimeEdit>(*dialog, QStringLiteral("timeEdit"))
                        ->time()
                        .toString(QStringLiteral("hh:mm"));
            for (int step = 1; step <= 5; ++step) {
                const QString level = QStringLiteral("levelSpinBox%1").arg(step);
                const QString duration = QStringLiteral("durationSpinBox%1").arg(step);
                seen << QString::number(Find::child<QSpinBox>(*dialog, level)->value())
                     << QString::number(Find::child<QDoubleSpinBox>(*dialog, duration)->value());
            }
            Find::child<QPushButton>(*dialog, QStringLiteral("okButton"))->click();
        });
        Find::child<QPushButton>(*window, "dimCurveButton")->click();

        // Modal, override off, 20:00, then level and duration per step; a duration of 4.0 prints
        // as "4".
        QCOMPARE(seen, (QStringList{"1", "0", "20:00", "90", "1.5", "55", "2.5", "40", "0.5", "35", "3.5", "85", "4"}));
    }

    void finalLineEndStillLoads_data()
    {
        QTest::addColumn<QByteArray>("ending");
        QTest::newRow("line feed") << QByteArray("\n");
        QTest::newRow("carriage return and line feed") << QByteArray("\r\n");
    }

    void finalLineEndStillLoads()
    {
        QFETCH(QByteArray, ending);
        QTemporaryDir folder;
        const QString plain = folder.filePath(QStringLiteral("plain.txt"));
        const QString edited = folder.filePath(QStringLiteral("edited.txt"));
        QVERIFY(writeFile(plain, kCustomProfile.toUtf8()));
        // Same profile plus a final line end.
        QVERIFY(writeFile(edited, kCustomProfile.toUtf8() + ending));

        auto window = openWindow();
        loadFrom(*window, plain);
        const QStringList fromPlain = snapshot(*window);
        window.reset();

        window = openWindow();
        // Drops earlier trace lines, so the first line captured is the load's part count: 42, the
        // line end adding no part.
        Trace::takeCaptured();
        loadFrom(*window, edited);
        QCOMPARE(Trace::takeCaptured().value(0), QString("42"));
        // Both windows show the same state, and the last duration is still 4.0, so the line end in
        // the empty last part left its neighbour intact.
        QCOMPARE(snapshot(*window), fromPlain);
        QCOMPARE(Find::topLevel<smartcurve>()->steps().last().duration, 4.0);
    }

    void partCountOtherThanFortyTwoChangesNothing_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("tracedCount");
        // Removing part 40, the last duration, leaves 41; appending "7," gives 43; an empty file
        // or text without commas splits into a single part.
        QStringList shorter = kCustomProfile.split(QLatin1Char(','));
        shorter.removeAt(40);
        QTest::newRow("41 parts") << shorter.join(QLatin1Char(',')).toUtf8() << "41";
        QTest::newRow("43 parts") << (kCustomProfile + QStringLiteral("7,")).toUtf8() << "43";
        QTest::newRow("empty file") << QByteArray() << "1";
        QTest::newRow("text without commas") << QByteArray("hello profile") << "1";
    }

    void partCountOtherThanFortyTwoChangesNothing()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, tracedCount);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("broken.txt"));
        QVERIFY(writeFile(path, content));
        const auto window = openWindow();
        // Product 2 is chosen so a load that went through would visibly change the snapshot.
        selectProduct(*window, 2);
        const QStringList before = snapshot(*window);

        Trace::takeCaptured();
        loadFrom(*window, path);

        // Nothing changes, the trace holds only the part count, and only the open dialog shows:
        // the file is dropped without a warning.
        QCOMPARE(snapshot(*window), before);
        QCOMPARE(Trace::takeCaptured(), QStringList{tracedCount});
        QCOMPARE(kindsShown(), QStringList{"open"});
    }

    void junkAndHugeFilesChangeNothing_data()
    {
        QTest::addColumn<QByteArray>("content");
        QByteArray junk;
        // Sixteen runs of every byte value 0 to 255, 4096 bytes in all.
        for (int round = 0; round < 16; ++round) {
            for (int byte = 0; byte < 256; ++byte)
                junk.append(static_cast<char>(byte));
        }
        QTest::newRow("binary junk") << junk;
        // A valid profile whose trailing part is padded past the size limit: read whole, it would load.
        QByteArray padded = kCustomProfile.toUtf8();
        // Pads to kOneMiB + 1 bytes in all, the spaces falling in the empty last part.
        padded.append(QByteArray(kOneMiB + 1 - padded.size(), ' '));
        QTest::newRow("profile padded past 1 MiB") << padded;
        // 4 MiB of commas, 4194304 bytes.
        QTest::newRow("4 MiB of commas") << QByteArray(4 * kOneMiB, ',');
    }

    void junkAndHugeFilesChangeNothing()
    {
        QFETCH(QByteArray, content);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("junk.bin"));
        QVERIFY(writeFile(path, content));
        const auto window = openWindow();
        selectProduct(*window, 2);
        const QStringList before = snapshot(*window);

        Trace::takeCaptured();
        loadFrom(*window, path);

        QCOMPARE(snapshot(*window), before);
        // No "productIndex = " line was traced, so the load stopped before looking up a product.
        QVERIFY(Trace::takeCaptured().filter(QStringLiteral("productIndex = ")).isEmpty());
        QCOMPARE(kindsShown(), QStringList{"open"});
    }

    void profilePaddedToExactlyTheLimitStillLoads()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("padded.txt"));
        QByteArray padded = kCustomProfile.toUtf8();
        // Exactly kOneMiB bytes, the padding inside the empty last part.
        padded.append(QByteArray(kOneMiB - padded.size(), ' '));
        QVERIFY(writeFile(path, padded));
        const auto window = openWindow();

        loadFrom(*window, path);

        QCOMPARE(Find::child<QComboBox>(*window, "driverComboBox")->currentIndex(), 3);
        QCOMPARE(Find::child<QSpinBox>(*window, "customSpinBox")->value(), 1234);
        QCOMPARE(Find::topLevel<smartcurve>()->steps().last().duration, 4.0);
    }

    void realNumbersAreWrittenShortAndReadBack_data()
    {
        QTest::addColumn<QString>("spinBox");
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("written");
        // Spin box, value, the field it is saved in and the text expected there: whole numbers
        // drop ".0", so 20.0 is written "20" and 2.0 "2".
        QTest::newRow("derating start 20.0") << "MTPStartDoubleSpinBox" << 20.0 << 4 << "20";
        QTest::newRow("derating end 4.5") << "MTPEndDoubleSpinBox" << 4.5 << 5 << "4.5";
        QTest::newRow("derating start 6.75") << "MTPStartDoubleSpinBox" << 6.75 << 4 << "6.75";
        QTest::newRow("start voltage 9.2") << "startDimDoubleSpinBox" << 9.2 << 27 << "9.2";
        QTest::newRow("end voltage 0.7") << "endDimDoubleSpinBox" << 0.7 << 28 << "0.7";
        QTest::newRow("end voltage 2.0") << "endDimDoubleSpinBox" << 2.0 << 28 << "2";
    }

    void realNumbersAreWrittenShortAndReadBack()
    {
        QFETCH(QString, spinBox);
        QFETCH(double, value);
        QFETCH(int, field);
        QFETCH(QString, written);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("real.txt"));
        auto window = openWindow();
        selectProduct(*window, 3); // the wide 0~10V range allows 9.2 and 0.7
        Find::child<QDoubleSpinBox>(*window, spinBox)->setValue(value);

        saveTo(*window, path);
        QCOMPARE(fieldsOf(path).value(field), written);

        window.reset();
        window = openWindow();
        loadFrom(*window, path);
        // The reloaded spin box holds exactly the value set, so the short text loses nothing.
        QCOMPARE(Find::child<QDoubleSpinBox>(*window, spinBox)->value(), value);
    }

    void powerOnHalfHourComesBackOnTheHour()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("evening.txt"));
        auto window = openWindow();
        // 18:30 is set, but only the hour is saved, field 30 reading "18".
        Find::child<QTimeEdit>(*Find::topLevel<smartcurve>(), QStringLiteral("timeEdit"))->setTime(QTime(18, 30));
        saveTo(*window, path);
        QCOMPARE(fieldsOf(path).value(30), QString("18"));

        window.reset();
        window = openWindow();
        // The second window starts at 21:45, so the load must overwrite hour and minute alike; it
        // comes back as 18:00.
        Find::child<QTimeEdit>(*Find::topLevel<smartcurve>(), QStringLiteral("timeEdit"))->setTime(QTime(21, 45));
        loadFrom(*window, path);
        QCOMPARE(Find::child<QTimeEdit>(*Find::topLevel<smartcurve>(), QStringLiteral("timeEdit"))->time(),
                 QTime(18, 0));
    }

    void presetCurrentIsStoredAsItemIndex_data()
    {
        QTest::addColumn<int>("savedProduct");
        QTest::addColumn<int>("item");
        QTest::addColumn<QString>("savedText");
        QTest::addColumn<QString>("loadedCode");
        QTest::addColumn<QString>("loadedText");
        // Saved product index, preset item, its text there, the code written into field 0 before
        // loading, and the text that item shows for that code.
        QTest::newRow("same product") << 2 << 5 << "950" << "4102" << "950";
        QTest::newRow("edited to a smaller product") << 2 << 5 << "950" << "4101" << "600";
        QTest::newRow("edited to a larger product") << 1 << 14 << "1050" << "4103" << "1750";
    }

    void presetCurrentIsStoredAsItemIndex()
    {
        QFETCH(int, savedProduct);
        QFETCH(int, item);
        QFETCH(QString, savedText);
        QFETCH(QString, loadedCode);
        QFETCH(QString, loadedText);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("preset.txt"));
        auto window = openWindow();
        selectProduct(*window, savedProduct);
        auto *presets = Find::child<QComboBox>(*window, "currentComboBox");
        presets->setCurrentIndex(item);
        QCOMPARE(presets->currentText(), savedText);

        saveTo(*window, path);
        const QStringList fields = fieldsOf(path);
        // Field 1 is 0 with the preset list (1 in kCustomProfile, saved in custom mode), and field
        // 2 holds the item index, not the current shown.
        QCOMPARE(fields.value(1), QString("0"));
        QCOMPARE(fields.value(2), QString::number(item));
        // Only the model code is rewritten, so the stored index is applied to another product's
        // preset list.
        QVERIFY(writeFile(path, withField(QString::fromUtf8(contentOf(path)), 0, loadedCode).toUtf8()));

        // The loading window is in custom mode: the load switches it back to the preset list.
        window.reset();
        window = openWindow();
        // The loading window is put in custom mode first, so the switch back to presets comes from
        // the load.
        Find::child<QRadioButton>(*window, "currentRadioBtn_2")->click();
        loadFrom(*window, path);
        presets = Find::child<QComboBox>(*window, "currentComboBox");
        QVERIFY(Find::child<QRadioButton>(*window, "currentRadioBtn_1")->isChecked());
        QVERIFY(presets->isEnabled());
        QVERIFY(!Find::child<QSpinBox>(*window, "customSpinBox")->isEnabled());
        QCOMPARE(presets->currentIndex(), item);
        // The same item position in another list: index 5 shows 600 on 4101, and index 14 shows
        // 1750 on 4103.
        QCOMPARE(presets->currentText(), loadedText);
    }

    void productOfTheProfileDecidesTheLinkedState_data()
    {
        QTest::addColumn<int>("chosen");
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("shown");
        QTest::addColumn<bool>("linked");
        QTest::addColumn<QString>("currents");
        QTest::newRow("the chosen product") << 2 << "4102" << 2 << true << "700 ~ 1400";
        QTest::newRow("another product") << 2 << "4201" << 4 << false << "1400 ~ 2800";
        QTest::newRow("the first record, chosen at start-up") << 0 << "0" << 0 << true << "350 ~ 1400";
    }

    void productOfTheProfileDecidesTheLinkedState()
    {
        QFETCH(int, chosen);
        QFETCH(QString, code);
        QFETCH(int, shown);
        QFETCH(bool, linked);
        QFETCH(QString, currents);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("product.txt"));
        QVERIFY(writeFile(path, withField(kCustomProfile, 0, code).toUtf8()));
        const auto window = openWindow();
        if (chosen != 0)
            selectProduct(*window, chosen);

        Trace::takeCaptured();
        loadFrom(*window, path);

        for (const char *name : {"programAction", "readAction", "resetAction"})
            QCOMPARE(Find::child<QAction>(*window, QLatin1String(name))->isEnabled(), linked);
        auto *driverBox = Find::child<QComboBox>(*window, "driverComboBox");
        // The product box is enabled exactly when the actions are off.
        QCOMPARE(driverBox->isEnabled(), !linked);
        QCOMPARE(driverBox->currentIndex(), shown);
        // The chosen index is unchanged by the load.
        QCOMPARE(window->chosenProductIndex(), qint16(chosen));
        QCOMPARE(Find::child<QLabel>(*window, "infoCurrentLabel")->text(), currents);
        QCOMPARE(Find::child<QProgressBar>(*window, "progressBar")->format(), QString("0 mA"));

        // The trace is "42", then one productIndex line per record scanned from index 0 up to the
        // match; for 4201 at index 4 that is codes 0, 4101, 4102, 4103 and 4201.
        QStringList expectedTrace{"42"};
        for (int i = 0; i <= shown; ++i)
            expectedTrace << QStringLiteral("productIndex = %1").arg(window->products().at(i).modelCode);
        QCOMPARE(Trace::takeCaptured(), expectedTrace);

        const QString again = folder.filePath(QStringLiteral("again.txt"));
        saveTo(*window, again);
        // A new save writes the loaded code back in field 0.
        QCOMPARE(fieldsOf(again).value(0), code);
    }

    void unknownModelCodeKeepsTheProductAndAppliesTheRest_data()
    {
        QTest::addColumn<QString>("code");
        QTest::newRow("no record has it") << "9999";
        // Beyond signed 16 bits: neither the first record's 0 nor a record with the low 16 bits.
        QTest::newRow("70000") << "70000";
        QTest::newRow("40000") << "40000";
        // 69637 is 65536 + 4101.
        QTest::newRow("69637, 4101 in its low 16 bits") << "69637";
    }

    void unknownModelCodeKeepsTheProductAndAppliesTheRest()
    {
        QFETCH(QString, code);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("unknown.txt"));
        QVERIFY(writeFile(path, withField(kCustomProfile, 0, code).toUtf8()));
        const auto window = openWindow();
        selectProduct(*window, 2);
        // The product display: labels, bar, preset list, linked state and the chosen index.
        auto productView = [](MainWindow &shown) {
            QStringList view;
            for (const char *name : {"driverComboBox", "infoVoltageLabel", "infoCurrentLabel", "infoPowerLabel",
                                     "infoDimLabel", "progressBar", "currentComboBox"})
                view << widgetValue(Find::child<QWidget>(shown, QLatin1String(name)));
            for (const char *name : {"programAction", "readAction", "resetAction"})
                view << QString::number(Find::child<QAction>(shown, QLatin1String(name))->isEnabled());
            view << QString::number(Find::child<QComboBox>(shown, "driverComboBox")->isEnabled())
                 << QString::number(shown.chosenProductIndex());
            return view;
        };
        const QStringList before = productView(*window);
        // The product box's value begins with its index, 2.
        QVERIFY(before.value(0).startsWith(QLatin1String("2 of [")));

        Trace::takeCaptured();
        loadFrom(*window, path);

        QCOMPARE(productView(*window), before);
        // The count line plus one productIndex line per record, all scanned with no match: 1 + 7 =
        // 8 lines.
        QCOMPARE(Trace::takeCaptured().size(), 1 + window->products().size());
        // The rest of the profile still applies to the product kept.
        QVERIFY(Find::child<QRadioButton>(*window, "currentRadioBtn_2")->isChecked());
        QCOMPARE(Find::child<QSpinBox>(*window, "customSpinBox")->value(), 1234);
        QVERIFY(Find::child<QCheckBox>(*window, "MTPCheckBox")->isChecked());
        QCOMPARE(Find::child<QDoubleSpinBox>(*window, "MTPEndDoubleSpinBox")->value(), 4.5);
        QCOMPARE(window->cloLevels(), (QList<int>{100, 98, 95, 92, 88, 84, 80, 75}));
        QVERIFY(Find::child<QCheckBox>(*window, "smartDimCheckBox")->isChecked());
        QCOMPARE(Find::child<QSpinBox>(*window, "minDimSpinBox")->value(), 30);
        // The narrow 0~10V range of the shown product clamps the stored voltages.
        QCOMPARE(Find::child<QDoubleSpinBox>(*window, "startDimDoubleSpinBox")->value(), 8.5);
        QCOMPARE(Find::child<QDoubleSpinBox>(*window, "endDimDoubleSpinBox")->value(), 1.2);
        // The smart schedule applies as stored.
        QCOMPARE(Find::topLevel<smartcurve>()->powerOnHour(), 20);
        QCOMPARE(Find::topLevel<smartcurve>()->steps().at(1).level, 55);
    }

    void modelCodeIsWrittenAsSignedSixteenBits()
    {
        QTemporaryDir folder;
        // Written into the folder before a window opens there, so that window's product list has
        // just these two records, the second with code 40000.
        QVERIFY(writeFile(folder.filePath(QStringLiteral("Product List_Norv.txt")),
                          "Model Code,Product Name,Power (W),Max Current (mA),Min Current (mA),Reserved,Min Dim (%),"
                          "Max Voltage (V),Min Voltage (V),Dim Range\n"
                          "0,Not identified - choose a model,0,1400,350,0,10,54.0,27.0,0\n"
                          "40000,SL-999-2800 Wide Code Driver,100,2800,1400,0,10,56.0,28.0,0\n"));
        const QString path = folder.filePath(QStringLiteral("wide.txt"));
        // The guard lives only inside the lambda; the window has finished opening, list read,
        // before the directory is restored.
        auto openInFolder = [&folder] {
            const auto here = enterFolder(folder.path());
            return openWindow();
        };

        auto window = openInFolder();
        QCOMPARE(window->products().size(), 2);
        selectProduct(*window, 1);
        saveTo(*window, path);
        // 40000 does not fit signed 16 bits and is saved as 40000 - 65536 = -25536.
        QCOMPARE(fieldsOf(path).value(0), QString("-25536"));

        window.reset();
        window = openInFolder();
        // Read back, -25536 finds the 40000 record again at index 1.
        loadFrom(*window, path);
        QCOMPARE(Find::child<QComboBox>(*window, "driverComboBox")->currentIndex(), 1);
        QCOMPARE(Find::child<QLabel>(*window, "infoCurrentLabel")->text(), QString("1400 ~ 2800"));
    }

    void saveUnderARegularFileShowsErrorAndWritesNothing()
    {
        QTemporaryDir folder;
        const QString blocker = folder.filePath(QStringLiteral("afile"));
        // A regular file takes the place of the folder the profile would go in.
        QVERIFY(writeFile(blocker, "not a folder"));
        const QString path = blocker + QStringLiteral("/profile.txt");
        const auto window = openWindow();

        saveTo(*window, path);

        const QList<Prompt::Shown> warnings = warningsShown();
        QCOMPARE(warnings.size(), 1);
        QCOMPARE(warnings.at(0).kind, QString("warning"));
        QCOMPARE(warnings.at(0).title, QString("Error"));
        // The error starts with the native path and a line break, then a reason ending in a full
        // stop; the size check makes sure the reason is not empty.
        const QString prefix = QStringLiteral("Cannot write file %1:\n").arg(QDir::toNativeSeparators(path));
        QVERIFY2(warnings.at(0).text.startsWith(prefix), qPrintable(warnings.at(0).text));
        QVERIFY(warnings.at(0).text.endsWith(QLatin1Char('.')));
        QVERIFY(warnings.at(0).text.size() > prefix.size() + 1);
        // The blocking file keeps its content and the folder gains no entry.
        QCOMPARE(contentOf(blocker), QByteArray("not a folder"));
        QCOMPARE(QDir(folder.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{"afile"});
    }

    void saveIntoAnUnwritableFolderKeepsTheEarlierFile()
    {
#ifdef Q_OS_LINUX
        QTemporaryDir folder;
        const QString locked = folder.filePath(QStringLiteral("locked"));
        QVERIFY(QDir().mkdir(locked));
        const QString path = locked + QStringLiteral("/profile.txt");
        // An earlier profile is in place before the folder is locked.
        QVERIFY(writeFile(path, kDefaultProfile.toUtf8()));
        // Skipped where the flag cannot be set, as without the needed privilege.
        if (!setImmutable(locked, true))
            QSKIP("this file system or user cannot make a folder immutable");
        // The guard clears the flag at every exit, so QTemporaryDir can remove the folder.
        const auto unlock = qScopeGuard([&locked] { setImmutable(locked, false); });
        // Skipped too if a new file can still be made in the folder.
        if (QFile(locked + QStringLiteral("/probe")).open(QIODevice::WriteOnly))
            QSKIP("the immutable folder still accepts new files");
        const auto window = openWindow();
        enterCustomSettings(*window);

        saveTo(*window, path);

        const QList<Prompt::Shown> warnings = warningsShown();
        QCOMPARE(warnings.size(), 1);
        QCOMPARE(warnings.at(0).title, QString("Error"));
        QVERIFY2(warnings.at(0).text.startsWith(QStringLiteral("Cannot write file %1:\n").arg(QDir::toNativeSeparators(path))),
                 qPrintable(warnings.at(0).text));
        // The earlier file is intact and no new entry, hidden ones included, is left beside it.
        QCOMPARE(QString::fromUtf8(contentOf(path)), kDefaultProfile);
        QCOMPARE(QDir(locked).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden), QStringList{"profile.txt"});
#else
        QSKIP("needs the immutable folder flag of Linux");
#endif
    }

    void cancelledSaveWritesNothing()
    {
        QTemporaryDir folder;
        const auto window = openWindow();
        {
            // The proposed name is relative: a save would land in the working directory.
            const auto here = enterFolder(folder.path());
            // No name is queued before the trigger, so the save dialog returns none.
            Find::child<QAction>(*window, "saveAction")->trigger();
        }
        QCOMPARE(kindsShown(), QStringList{"save"});
        QVERIFY(QDir(folder.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden).isEmpty());
    }

    void cancelledLoadChangesNothing()
    {
        const auto window = openWindow();
        selectProduct(*window, 2);
        const QStringList before = snapshot(*window);
        // The trace is emptied so any line from the load would show.
        Trace::takeCaptured();

        // Likewise, no name is queued for the open dialog.
        Find::child<QAction>(*window, "loadAction")->trigger();

        QCOMPARE(snapshot(*window), before);
        QCOMPARE(kindsShown(), QStringList{"open"});
        QCOMPARE(Prompt::shown().at(0).title, QString());
        // Nothing traced: the load ended before counting parts.
        QVERIFY(Trace::takeCaptured().isEmpty());
    }

    void unreadableFileShowsCannotRead_data()
    {
        QTest::addColumn<QString>("relativePath");
        QTest::newRow("missing file") << "missing.txt";
        QTest::newRow("a folder") << "folder";
        QTest::newRow("under a regular file") << "afile/profile.txt";
    }

    void unreadableFileShowsCannotRead()
    {
        QFETCH(QString, relativePath);
        QTemporaryDir folder;
        QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("folder")));
        QVERIFY(writeFile(folder.filePath(QStringLiteral("afile")), kCustomProfile.toUtf8()));
        const QString path = folder.filePath(relativePath);
        // Opening with the same mode proves the path unreadable, and this errorString is the
        // reason the box must show.
        QFile probe(path);
        QVERIFY(!probe.open(QIODevice::ReadOnly | QIODevice::Text));
        const auto window = openWindow();
        selectProduct(*window, 2);
        const QStringList before = snapshot(*window);
        Trace::takeCaptured();

        loadFrom(*window, path);

        const QList<Prompt::Shown> warnings = warningsShown();
        QCOMPARE(warnings.size(), 1);
        QCOMPARE(warnings.at(0).kind, QString("warning"));
        QCOMPARE(warnings.at(0).title, QString("Error"));
        // The message is the native path, a line break and that reason with a full stop.
        QCOMPARE(warnings.at(0).text,
                 QStringLiteral("Cannot read file %1:\n%2.").arg(QDir::toNativeSeparators(path), probe.errorString()));
        // The window is unchanged after the refused read.
        QCOMPARE(snapshot(*window), before);
        QVERIFY(Trace::takeCaptured().isEmpty());
    }
};

QTEST_MAIN(ProfileFilesTest)
#include "tst_gui_ProfileFiles.moc"

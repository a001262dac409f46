// The station in the window: an operator signs in, opens a work order, and programs each unit
// after its label is scanned into the batch view's field (typed keys ending with Enter, as a
// keyboard scanner sends them). The record carries the unit, operator, order and recipe; the
// settings stay locked unless the service password unlocks them; an idle shift ends.
#include "app/HeadTile.h"
#include "app/MainWindow.h"
#include "cfx/CfxEndpoint.h"
#include "base/ToolSettings.h"
#include "dialogs/ProductionLog.h"
#include "dialogs/Prompt.h"
#include "dialogs/SignInView.h"
#include "dialogs/WorkOrderView.h"
#include "dialogs/programView.h"
#include "link/DriverSession.h"
#include "records/ProductionRecord.h"
#include "station/StationDesk.h"
#include "station/StationHead.h"
#include "station/StationPipeline.h"
#include "support-gui/Find.h"
#include "support-gui/ModalAnswerer.h"
#include "support-gui/SimulatedWindow.h"
#include "support/CfxCaller.h"
#include "support/FactoryPassword.h"
#include "support/PrintedLabels.h"
#include "support/RecordDatabase.h"
#include "support/SampleProfiles.h"
#include "support/SettingsSandbox.h"
#include "support/SimulatedTool.h"
#include "support/TraceRecorder.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QRadioButton>
#include <QScopeGuard>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QHostAddress>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace {
const int kWaitMs = 60000;
const QString kOrderProfile = QStringLiteral("order.txt");
}

class StationWindowTest : public QObject
{
    Q_OBJECT

private:
    SettingsSandbox settings;
    QTemporaryDir folder;

    // A window on a driver of model 4102, its record in a file of its own.
    struct Station
    {
        std::unique_ptr<SimulatedTool> driver;
        std::unique_ptr<ProductionRecord> record;
        std::unique_ptr<MainWindow> window;
    };

    // serverPort: a line's server at that port of this machine; 0: none.
    Station openStation(const QString &recordName, const QStringList &moreDriverOptions = {}, quint16 serverPort = 0)
    {
        Station station;
        station.driver = std::make_unique<SimulatedTool>(QStringList{"--model", "4102"} + moreDriverOptions);
        RecordSettings where;
        where.file = folder.filePath(recordName);
        if (serverPort != 0) {
            where.serverHost = QStringLiteral("127.0.0.1");
            where.serverPort = serverPort;
        }
        where.station = QStringLiteral("line 2");
        where.operatorName = QStringLiteral("root");
        station.record = std::make_unique<ProductionRecord>(where);
        MainWindow::Link link = SimulatedWindow::linkOf(*station.driver);
        link.record = station.record.get();
        station.window = std::make_unique<MainWindow>(link);
        return station;
    }

    static void useSettings(const QVariantMap &values)
    {
        QSettings stored(ToolSettings::organisation(), ToolSettings::application());
        stored.clear();
        for (auto entry = values.begin(); entry != values.end(); ++entry)
            stored.setValue(entry.key(), entry.value());
    }

    QString orderProfile()
    {
        const QString path = folder.filePath(kOrderProfile);
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(SampleProfiles::model4102().toText().toUtf8());
        return path;
    }

    static QString hashOf(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly)
                   ? QString::fromLatin1(QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex())
                   : QString();
    }

    // Types into a field and presses Enter, as a keyboard scanner does.
    static void typeAndEnter(QWidget *field, const QString &text)
    {
        QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Return);
    }

    static bool signIn(MainWindow &window, const QString &nameOrBadge)
    {
        Find::child<QAction>(window, "signInAction")->trigger();
        SignInView *view = Find::topLevel<SignInView>();
        typeAndEnter(Find::child<QLineEdit>(view, "operatorEdit"), nameOrBadge);
        return !view->isVisible();
    }

    // Fills the work order dialog and presses OK; the text of its error line afterwards.
    static QString openOrder(MainWindow &window, const QString &number, const QString &profile, int quantity,
                             bool rework = false)
    {
        QAction *action = Find::child<QAction>(window, "openOrderAction");
        if (!action->isEnabled())
            return QStringLiteral("(not offered)");
        action->trigger();
        WorkOrderView *view = Find::topLevel<WorkOrderView>();
        Find::child<QLineEdit>(view, "numberEdit")->setText(number);
        Find::child<QLineEdit>(view, "profileEdit")->setText(profile);
        Find::child<QSpinBox>(view, "quantitySpin")->setValue(quantity);
        Find::child<QCheckBox>(view, "reworkCheck")->setChecked(rework);
        view->accept();
        const QString error = Find::child<QLabel>(view, "errorLabel")->text();
        if (view->isVisible() && error.isEmpty())
            return QStringLiteral("the dialog stayed open without a word");
        view->hide();
        return error;
    }

    static QLineEdit *serialField() { return Find::child<QLineEdit>(Find::topLevel<programView>(), "serialEdit"); }
    static QString unitMessage() { return Find::child<QLabel>(Find::topLevel<programView>(), "unitLabel")->text(); }

    static bool waitForBatchState(MainWindow &window, int state)
    {
        return TraceRecorder::waitUntil([&] { return window.currentBatchState() == state; }, kWaitMs);
    }

    // The driver is taken off and the next one put on.
    static bool nextDriver(SimulatedTool &driver, MainWindow &window)
    {
        return driver.send("silent on") && waitForBatchState(window, 4) && driver.send("silent off");
    }

    // Ann signs in, opens the order on the sample profile and presses Program: the series waits
    // for the first unit.
    bool beginSeries(MainWindow &window, const QString &number, int quantity)
    {
        if (!TraceRecorder::waitUntil([&] { return SimulatedWindow::readEnded(window, 3); }, kWaitMs) || !signIn(window, "Ann")
            || !openOrder(window, number, orderProfile(), quantity).isEmpty())
            return false;
        Find::child<QAction>(window, "programAction")->trigger();
        return waitForBatchState(window, 4);
    }

    static HeadTile *onlyTile()
    {
        const QList<HeadTile *> tiles = Find::topLevel<programView>()->findChildren<HeadTile *>();
        return tiles.size() == 1 ? tiles.first() : nullptr;
    }

    static QString tileText(const char *label) { return Find::child<QLabel>(onlyTile(), label)->text(); }

    // The colour the tile is drawn in, beside its texts.
    static QColor drawnColour(HeadTile *tile)
    {
        return tile->grab().toImage().pixelColor(4, tile->height() / 2);
    }

    static QString batchText(const char *label) { return Find::child<QLabel>(Find::topLevel<programView>(), label)->text(); }

    static QStringList events(const QString &file)
    {
        RecordDatabase record(file);
        return record.column("SELECT operator || ' | ' || event || ' | ' || work_order FROM station_events ORDER BY id");
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(settings.enter());
        QVERIFY(folder.isValid());
        Prompt::setScripted(true);
    }

    void cleanup()
    {
        Prompt::clearShown();
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (qobject_cast<QDialog *>(widget))
                widget->hide();
    }

    // The whole series: a badge signs in, an order opens and locks the settings, each scanned
    // unit is programmed once, a unit that passed and a complete order are refused in words,
    // and every run and event is recorded with who, what and which recipe.
    void scannedUnitsAreProgrammedOnceAndRecorded()
    {
        useSettings({{"station/operators", QStringList{"Ann Smith", "B-7=Bo Lee"}}});
        Station station = openStation("series.sqlite");
        MainWindow &window = *station.window;
        QVERIFY(TraceRecorder::waitUntil([&] { return SimulatedWindow::readEnded(window, 3); }, kWaitMs));

        QVERIFY(!signIn(window, "Mallory"));
        QCOMPARE(Find::child<QLabel>(Find::topLevel<SignInView>(), "errorLabel")->text(),
                 QString("Mallory is not an operator of this station (the setting station/operators)"));
        Find::topLevel<SignInView>()->hide();
        QVERIFY(signIn(window, "B-7"));
        QCOMPARE(window.stationDesk().signedInOperator(), QString("Bo Lee"));

        const QString profile = orderProfile();
        QCOMPARE(openOrder(window, "WO-7", profile, 2), QString());
        for (const char *panel : {"currentGroupBox", "dimGroupBox", "MTPGroupBox", "CLOGroupBox"})
            QVERIFY2(!Find::child<QGroupBox>(window, panel)->isEnabled(), panel);
        QVERIFY(!Find::child<QAction>(window, "loadAction")->isEnabled());
        // The order's count comes from the record in the background.
        QVERIFY(TraceRecorder::waitUntil([&] {
            return Find::child<QLabel>(window, "stationStatusLabel")->text()
                   == QString("Operator Bo Lee · Work order WO-7: 0 of 2 units · settings locked");
        }, kWaitMs));

        // The driver on the tool waits for its unit's scan.
        Find::child<QAction>(window, "programAction")->trigger();
        QVERIFY(waitForBatchState(window, 4));
        QCOMPARE(Find::topLevel<programView>()->focusWidget(), serialField());
        QCOMPARE(unitMessage(), QString("Scan the first unit's label."));
        QVERIFY(!TraceRecorder::waitUntil([&] { return window.currentBatchState() != 4; }, 5000));

        typeAndEnter(serialField(), "SN-0001");
        QVERIFY(waitForBatchState(window, 1));
        QCOMPARE(serialField()->text(), QString());
        QVERIFY(nextDriver(*station.driver, window));
        typeAndEnter(serialField(), "SN-0001");
        QVERIFY2(TraceRecorder::waitUntil([&] { return unitMessage().startsWith("SN-0001 refused: unit SN-0001 passed before, on "); },
                                          kWaitMs),
                 qPrintable(unitMessage()));
        typeAndEnter(serialField(), "not a serial!");
        QVERIFY2(unitMessage().startsWith("not a serial! refused: "), qPrintable(unitMessage()));
        QCOMPARE(window.currentBatchState(), 4);
        typeAndEnter(serialField(), "SN-0002");
        QVERIFY(waitForBatchState(window, 1));
        QVERIFY(nextDriver(*station.driver, window));
        QVERIFY(TraceRecorder::waitUntil([&] {
            return Find::child<QLabel>(window, "stationStatusLabel")->text()
                   == QString("Operator Bo Lee · Work order WO-7: 2 of 2 units · settings locked");
        }, kWaitMs));
        QCOMPARE(unitMessage(), QString("Work order WO-7 is complete: 2 of 2 units made."));
        typeAndEnter(serialField(), "SN-0003");
        QCOMPARE(unitMessage(), QString("SN-0003 refused: Work order WO-7 is complete: no more units are taken."));

        QTest::keyClick(Find::topLevel<programView>(), Qt::Key_Escape);
        QVERIFY(!window.driverSession().isBatchOpen());
        QVERIFY(!window.stationDesk().isSeriesOpen());
        Find::child<QAction>(window, "closeOrderAction")->trigger();
        QVERIFY(Find::child<QGroupBox>(window, "currentGroupBox")->isEnabled());

        QVERIFY2(station.record->flush(10000), qPrintable(station.record->lastError()));
        RecordDatabase record(station.record->settings().file);
        QCOMPARE(record.column("SELECT unit_serial || ' ' || work_order || ' ' || recipe_hash || ' ' || operator "
                               "|| ' ' || result FROM runs WHERE action = 'program' ORDER BY id"),
                 (QStringList{QString("SN-0001 WO-7 %1 Bo Lee ok").arg(hashOf(profile)),
                              QString("SN-0002 WO-7 %1 Bo Lee ok").arg(hashOf(profile))}));
        // Each refused scan is part of the record, with what was scanned.
        QCOMPARE(events(station.record->settings().file),
                 (QStringList{"Bo Lee | signed in | ", "Bo Lee | work order opened | WO-7",
                              "Bo Lee | scan refused | WO-7", "Bo Lee | scan refused | WO-7",
                              "Bo Lee | scan refused | WO-7", "Bo Lee | work order closed | WO-7"}));
        QCOMPARE(record.column("SELECT unit_serial FROM station_events WHERE event = 'scan refused' ORDER BY id"),
                 (QStringList{"SN-0001", "not a serial!", "SN-0003"}));
    }

    // The factory's MES locks the window's station over its request endpoint: the scanned unit is
    // refused with the lock's reason on the head's tile, the batch view and the status line; once
    // unlocked, the next unit is made.
    void mesLockRefusesScansUntilUnlocked()
    {
        const QString credentials = folder.filePath("mes-credentials");
        {
            QFile file(credentials);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("user=mes\npassword=Window-Pa55-9\n");
            file.close();
            QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
        }
        const QString handle = QStringLiteral("Corvane.ledconfig.GUI1");
        useSettings({{"cfx/listen", "127.0.0.1:0"}, {"cfx/credentials", credentials}, {"cfx/handle", handle}});
        const auto forget = qScopeGuard([] { useSettings({}); });
        Station station = openStation("mes-lock.sqlite");
        MainWindow &window = *station.window;
        QVERIFY2(window.mesRequests().isListening(), qPrintable(window.mesRequests().problem()));
        QVERIFY(beginSeries(window, "WO-M", 1));
        const CfxCaller mes(window.mesRequests().port(), handle, credentials);

        const CfxCall locked =
            mes.send(CfxCaller::request("CFX.ResourcePerformance.LockStationRequest", {{"Reason", "QualityIssue"}}));
        QVERIFY2(locked.exitCode == 0, qPrintable(locked.err));
        const QString reason = QStringLiteral("Station locked by the MES: QualityIssue");
        QVERIFY2(Find::child<QLabel>(window, "stationStatusLabel")->text().endsWith(" · " + reason),
                 qPrintable(Find::child<QLabel>(window, "stationStatusLabel")->text()));
        typeAndEnter(serialField(), "SN-0001");
        QCOMPARE(unitMessage(), "SN-0001 refused: " + reason);
        QCOMPARE(tileText("resultLabel"), reason);
        QCOMPARE(window.currentBatchState(), 4);
        QVERIFY2(batchText("seriesCountLabel").contains("1 refused"), qPrintable(batchText("seriesCountLabel")));

        QVERIFY(mes.send(CfxCaller::request("CFX.ResourcePerformance.UnlockStationRequest")).exitCode == 0);
        QVERIFY(!Find::child<QLabel>(window, "stationStatusLabel")->text().contains("locked by the MES"));
        typeAndEnter(serialField(), "SN-0002");
        QVERIFY(waitForBatchState(window, 1));
        QVERIFY(TraceRecorder::waitUntil([&] { return window.stationDesk().unitsMade() == 1; }, kWaitMs));

        QVERIFY2(station.record->flush(10000), qPrintable(station.record->lastError()));
        RecordDatabase record(station.record->settings().file);
        QCOMPARE(record.column("SELECT unit_serial || ' ' || result FROM runs WHERE action = 'program'"),
                 QStringList{"SN-0002 ok"});
        QCOMPARE(record.column("SELECT event || ': ' || detail FROM station_events WHERE event LIKE 'station%' "
                               "OR event = 'scan refused' ORDER BY id"),
                 (QStringList{"station locked: QualityIssue", "scan refused: " + reason,
                              "station unlocked: QualityIssue"}));
    }

    // Each state of a head has the tile's colour it is told by: green only for a unit that passed.
    void tileColourFollowsTheHeadsState_data()
    {
        QTest::addColumn<StationHead::State>("state");
        QTest::addColumn<HeadTile::Tone>("tone");
        QTest::newRow("idle") << StationHead::State::Idle << HeadTile::Tone::Idle;
        QTest::newRow("waiting") << StationHead::State::Waiting << HeadTile::Tone::Busy;
        QTest::newRow("checking") << StationHead::State::Checking << HeadTile::Tone::Busy;
        QTest::newRow("admitted") << StationHead::State::Admitted << HeadTile::Tone::Busy;
        QTest::newRow("programming") << StationHead::State::Programming << HeadTile::Tone::Busy;
        QTest::newRow("passed") << StationHead::State::Passed << HeadTile::Tone::Passed;
        QTest::newRow("not passed") << StationHead::State::Failed << HeadTile::Tone::NotPassed;
        QTest::newRow("refused") << StationHead::State::Refused << HeadTile::Tone::NotPassed;
        QTest::newRow("tool gone") << StationHead::State::ToolGone << HeadTile::Tone::Idle;
    }

    void tileColourFollowsTheHeadsState()
    {
        QFETCH(StationHead::State, state);
        QFETCH(HeadTile::Tone, tone);
        QCOMPARE(HeadTile::toneOf(state), tone);
    }

    // The batch view of a series has a tile for the head: a unit that passed turns it green with
    // its serial, a unit refused turns it red with the whole reason; the counts are the series';
    // the order complete offers to close it, and the next order's counts start at 0.
    void tilesTellEachUnitAndTheCompleteOrderCloses()
    {
        useSettings({});
        Station station = openStation("tiles.sqlite");
        MainWindow &window = *station.window;
        QVERIFY(beginSeries(window, "WO-20", 2));
        HeadTile *tile = onlyTile();
        QVERIFY(tile);
        QVERIFY(tile->isVisible());
        QCOMPARE(tileText("stateLabel"), QString("waiting for a unit"));
        QCOMPARE(tile->tone(), HeadTile::Tone::Busy);
        auto *closeButton = Find::child<QPushButton>(Find::topLevel<programView>(), "closeOrderBtn");
        QVERIFY(!closeButton->isVisible());

        typeAndEnter(serialField(), "SN-0501");
        QVERIFY(waitForBatchState(window, 1));
        QTRY_COMPARE_WITH_TIMEOUT(tileText("stateLabel"), QString("passed"), kWaitMs);
        QCOMPARE(tileText("serialLabel"), QString("Unit SN-0501"));
        QCOMPARE(tileText("countsLabel"), QString("1 passed · 0 not passed"));
        QCOMPARE(tile->tone(), HeadTile::Tone::Passed);
        QCOMPARE(drawnColour(tile), QColor(170, 255, 127));
        QCOMPARE(batchText("successLabel"), QString("1 pcs"));

        QVERIFY(nextDriver(*station.driver, window));
        QSignalSpy refusals(&window.stationDesk(), &StationDesk::unitRefused);
        typeAndEnter(serialField(), "SN-0501");
        QTRY_COMPARE_WITH_TIMEOUT(tileText("stateLabel"), QString("unit refused"), kWaitMs);
        QCOMPARE(refusals.size(), 1);
        const QString reason = refusals.first().at(1).toString();
        QVERIFY2(reason.startsWith("unit SN-0501 passed before, on "), qPrintable(reason));
        auto *result = Find::child<QLabel>(tile, "resultLabel");
        QCOMPARE(result->text(), reason);
        QVERIFY(result->wordWrap());
        QCOMPARE(tile->tone(), HeadTile::Tone::NotPassed);
        QCOMPARE(drawnColour(tile), QColor(255, 140, 140));
        QVERIFY(batchText("titleLabel") != QString("Programmed Successfully ....!"));
        QCOMPARE(batchText("seriesCountLabel"), QString("This series: 1 passed · 0 not passed · 1 refused"));
        // The whole reason is drawn: the label is as tall as its wrapped text and inside the view.
        QTRY_VERIFY_WITH_TIMEOUT(result->height() >= result->heightForWidth(result->width()), kWaitMs);
        const QRect drawn(result->mapTo(Find::topLevel<programView>(), QPoint(0, 0)), result->size());
        QVERIFY(Find::topLevel<programView>()->rect().contains(drawn));

        // A picture of the batch view with its tile, for looking at (build folder).
        const QString picture = QDir(QStringLiteral(LEDCONFIG_BIN_DIR)).filePath(QStringLiteral("../station-tiles.png"));
        QVERIFY(Find::topLevel<programView>()->grab().save(picture));
        qInfo("batch view: %s", qPrintable(QDir::cleanPath(picture)));

        typeAndEnter(serialField(), "SN-0502");
        QVERIFY(waitForBatchState(window, 1));
        QTRY_VERIFY_WITH_TIMEOUT(closeButton->isVisible(), kWaitMs);
        QCOMPARE(unitMessage(), QString("Work order WO-20 is complete: 2 of 2 units made."));
        QCOMPARE(closeButton->text(), QString("Close work order"));
        closeButton->click();
        QVERIFY(!Find::topLevel<programView>()->isVisible());
        QVERIFY(!window.stationDesk().hasOrder());
        QVERIFY(!window.driverSession().isBatchOpen());

        QCOMPARE(openOrder(window, "WO-21", orderProfile(), 1), QString());
        QTRY_VERIFY_WITH_TIMEOUT(Find::child<QAction>(window, "programAction")->isEnabled(), kWaitMs);
        Find::child<QAction>(window, "programAction")->trigger();
        QVERIFY(waitForBatchState(window, 4));
        QCOMPARE(batchText("successLabel"), QString("0 pcs"));
        QCOMPARE(batchText("failLabel"), QString("0 pcs"));
        QCOMPARE(batchText("seriesCountLabel"), QString("This series: 0 passed · 0 not passed · 0 refused"));
        QVERIFY(!closeButton->isVisible());
        QCOMPARE(tileText("countsLabel"), QString("0 passed · 0 not passed"));
        QCOMPARE(tileText("serialLabel"), QString());
        QTest::keyClick(Find::topLevel<programView>(), Qt::Key_Escape);
    }

    // Text from outside (an operator's name, an order number, a scanned label) is shown as it was
    // typed, never read as markup: a scan that looks like a heading is refused in words, whole.
    void outsideTextIsShownAsTyped()
    {
        useSettings({});
        Station station = openStation("markup.sqlite");
        MainWindow &window = *station.window;
        QVERIFY(TraceRecorder::waitUntil([&] { return SimulatedWindow::readEnded(window, 3); }, kWaitMs));
        QVERIFY(signIn(window, "<u>Ann</u>"));
        auto *line = Find::child<QLabel>(window, "stationStatusLabel");
        QCOMPARE(line->textFormat(), Qt::PlainText);
        QCOMPARE(line->text(), QString("Operator <u>Ann</u>"));

        const QString refused = openOrder(window, "<b>WO</b>", orderProfile(), 1);
        QVERIFY2(refused.startsWith("\"<b>WO</b>\" is not a work order number"), qPrintable(refused));
        QCOMPARE(Find::child<QLabel>(Find::topLevel<WorkOrderView>(), "errorLabel")->textFormat(), Qt::PlainText);

        QCOMPARE(openOrder(window, "WO-9", orderProfile(), 1), QString());
        Find::child<QAction>(window, "programAction")->trigger();
        QVERIFY(waitForBatchState(window, 4));
        const QString scan = QStringLiteral("<h1>PASSED</h1><img src=x>");
        typeAndEnter(serialField(), scan);
        QCOMPARE(window.currentBatchState(), 4);
        auto *unit = Find::child<QLabel>(Find::topLevel<programView>(), "unitLabel");
        QCOMPARE(unit->textFormat(), Qt::PlainText);
        QVERIFY2(unit->text().startsWith(scan + QStringLiteral(" refused: ")), qPrintable(unit->text()));
        QVERIFY2(unit->toolTip().contains(QStringLiteral("&lt;h1&gt;PASSED&lt;/h1&gt;&lt;img src=x&gt;")),
                 qPrintable(unit->toolTip()));
        auto *order = Find::child<QLabel>(Find::topLevel<programView>(), "orderLabel");
        QCOMPARE(order->textFormat(), Qt::PlainText);
        QVERIFY2(order->text().startsWith("Operator <u>Ann</u> · Work order WO-9"), qPrintable(order->text()));
        QTest::keyClick(Find::topLevel<programView>(), Qt::Key_Escape);
    }

    // The message boxes show their texts as they are too; a question still returns the button pressed.
    void boxesShowTheirTextsAsTheyAre()
    {
        Prompt::setScripted(false);
        const auto scripted = qScopeGuard([] { Prompt::setScripted(true); });
        ModalAnswerer answerer;
        QStringList seen;
        const auto look = [&seen](QMessageBox *box) {
            seen << QStringLiteral("%1 %2").arg(box->textFormat() == Qt::PlainText ? "plain" : "markup", box->text());
        };
        answerer.expect<QMessageBox>([&look](QMessageBox *box) {
            look(box);
            box->button(QMessageBox::Ok)->click();
        });
        answerer.expect<QMessageBox>([&look](QMessageBox *box) {
            look(box);
            box->button(QMessageBox::Cancel)->click();
        });

        Prompt::warning(nullptr, "Station", "<h1>PASSED</h1> refused: not a serial");
        const QMessageBox::StandardButton answer = Prompt::question(
            nullptr, "Station", "<u>Ann</u>?", QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok);

        QCOMPARE(answer, QMessageBox::Cancel);
        QCOMPARE(seen, (QStringList{"plain <h1>PASSED</h1> refused: not a serial", "plain <u>Ann</u>?"}));
        QVERIFY(answerer.unexpected.isEmpty());
    }

    // A work order is refused in the dialog, in words, and nothing is locked.
    void workOrderRefusalsAreSaidInTheDialog_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("profile");
        QTest::addColumn<QString>("error");
        QTest::newRow("nobody signed in") << false << "WO-1" << kOrderProfile << "(not offered)";
        QTest::newRow("no number") << true << "" << kOrderProfile
                                   << "The work order number is empty: it takes 1 to 40 letters, digits and . _ / -";
        QTest::newRow("no profile") << true << "WO-1" << "missing.txt" << "Cannot read the profile";
        QTest::newRow("no profile chosen") << true << "WO-1" << "" << "Cannot read the profile: ";
        QTest::newRow("not a profile") << true << "WO-1" << "series.sqlite" << "is not a profile";
    }

    void workOrderRefusalsAreSaidInTheDialog()
    {
        QFETCH(bool, signedIn);
        QFETCH(QString, number);
        QFETCH(QString, profile);
        QFETCH(QString, error);
        useSettings({});
        orderProfile();
        Station station = openStation("refusals.sqlite");
        MainWindow &window = *station.window;
        if (signedIn)
            QVERIFY(signIn(window, "Ann"));
        const QString profilePath = profile.isEmpty() ? QString() : folder.filePath(profile);
        const QString said = openOrder(window, number, profilePath, 5);
        QVERIFY2(said.contains(error), qPrintable(said));
        if (!signedIn) {
            QString refusal;
            QVERIFY(!window.stationDesk().openOrder(number, profilePath, 5, false, &refusal));
            QCOMPARE(refusal, QString("Sign in before opening a work order."));
        }
        QVERIFY(!window.stationDesk().hasOrder());
        QVERIFY(Find::child<QGroupBox>(window, "currentGroupBox")->isEnabled());
    }

    // With the line's server away units are refused, as they cannot be checked against the line;
    // the service password lets the station claim them in its own file, and that is recorded.
    void serverAwayRefusesUnitsUntilOfflineIsAllowed()
    {
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const quint16 unusedPort = closed.serverPort();
        closed.close();
        useSettings({});
        Station station = openStation("offline.sqlite", {}, unusedPort);
        MainWindow &window = *station.window;
        QVERIFY(beginSeries(window, "WO-40", 3));
        QSignalSpy refusals(&window.stationDesk().pipeline(), &StationPipeline::scanRefused);
        typeAndEnter(serialField(), "SN-4000");
        QVERIFY(TraceRecorder::waitUntil([&] { return refusals.size() == 1; }, kWaitMs));
        QVERIFY2(refusals.first().at(1).toString().contains("cannot be reached"), qPrintable(refusals.first().at(1).toString()));
        QVERIFY2(unitMessage().startsWith("Cannot check the unit against the production record: "), qPrintable(unitMessage()));
        QCOMPARE(window.currentBatchState(), 4);

        Prompt::queuePassword(QStringLiteral("guess"));
        Find::child<QAction>(window, "offlineAction")->trigger();
        QCOMPARE(Prompt::shown().last().text,
                 QString("Wrong password: units stay refused while the line's server is away."));
        QVERIFY(!window.stationDesk().isOfflineAllowed());
        Prompt::queuePassword(FactoryPassword::text());
        Find::child<QAction>(window, "offlineAction")->trigger();
        QVERIFY(window.stationDesk().isOfflineAllowed());
        QVERIFY(!Find::child<QAction>(window, "offlineAction")->isEnabled());

        typeAndEnter(serialField(), "SN-4000");
        QVERIFY2(waitForBatchState(window, 1), qPrintable(unitMessage()));
        QCOMPARE(refusals.size(), 1);
        QVERIFY2(station.record->store(10000), qPrintable(station.record->lastError()));
        RecordDatabase record(station.record->settings().file);
        QVERIFY(TraceRecorder::waitUntil([&] {
            return record.value("SELECT COUNT(*) FROM station_events WHERE event = 'working offline allowed'").toInt() == 1;
        }, kWaitMs));
    }

    // Only the service password unlocks the order's settings, and the unlock is recorded; the
    // runs after it carry the hash of what they programmed, not the order's recipe.
    void unlockingTakesTheServicePasswordAndIsRecorded()
    {
        useSettings({});
        Station station = openStation("unlock.sqlite");
        MainWindow &window = *station.window;
        QVERIFY(TraceRecorder::waitUntil([&] { return SimulatedWindow::readEnded(window, 3); }, kWaitMs));
        QVERIFY(signIn(window, "Ann"));
        const QString profile = orderProfile();
        QCOMPARE(openOrder(window, "WO-8", profile, 3), QString());

        Prompt::queuePassword(QStringLiteral("guess"));
        Find::child<QAction>(window, "unlockAction")->trigger();
        QCOMPARE(Prompt::shown().last().kind, QString("warning"));
        QCOMPARE(Prompt::shown().last().text, QString("Wrong password: the settings stay locked."));
        QVERIFY(!Find::child<QGroupBox>(window, "currentGroupBox")->isEnabled());
        Find::child<QAction>(window, "unlockAction")->trigger();   // cancelled: no password queued
        QVERIFY(window.stationDesk().settingsLocked());

        Prompt::queuePassword(FactoryPassword::text());
        Find::child<QAction>(window, "unlockAction")->trigger();
        QVERIFY(!window.stationDesk().settingsLocked());
        QVERIFY(Find::child<QGroupBox>(window, "currentGroupBox")->isEnabled());
        Find::child<QRadioButton>(window, "currentRadioBtn_2")->click();
        Find::child<QSpinBox>(window, "customSpinBox")->setValue(1250);

        Find::child<QAction>(window, "programAction")->trigger();
        QVERIFY(waitForBatchState(window, 4));
        typeAndEnter(serialField(), "SN-0100");
        QVERIFY(waitForBatchState(window, 1));
        QTest::keyClick(Find::topLevel<programView>(), Qt::Key_Escape);

        QVERIFY2(station.record->flush(10000), qPrintable(station.record->lastError()));
        RecordDatabase record(station.record->settings().file);
        const QStringList run = record.column("SELECT recipe_hash || ' ' || unit_serial FROM runs WHERE action = 'program'");
        QCOMPARE(run.size(), 1);
        QVERIFY(!run.first().startsWith(hashOf(profile)));
        QVERIFY(run.first().endsWith(" SN-0100"));
        QVERIFY(record.value("SELECT settings_written FROM runs WHERE action = 'program'").toString().contains("1250"));
        QCOMPARE(events(station.record->settings().file),
                 (QStringList{"Ann | signed in | ", "Ann | work order opened | WO-8", "Ann | settings unlocked | WO-8"}));
    }

    // Nobody at the station for the idle time: the operator is signed out, the series ends,
    // the window says so, and the record has it. Runs outside an order carry the operator too.
    void idleStationSignsOutAndEndsTheSeries()
    {
        useSettings({{"station/idleMinutes", 0.01}});
        Station station = openStation("idle.sqlite");
        MainWindow &window = *station.window;
        QVERIFY(beginSeries(window, "WO-9", 3));

        QVERIFY(TraceRecorder::waitUntil([&] { return !window.stationDesk().isSignedIn(); }, kWaitMs));
        QVERIFY(!window.driverSession().isBatchOpen());
        QVERIFY(!Find::topLevel<programView>()->isVisible());
        QCOMPARE(Prompt::shown().last().text, QString("Ann was signed out after a time without activity. Sign in to go on."));
        QCOMPARE(Find::child<QLabel>(window, "stationStatusLabel")->text(),
                 QString("No operator signed in · Work order WO-9: 0 of 3 units · settings locked"));

        // Signed out, a series does not start.
        QVERIFY(TraceRecorder::waitUntil([&] { return Find::child<QAction>(window, "programAction")->isEnabled(); },
                                         kWaitMs));
        Find::child<QAction>(window, "programAction")->trigger();
        QCOMPARE(Prompt::shown().last().text, QString("Sign in before programming units."));
        QVERIFY(!window.driverSession().isBatchOpen());

        QVERIFY2(station.record->flush(10000), qPrintable(station.record->lastError()));
        QCOMPARE(events(station.record->settings().file),
                 (QStringList{"Ann | signed in | ", "Ann | work order opened | WO-9",
                              "Ann | signed out when idle | WO-9"}));
    }

    // A unit whose driver fails is recorded with its serial, is not counted as made, and may
    // be scanned again: only a unit that passed is refused.
    void failedUnitIsRecordedAndMayBeScannedAgain()
    {
        useSettings({});
        Station station = openStation("failed.sqlite", {"--forget", "setOutputCurrent"});
        MainWindow &window = *station.window;
        SimulatedTool &forgetful = *station.driver;
        QVERIFY(beginSeries(window, "WO-12", 1));

        typeAndEnter(serialField(), "SN-0200");
        QVERIFY(waitForBatchState(window, 2));
        QCOMPARE(window.stationDesk().unitsMade(), 0);
        QVERIFY(forgetful.send("forget none"));
        QVERIFY(nextDriver(forgetful, window));
        typeAndEnter(serialField(), "SN-0200");
        QVERIFY(waitForBatchState(window, 1));
        QVERIFY(TraceRecorder::waitUntil([&] { return window.stationDesk().unitsMade() == 1; }, kWaitMs));
        QTest::keyClick(Find::topLevel<programView>(), Qt::Key_Escape);

        QVERIFY2(station.record->flush(10000), qPrintable(station.record->lastError()));
        RecordDatabase record(station.record->settings().file);
        QCOMPARE(record.column("SELECT unit_serial || ' ' || result FROM runs WHERE action = 'program' ORDER BY id"),
                 (QStringList{"SN-0200 verify-failed", "SN-0200 ok"}));
    }

    // The tool pulled out while a unit is programmed: its run is recorded with its serial and
    // order as not passed, and the unit is not counted.
    void toolPulledOutMidRunRecordsTheUnitAsNotPassed()
    {
        useSettings({});
        Station station = openStation("pulled.sqlite");
        MainWindow &window = *station.window;
        QVERIFY(beginSeries(window, "WO-14", 5));
        typeAndEnter(serialField(), "SN-0400");
        QVERIFY(waitForBatchState(window, 0));
        station.driver->stop();
        QVERIFY(TraceRecorder::waitUntil([&] { return window.linkedInterface() == 0; }, kWaitMs));
        QCOMPARE(window.stationDesk().unitsMade(), 0);

        QVERIFY2(station.record->flush(10000), qPrintable(station.record->lastError()));
        RecordDatabase record(station.record->settings().file);
        const QStringList runs =
            record.column("SELECT unit_serial || ' ' || work_order || ' ' || result FROM runs WHERE action = 'program'");
        QCOMPARE(runs.size(), 1);
        QVERIFY2(runs.first().startsWith("SN-0400 WO-14 ") && !runs.first().endsWith(" ok"), qPrintable(runs.first()));
    }

    // The locked panels show the work order's recipe whatever a driver on the tool says: a Read
    // of a driver set otherwise, and a tool pulled out in the middle of a unit's run, leave them.
    void lockedPanelsKeepTheRecipeWhateverTheDriverReads()
    {
        useSettings({});
        Station station = openStation("recipe.sqlite", {"--set", "outputCurrent", "800", "--set", "mtpEnabled", "0"});
        MainWindow &window = *station.window;
        QVERIFY(TraceRecorder::waitUntil([&] { return SimulatedWindow::readEnded(window, 3); }, kWaitMs));
        QCOMPARE(Find::child<QSpinBox>(window, "customSpinBox")->value(), 800);
        QVERIFY(signIn(window, "Ann"));
        QCOMPARE(openOrder(window, "WO-30", orderProfile(), 2), QString());
        const auto showsRecipe = [&] {
            return Find::child<QSpinBox>(window, "customSpinBox")->value() == 950
                   && Find::child<QCheckBox>(window, "MTPCheckBox")->isChecked();
        };
        QVERIFY(showsRecipe());

        QVERIFY(window.driverSession().read());
        QVERIFY(TraceRecorder::waitUntil([&] { return window.driverSession().state() == DriverSession::State::DriverShown; },
                                         kWaitMs));
        QVERIFY(showsRecipe());

        Find::child<QAction>(window, "programAction")->trigger();
        QVERIFY(waitForBatchState(window, 4));
        typeAndEnter(serialField(), "SN-3000");
        QVERIFY(TraceRecorder::waitUntil(
            [&] { return window.driverSession().state() == DriverSession::State::Programming; }, kWaitMs));
        station.driver->stop();
        QVERIFY(TraceRecorder::waitUntil([&] { return window.driverSession().state() == DriverSession::State::Searching; },
                                         kWaitMs));
        QVERIFY(showsRecipe());
        // The unit is told as not passed on its head, and the station that its tool is gone.
        const StationHead *head = window.stationDesk().pipeline().heads().first();
        QCOMPARE(head->lastSerial(), QString("SN-3000"));
        QCOMPARE(head->lastText(), QString("the programming tool is gone"));
        QCOMPARE(window.stationDesk().pipeline().failedCount(), 1);
        QCOMPARE(unitMessage(), QString("The programming tool of HEAD-1 (/dev/ttySIM0) is gone."));
    }

    // A record that cannot be read cannot say whether a unit passed before: the unit is not
    // let through, the view says why, and the driver on the tool is left alone.
    void unreadableRecordLetsNoUnitThrough()
    {
        useSettings({});
        Station station = openStation("unreadable.sqlite");
        MainWindow &window = *station.window;
        QVERIFY(beginSeries(window, "WO-13", 5));
        QVERIFY2(station.record->flush(10000), qPrintable(station.record->lastError()));
        QFile file(station.record->settings().file);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.write(QByteArray(4096, 'x')) == 4096);   // its header gone: no database any more
        file.close();

        const QString currentBefore = station.driver->dump().value("outputCurrent");
        typeAndEnter(serialField(), "SN-0300");
        QVERIFY2(TraceRecorder::waitUntil(
                     [&] { return unitMessage().startsWith("Cannot check the unit against the production record: "); },
                     kWaitMs),
                 qPrintable(unitMessage()));
        QVERIFY(!TraceRecorder::waitUntil([&] { return window.currentBatchState() != 4; }, 5000));
        QCOMPARE(station.driver->dump().value("outputCurrent"), currentBefore);   // the recipe's 950 never written
        QVERIFY(window.stationDesk().unitsMade() < 1);
    }

    // A scanner on a serial port feeds the same series as the field; pulled out, the view says
    // so and the field still takes scans.
    void scannerPortFeedsTheSeriesAndItsLossIsSaid()
    {
        const int scanner = ::posix_openpt(O_RDWR | O_NOCTTY);
        QVERIFY(scanner >= 0 && ::grantpt(scanner) == 0 && ::unlockpt(scanner) == 0);
        const QString scannerPath = QString::fromLocal8Bit(::ptsname(scanner));
        useSettings({{"station/scannerPort", scannerPath}});
        Station station = openStation("scanner.sqlite");
        MainWindow &window = *station.window;
        QVERIFY(beginSeries(window, "WO-11", 5));

        const QByteArray scan("SN-PORT-1\r\n");
        QCOMPARE(::write(scanner, scan.constData(), size_t(scan.size())), ssize_t(scan.size()));
        QVERIFY(waitForBatchState(window, 1));
        ::close(scanner);
        // The port's end is noticed in real time, not on the driver's virtual clock.
        QDeadlineTimer deadline(10000);
        while (unitMessage() != QString("The scanner on %1 is gone. Scan into the serial field.").arg(scannerPath)
               && !deadline.hasExpired())
            QTest::qWait(20);
        QCOMPARE(unitMessage(), QString("The scanner on %1 is gone. Scan into the serial field.").arg(scannerPath));
        QVERIFY(nextDriver(*station.driver, window));
        typeAndEnter(serialField(), "SN-KEYS-2");
        QVERIFY(waitForBatchState(window, 1));
        QTest::keyClick(Find::topLevel<programView>(), Qt::Key_Escape);

        QVERIFY2(station.record->flush(10000), qPrintable(station.record->lastError()));
        RecordDatabase record(station.record->settings().file);
        QCOMPARE(record.column("SELECT unit_serial FROM runs WHERE action = 'program' ORDER BY id"),
                 (QStringList{"SN-PORT-1", "SN-KEYS-2"}));
    }

    // Station > Work order certificate…: the open order by default, written off the window's
    // thread, and the window says where it went; an order the record does not know is named.
    void certificateOfTheOpenOrder()
    {
        Station station = openStation("certificate.sqlite");
        MainWindow &window = *station.window;
        QVERIFY(beginSeries(window, "WO-30", 1));
        typeAndEnter(serialField(), "SN-CERT-1");
        QVERIFY(waitForBatchState(window, 1));
        QVERIFY2(station.record->flush(10000), qPrintable(station.record->lastError()));

        const QString path = folder.filePath("certificate-WO-30.pdf");
        Prompt::queueFileName(path);
        Find::child<QAction>(window, "certificateAction")->trigger();
        QVERIFY(TraceRecorder::waitUntil([] { return !Prompt::shown().isEmpty() && Prompt::shown().last().kind == "information"; },
                                         kWaitMs));
        QCOMPARE(Prompt::shown().first().kind, QString("text"));
        QCOMPARE(Prompt::shown().last().text,
                 QString("The certificate of work order WO-30 was written to %1 (3 pages), its runs to %2.")
                     .arg(path, folder.filePath("certificate-WO-30.csv")));
        QFile pdf(path);
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        QVERIFY(pdf.readAll().startsWith("%PDF-1.4"));

        Prompt::clearShown();
        Prompt::queueText("WO-none");
        Prompt::queueFileName(folder.filePath("none.pdf"));
        Find::child<QAction>(window, "certificateAction")->trigger();
        QVERIFY(TraceRecorder::waitUntil([] { return !Prompt::shown().isEmpty() && Prompt::shown().last().kind == "warning"; },
                                         kWaitMs));
        QCOMPARE(Prompt::shown().last().text, QString("The production record holds no run of work order WO-none."));
        QVERIFY(!QFile::exists(folder.filePath("none.pdf")));
    }

    // With a label queue set, a unit that passes gets its label from the window: the printed
    // code reads back as the unit's serial and product, and a station event says it was printed.
    void passedUnitGetsItsLabelPrinted()
    {
        if (PrintedLabels::queue().isEmpty())
            QSKIP("no CUPS test queue: LEDCONFIG_TEST_LABEL_QUEUE is not set (scripts/test.sh starts one)");
        useSettings({{"station/labelQueue", PrintedLabels::queue()}});
        const QStringList earlier = PrintedLabels::pdfsIn(PrintedLabels::outputFolder());
        Station station = openStation("label.sqlite");
        MainWindow &window = *station.window;
        QVERIFY(beginSeries(window, "WO-10", 1));
        typeAndEnter(serialField(), "SN-LABEL-1");
        QVERIFY(waitForBatchState(window, 1));

        QString pdf;
        QVERIFY(PrintedLabels::waitUntil(
            [&] { return !(pdf = PrintedLabels::newWholePdf(PrintedLabels::outputFolder(), earlier)).isEmpty(); }, 60000));
        QCOMPARE(PrintedLabels::codeOnPage(pdf, folder.filePath("label"), 300), QString("S:SN-LABEL-1;P:4102"));
        QVERIFY2(station.record->flush(10000), qPrintable(station.record->lastError()));
        RecordDatabase record(station.record->settings().file);
        QCOMPARE(record.value("SELECT label FROM runs WHERE unit_serial = 'SN-LABEL-1'").toString(), QString("queued"));
        QVERIFY(TraceRecorder::waitUntil([&] {
            return record.value("SELECT detail FROM station_events WHERE event = 'label printed'").toString()
                   == QLatin1String("SN-LABEL-1");
        }, kWaitMs));
    }

    // "Reprint label" in the Production Log goes to this station, which says why it cannot print
    // without a label queue.
    void theLogsReprintGoesToTheStation()
    {
        useSettings({});
        Station station = openStation("reprint.sqlite");
        MainWindow &window = *station.window;
        Find::child<QAction>(window, "logAction")->trigger();
        ProductionLog *log = Find::child<ProductionLog>(window, "ProductionLog");
        RunRecord passed;
        passed.action = QStringLiteral("program");
        passed.result = QStringLiteral("ok");
        passed.unitSerial = QStringLiteral("SN-9");
        Q_EMIT log->labelReprintRequested(passed);
        QVERIFY(!Prompt::shown().isEmpty());
        QCOMPARE(Prompt::shown().last().kind, QString("warning"));
        QCOMPARE(Prompt::shown().last().title, QString("Reprint label"));
        QCOMPARE(Prompt::shown().last().text, QString("This station has no label queue (station/labelQueue)."));
    }
};

QTEST_MAIN(StationWindowTest)
#include "tst_gui_Station.moc"

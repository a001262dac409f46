// The "Production Log" window on a real record file: the runs newest first with the summary
// line, each filter narrowing the rows, new runs appearing while it is open, the export of the
// filtered rows through the file dialog (read back as CSV), and a record it cannot read. A
// serial or work order typed into the search field narrows the rows, and a unit's serial opens
// its story: its runs and station events oldest first, with a reprint once it passed.
#include "dialogs/ProductionLog.h"
#include "dialogs/Prompt.h"
#include "records/CsvExport.h"
#include "records/ProductionRecord.h"
#include "records/RunTableModel.h"
#include "support-gui/Find.h"
#include "records/RunsTable.h"
#include "support/CsvText.h"
#include "support/RecordDatabase.h"
#include "support/SampleRuns.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {
// Upper bound for every QTRY_* poll, flush and look-up in this file. The window and the record
// fill in after a delay, so the checks poll until the expected value appears or 30 seconds pass.
const int waitMs = 30000;

// A unit's run at a head of a work order.
RunRecord unitRun(const QString &uid, const QDateTime &time, const QString &serial, const QString &result,
                  const QString &head, const QString &label = QString())
{
    // Starts from the sample helper's run with model code 4101, then sets the unit serial, the
    // head (kept in toolSerial) and the label. The work order is always WO-12, so searching for
    // the order finds all three unit runs.
    RunRecord run = SampleRuns::make(uid, time, 4101, result);
    run.unitSerial = serial;
    run.workOrder = QStringLiteral("WO-12");
    run.toolSerial = head;
    run.label = label;
    return run;
}

// Every event gets operator "Ben" and head HEAD-2. The story test expects these on the event rows,
// while the run rows carry "Ann" and their own head.
StationEvent unitEvent(const QDateTime &time, const QString &serial, const QString &event, const QString &detail)
{
    StationEvent made;
    made.time = time;
    made.operatorName = QStringLiteral("Ben");
    made.event = event;
    made.detail = detail;
    made.head = QStringLiteral("HEAD-2");
    made.unitSerial = serial;
    return made;
}

// A span of local days that holds every sample run, whatever the time zone.
const QDate firstDay(2024, 4, 30);
// showAllOf sets the from and to date edits to this span. A narrower span would drop sample rows
// and break the counts of six that the tests expect.
const QDate lastDay(2024, 5, 4);
}

// Each test builds a ProductionLog on the stack over a record file made in init. cleanup then
// drops the record.
class ProductionLogTest : public QObject
{
    Q_OBJECT

private:
    // One temporary folder serves the whole test object. init names each record file after the
    // current test function.
    QTemporaryDir folder;
    // Owned here so cleanup can destroy it. The windows only receive record.get(), and they are
    // locals that are gone before cleanup runs.
    std::unique_ptr<ProductionRecord> record;

    static RunTableModel *runsOf(ProductionLog &log)
    {
        // Finds the runs table by its object name and downcasts its model. qobject_cast yields
        // null if that model is not a RunTableModel.
        return qobject_cast<RunTableModel *>(Find::child<QTableView>(log, "runTableView")->model());
    }

    // The uids of the rows in display order, the form every row check compares against.
    static QStringList shownUids(ProductionLog &log) { return SampleRuns::uidsOf(runsOf(log)->runs()); }

    static QString text(ProductionLog &log, const char *label) { return Find::child<QLabel>(log, label)->text(); }

    // Collects every entry of the named combo box in order, including the "All ..." entry at index
    // 0.
    static QStringList itemsOf(ProductionLog &log, const char *box)
    {
        QComboBox *combo = Find::child<QComboBox>(log, box);
        QStringList items;
        for (int i = 0; i < combo->count(); ++i)
            items << combo->itemText(i);
        return items;
    }

    // The window over the sample runs' days, shown.
    static void showAllOf(ProductionLog &log)
    {
        // Both date edits are set before the window is shown.
        Find::child<QDateEdit>(log, "fromDateEdit")->setDate(firstDay);
        Find::child<QDateEdit>(log, "toDateEdit")->setDate(lastDay);
        log.show();
    }

    // The same, filled with the sample runs.
    void showAll(ProductionLog &log)
    {
        showAllOf(log);
        // Polls until there is one row per sample run. The first test shows that is six, from f
        // down to a.
        QTRY_COMPARE_WITH_TIMEOUT(runsOf(log)->rowCount(), SampleRuns::mixed().size(), waitMs);
    }

    // Picks an entry by its exact text.
    static void choose(ProductionLog &log, const char *box, const QString &item)
    {
        QComboBox *combo = Find::child<QComboBox>(log, box);
        const int index = combo->findText(item);
        // findText returns -1 when the entry is absent, and the message then names the item
        // sought.
        QVERIFY2(index >= 0, qPrintable(item));
        // setCurrentIndex emits the combo's change signal just as a user's choice does, and that
        // signal drives the filtering.
        combo->setCurrentIndex(index);
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY(folder.isValid());
        RecordSettings settings;
        // The file is named after the running test function, for example
        // record-exportWritesTheFilteredRows.sqlite.
        settings.file = folder.filePath(QStringLiteral("record-%1.sqlite").arg(QTest::currentTestFunction()));
        settings.station = QStringLiteral("Bench 1");
        record = std::make_unique<ProductionRecord>(settings);
        // Every sample run is added through the record, then flushed. flush returns false if the
        // writes do not finish within waitMs.
        for (const RunRecord &run : SampleRuns::mixed())
            record->add(run);
        QVERIFY(record->flush(waitMs));
        // With scripting on, the export tests queue file names and read back Prompt::shown(). When
        // nothing is queued, the save prompt counts as cancelled, as aCancelledExportWritesNothing
        // expects.
        Prompt::setScripted(true);
    }

    // Unit SN-7 of work order WO-12: a scan refused, a run that timed out, one that passed and
    // its label printed; unit SN-8 of the same order failed once.
    void addUnitsOfAnOrder()
    {
        // Ten minutes before the first SN-7 run, so it heads the story. The times run -600 s, 0,
        // +1200 s (s2) and +1260 s (the label event), and SN-8's failure s3 comes at at(2, 9).
        record->addEvent(unitEvent(SampleRuns::at(2, 8).addSecs(-600), "SN-7", StationEvent::scanRefused,
                                   "no work order open"));
        record->add(unitRun("s1", SampleRuns::at(2, 8), "SN-7", "timeout", "HEAD-1"));
        record->add(unitRun("s2", SampleRuns::at(2, 8).addSecs(1200), "SN-7", "ok", "HEAD-2", "printed"));
        record->addEvent(unitEvent(SampleRuns::at(2, 8).addSecs(1260), "SN-7", StationEvent::labelPrinted, "Labels"));
        record->add(unitRun("s3", SampleRuns::at(2, 9), "SN-8", "failed", "HEAD-1"));
        // Flushes so that the window's first look-up already holds the three unit runs and the two
        // events.
        QVERIFY(record->flush(waitMs));
    }

    static void search(ProductionLog &log, const QString &text)
    {
        QLineEdit *field = Find::child<QLineEdit>(log, "searchEdit");
        // Every search also checks the field's prompt text.
        QCOMPARE(field->placeholderText(), QString("Serial or work order"));
        // keyClicks types one character at a time, as a user would. Callers then poll for the
        // narrowed rows.
        QTest::keyClicks(field, text);
    }

    static QStringList storyColumn(ProductionLog &log, int column)
    {
        QTableWidget *table = Find::child<QTableWidget>(log, "storyTableWidget");
        QStringList cells;
        for (int row = 0; row < table->rowCount(); ++row)
            cells << (table->item(row, column) ? table->item(row, column)->text() : QString("<none>"));
        return cells;
    }

    void cleanup()
    {
        // The record is released before scripting is switched off for the next test.
        record.reset();
        Prompt::setScripted(false);
    }

    void showsTheRunsNewestFirstWithASummary()
    {
        ProductionLog log(record.get());
        showAll(log);
        QCOMPARE(log.windowTitle(), QString("Production Log"));
        // Newest first: f is the newest, and the next check shows its time is at(3, 9).
        QCOMPARE(shownUids(log), (QStringList{"f", "e", "d", "c", "b", "a"}));
        const QAbstractItemModel *model = runsOf(log);
        const QString newest = RunRecord::localTimeText(SampleRuns::at(3, 9));
        QCOMPARE(model->index(0, RunTableModel::column("time")).data().toString(), newest);
        // The newest run, f, is a read. It counts as a run but not as a program run in the summary
        // below.
        QCOMPARE(model->index(0, RunTableModel::column("action")).data().toString(), QString("read"));
        QCOMPARE(model->index(1, RunTableModel::column("result")).data().toString(), QString("port-error"));
        // Row 1 is e, whose model is unknown. The model returns no data for it, not an empty
        // string.
        QVERIFY(model->index(1, RunTableModel::column("model_code")).data().isNull());   // unknown model: blank
        QCOMPARE(model->headerData(RunTableModel::column("result"), Qt::Horizontal).toString(), QString("Result"));
        // Worked figures: 6 runs, one of them the read f, leaves 5 program runs over 5 units. 2 of
        // them passed, so 2/5 = 40.0 %. The three station/model lines hold 1 + 2 + 2 = 5 units.
        QCOMPARE(text(log, "summaryLabel"), QString("runs 6; units 5, passed 2, first-pass yield 40.0 %, final yield 40.0 %, program runs 5, runs passed 2\n"
                         "  Bench 1  -: units 1, passed 0, first-pass yield 0.0 %, final yield 0.0 %, program runs 1, runs passed 0\n"
                         "  Bench 1  4101: units 2, passed 1, first-pass yield 50.0 %, final yield 50.0 %, program runs 2, runs passed 1\n"
                         "  Bench 2  4102: units 2, passed 1, first-pass yield 50.0 %, final yield 50.0 %, program runs 2, runs passed 1"));
        QVERIFY(!Find::child<QLabel>(log, "messageLabel")->isVisible());
        // "Unknown model" sits between "All models" and the model codes. It selects e alone.
        QCOMPARE(itemsOf(log, "modelComboBox"),
                 (QStringList{"All models", "Unknown model", "4101  NV-100W", "4102  NV-150W"}));
        QCOMPARE(itemsOf(log, "stationComboBox"), (QStringList{"All stations", "Bench 1", "Bench 2"}));
        // "All failures" sits after "ok" and before the single failure results. In the filter data
        // below it yields e, d and b.
        QCOMPARE(itemsOf(log, "resultComboBox"), (QStringList{"All results", "ok", "All failures", "failed",
                                                              "verify-failed", "model-mismatch", "timeout",
                                                              "port-error"}));
    }

    // The summary and the charts have a tab of their own: at the size the window opens with, the
    // runs list shows fifteen whole rows at least.
    void theRunsListShowsFifteenRowsAtTheSizeTheWindowOpensWith()
    {
        ProductionLog log(record.get());
        // The size is taken before showing, and the window must still have it once exposed.
        const QSize opensWith = log.size();
        showAll(log);
        QVERIFY(QTest::qWaitForWindowExposed(&log));
        QCOMPARE(log.size(), opensWith);
        QTableView *view = Find::child<QTableView>(log, "runTableView");
        QVERIFY(view->isVisible());
        // The height of row 0 times fifteen must fit in the viewport.
        const int rowHeight = view->verticalHeader()->sectionSize(0);
        QVERIFY(rowHeight > 0);
        QVERIFY2(rowHeight * 15 <= view->viewport()->height(),
                 qPrintable(QStringLiteral("rows of %1 in %2").arg(rowHeight).arg(view->viewport()->height())));
        // The summary sits on another tab, so it is hidden while the runs list shows.
        QVERIFY(!Find::child<QLabel>(log, "summaryLabel")->isVisible());
    }

    void eachFilterNarrowsTheRows_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QStringList>("uids");
        QTest::addColumn<QString>("summary");
        // Each row picks one combo entry and gives the expected uids and the first summary line.
        QTest::newRow("model") << "modelComboBox" << "4102  NV-150W" << QStringList{"d", "c"}
                               << "runs 2; units 2, passed 1, first-pass yield 50.0 %, final yield 50.0 %, program runs 2, runs passed 1";
        QTest::newRow("unknown model") << "modelComboBox" << "Unknown model" << QStringList{"e"}
                                       << "runs 1; units 1, passed 0, first-pass yield 0.0 %, final yield 0.0 %, program runs 1, runs passed 0";
        // "ok" keeps f, c and a, but f is a read. That leaves 2 program runs over 2 units, both
        // passed: 100.0 %.
        QTest::newRow("ok") << "resultComboBox" << "ok" << QStringList{"f", "c", "a"}
                            << "runs 3; units 2, passed 2, first-pass yield 100.0 %, final yield 100.0 %, program runs 2, runs passed 2";
        QTest::newRow("all failures") << "resultComboBox" << "All failures" << QStringList{"e", "d", "b"}
                                      << "runs 3; units 3, passed 0, first-pass yield 0.0 %, final yield 0.0 %, program runs 3, runs passed 0";
        QTest::newRow("one failure") << "resultComboBox" << "timeout" << QStringList{"d"}
                                     << "runs 1; units 1, passed 0, first-pass yield 0.0 %, final yield 0.0 %, program runs 1, runs passed 0";
        // No sample run has verify-failed. With no units, both yields read "-" rather than a
        // percentage.
        QTest::newRow("none") << "resultComboBox" << "verify-failed" << QStringList()
                              << "runs 0; units 0, passed 0, first-pass yield -, final yield -, program runs 0, runs passed 0";
        // The action filter drops the read f. The figures stay those of the whole set, because f
        // never counted as a program run.
        QTest::newRow("action") << "actionComboBox" << "program" << QStringList{"e", "d", "c", "b", "a"}
                                << "runs 5; units 5, passed 2, first-pass yield 40.0 %, final yield 40.0 %, program runs 5, runs passed 2";
        QTest::newRow("station") << "stationComboBox" << "Bench 2" << QStringList{"d", "c"}
                                 << "runs 2; units 2, passed 1, first-pass yield 50.0 %, final yield 50.0 %, program runs 2, runs passed 1";
    }

    void eachFilterNarrowsTheRows()
    {
        QFETCH(QString, box);
        QFETCH(QString, item);
        QFETCH(QStringList, uids);
        QFETCH(QString, summary);
        ProductionLog log(record.get());
        showAll(log);
        choose(log, qPrintable(box), item);
        // Only the first summary line is compared, polled because the rows change after the
        // choice.
        QTRY_COMPARE_WITH_TIMEOUT(text(log, "summaryLabel").section(QLatin1Char('\n'), 0, 0), summary, waitMs);
        QCOMPARE(shownUids(log), uids);
        // The choices stay whole while one is taken.
        QCOMPARE(itemsOf(log, "stationComboBox"), (QStringList{"All stations", "Bench 1", "Bench 2"}));
        QCOMPARE(Find::child<QComboBox>(log, qPrintable(box))->currentText(), item);
    }

    void theDaysAreTheUsersLocalDays()
    {
        ProductionLog log(record.get());
        showAll(log);
        // The day is taken in local time, so the test holds in any time zone.
        const QDate day = SampleRuns::at(2, 8).toLocalTime().date();
        QStringList onThatDay;
        for (const RunRecord &run : SampleRuns::mixed())
            if (run.time.toLocalTime().date() == day)
                onThatDay.prepend(run.uid);
        Find::child<QDateEdit>(log, "fromDateEdit")->setDate(day);
        Find::child<QDateEdit>(log, "toDateEdit")->setDate(day);
        QTRY_COMPARE_WITH_TIMEOUT(shownUids(log), onThatDay, waitMs);
        // Ensures the chosen day is not empty, so the comparison cannot pass on two empty lists.
        QVERIFY(onThatDay.contains("c"));
    }

    void runsAddedWhileOpenAppear()
    {
        ProductionLog log(record.get());
        showAll(log);
        // g is not flushed, so the window has to pick it up by itself while open.
        record->add(SampleRuns::make("g", SampleRuns::at(4, 8), 4101, "ok"));
        QTRY_COMPARE_WITH_TIMEOUT(shownUids(log).value(0), QString("g"), waitMs);
        // With g added: 7 runs, 6 program runs over 6 units, and 3 passed, so 3/6 = 50.0 %.
        QTRY_COMPARE_WITH_TIMEOUT(
            text(log, "summaryLabel").section(QLatin1Char('\n'), 0, 0),
            QString("runs 7; units 6, passed 3, first-pass yield 50.0 %, final yield 50.0 %, program runs 6, runs passed 3"), waitMs);
    }

    // A long record shows its newest runs at once and reads older ones as the user scrolls
    // down, a page at a time: in the end every run, once, in the order of one look-up.
    void scrollingDownReadsTheOlderRuns()
    {
        // With the six sample runs, the total is 2 × pageSize + 40. That takes the first page and
        // then three more loads (pageSize, pageSize, 40).
        const int added = 2 * ProductionLog::pageSize + 34;
        {
            // Written straight into the file through RunsTable in one transaction, inside a scope.
            // The connection is closed before the window opens.
            RecordDatabase file(record->settings().file);
            QVERIFY(file.db().transaction());
            RunsTable table(file.db());
            // i / 3 gives p0, p1 and p2 the same second, and so on.
            for (int i = 0; i < added; ++i)   // three runs to a second: pages end between runs of one time
                QVERIFY(table.insert(SampleRuns::make(QStringLiteral("p%1").arg(i),
                                                      SampleRuns::at(2, 8).addSecs(i / 3), 4101, "ok")));
            QVERIFY(file.db().commit());
        }
        ProductionLog log(record.get());
        showAllOf(log);
        const int total = added + SampleRuns::mixed().size();
        // The first look-up shows exactly one page.
        QTRY_COMPARE_WITH_TIMEOUT(runsOf(log)->rowCount(), int(ProductionLog::pageSize), waitMs);
        // While rows remain unread, the summary names how many of the newest are shown.
        QVERIFY2(text(log, "summaryLabel").contains(QStringLiteral("(the newest %1 shown)").arg(ProductionLog::pageSize)),
                 qPrintable(text(log, "summaryLabel")));

        QTableView *view = Find::child<QTableView>(log, "runTableView");
        // At most four scrolls, and each one must add rows within waitMs.
        for (int pages = 0; pages < 4 && runsOf(log)->rowCount() < total; ++pages) {
            const int before = runsOf(log)->rowCount();
            view->scrollToBottom();
            QTRY_VERIFY_WITH_TIMEOUT(runsOf(log)->rowCount() > before, waitMs);
        }
        QCOMPARE(runsOf(log)->rowCount(), total);
        // The paged rows must equal a single look-up with the window's filter from offset 0. That
        // means no run is lost or repeated where a page ends among runs with the same time.
        QCOMPARE(shownUids(log), SampleRuns::uidsOf(record->lookUp(log.filter(), 0, waitMs).runs));
        // Once every run is loaded, the "shown" note is gone.
        QVERIFY2(!text(log, "summaryLabel").contains("shown"), qPrintable(text(log, "summaryLabel")));
    }

    void exportWritesTheFilteredRows()
    {
        ProductionLog log(record.get());
        showAll(log);
        choose(log, "stationComboBox", "Bench 2");
        QTRY_COMPARE_WITH_TIMEOUT(shownUids(log), (QStringList{"d", "c"}), waitMs);
        const QString path = folder.filePath("export.csv");
        // The queued name answers the save prompt that the export button opens.
        Prompt::queueFileName(path);
        QTest::mouseClick(Find::child<QPushButton>(log, "exportBtn"), Qt::LeftButton);
        // Two prompts: the save dialog, then the report of the outcome.
        QTRY_COMPARE_WITH_TIMEOUT(Prompt::shown().size(), 2, waitMs);
        QCOMPARE(Prompt::shown().at(0).kind, QString("save"));
        QCOMPARE(Prompt::shown().at(0).title, QString("Export Production Log"));
        QCOMPARE(Prompt::shown().at(1).kind, QString("information"));
        // The reported path uses native separators.
        QCOMPARE(Prompt::shown().at(1).text, QStringLiteral("2 run(s) exported to %1.").arg(QDir::toNativeSeparators(path)));
        QVERIFY(Find::child<QPushButton>(log, "exportBtn")->isEnabled());

        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QList<QStringList> lines;
        QVERIFY(CsvText::parse(file.readAll(), &lines));
        // One header line plus d and c, in the order shown.
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines.at(0), CsvExport::header());
        // Columns are located by name in the export header, so the checks do not depend on column
        // order.
        const int uid = CsvExport::header().indexOf("uid");
        const int station = CsvExport::header().indexOf("station");
        QCOMPARE(lines.at(1).at(uid), QString("d"));
        QCOMPARE(lines.at(2).at(uid), QString("c"));
        QCOMPARE(lines.at(1).at(station), QString("Bench 2"));
    }

    void anExportThatFailsSaysWhy()
    {
        ProductionLog log(record.get());
        showAll(log);
        // The "missing" folder does not exist, so the file cannot be created.
        const QString path = folder.filePath("missing/export.csv");
        Prompt::queueFileName(path);
        QTest::mouseClick(Find::child<QPushButton>(log, "exportBtn"), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(Prompt::shown().size(), 2, waitMs);
        QCOMPARE(Prompt::shown().at(1).kind, QString("warning"));
        QCOMPARE(Prompt::shown().at(1).title, QString("Error"));
        // The warning names the path as given, without converting the separators as the success
        // message does.
        QVERIFY2(Prompt::shown().at(1).text.startsWith(QStringLiteral("The file %1 cannot be written").arg(path)),
                 qPrintable(Prompt::shown().at(1).text));
        // A failed export leaves no file behind.
        QVERIFY(!QFile::exists(path));
    }

    void aCancelledExportWritesNothing()
    {
        ProductionLog log(record.get());
        showAll(log);
        const QStringList before = QDir(folder.path()).entryList(QDir::Files);
        // Nothing is queued, so the save prompt is cancelled.
        QTest::mouseClick(Find::child<QPushButton>(log, "exportBtn"), Qt::LeftButton);
        // Checked right after the click without polling: only the save prompt appeared.
        QCOMPARE(Prompt::shown().size(), 1);
        QCOMPARE(Prompt::shown().first().kind, QString("save"));
        QVERIFY(Find::child<QPushButton>(log, "exportBtn")->isEnabled());
        // The folder's files before and after must match, so no file was written.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files), before);
    }

    void theSearchNarrowsTheRowsToAUnitOrAnOrder_data()
    {
        QTest::addColumn<QString>("sought");
        QTest::addColumn<QStringList>("uids");
        // An exact serial matches that unit's runs only. A trailing "*" matches by prefix, for
        // serials and work orders alike.
        QTest::newRow("a unit's serial") << "SN-8" << QStringList{"s3"};
        QTest::newRow("a work order") << "WO-12" << QStringList{"s3", "s2", "s1"};
        QTest::newRow("a serial's prefix") << "SN-*" << QStringList{"s3", "s2", "s1"};
        QTest::newRow("an order's prefix") << "WO-1*" << QStringList{"s3", "s2", "s1"};
        // A prefix that nothing matches leaves no rows.
        QTest::newRow("a prefix nothing has") << "SN-9*" << QStringList();
    }

    void theSearchNarrowsTheRowsToAUnitOrAnOrder()
    {
        QFETCH(QString, sought);
        QFETCH(QStringList, uids);
        addUnitsOfAnOrder();
        ProductionLog log(record.get());
        showAllOf(log);
        // The sample runs plus the three unit runs. Events are not rows of the runs list.
        QTRY_COMPARE_WITH_TIMEOUT(runsOf(log)->rowCount(), SampleRuns::mixed().size() + 3, waitMs);
        search(log, sought);
        QTRY_COMPARE_WITH_TIMEOUT(shownUids(log), uids, waitMs);
        // The summary's run count matches the rows left.
        QTRY_VERIFY_WITH_TIMEOUT(text(log, "summaryLabel").startsWith(QStringLiteral("runs %1;").arg(uids.size())), waitMs);
        Find::child<QLineEdit>(log, "searchEdit")->clear();
        QTRY_COMPARE_WITH_TIMEOUT(runsOf(log)->rowCount(), SampleRuns::mixed().size() + 3, waitMs);
        // After clearing, the story panel is hidden, whatever the search showed.
        QVERIFY(!Find::child<QWidget>(log, "storyPanel")->isVisible());
    }

    void aUnitsSerialShowsItsStoryOldestFirst()
    {
        addUnitsOfAnOrder();
        ProductionLog log(record.get());
        showAllOf(log);
        QTRY_COMPARE_WITH_TIMEOUT(runsOf(log)->rowCount(), SampleRuns::mixed().size() + 3, waitMs);
        search(log, "SN-7");
        // Both SN-7 runs are shown newest first, while the story below lists oldest first.
        QTRY_COMPARE_WITH_TIMEOUT(shownUids(log), (QStringList{"s2", "s1"}), waitMs);
        // 2 runs + 2 events = 4 story rows.
        QTRY_COMPARE_WITH_TIMEOUT(Find::child<QTableWidget>(log, "storyTableWidget")->rowCount(), 4, waitMs);
        QVERIFY(Find::child<QWidget>(log, "storyPanel")->isVisible());
        QCOMPARE(text(log, "storyLabel"), QString("Unit SN-7"));
        const QDateTime at = SampleRuns::at(2, 8);
        QCOMPARE(storyColumn(log, 0), (QStringList{RunRecord::localTimeText(at.addSecs(-600)), RunRecord::localTimeText(at),
                                                   RunRecord::localTimeText(at.addSecs(1200)),
                                                   RunRecord::localTimeText(at.addSecs(1260))}));
        QCOMPARE(storyColumn(log, 1), (QStringList{"Bench 1", "Bench 1", "Bench 1", "Bench 1"}));
        // Run rows show their own head, and event rows show HEAD-2 from unitEvent.
        QCOMPARE(storyColumn(log, 2), (QStringList{"HEAD-2", "HEAD-1", "HEAD-2", "HEAD-2"}));
        QCOMPARE(storyColumn(log, 3), (QStringList{"Ben", "Ann", "Ann", "Ben"}));
        // Events read "kind: detail", and runs read "program " followed by their result.
        QCOMPARE(storyColumn(log, 4), (QStringList{"scan refused: no work order open", "program timeout", "program ok",
                                                   "label printed: Labels"}));
        // The label column holds "printed" on the passing run and on the label event.
        QCOMPARE(storyColumn(log, 5), (QStringList{"", "", "printed", "printed"}));

        // A picture of a unit's story, for looking at (build folder).
        log.resize(log.sizeHint().expandedTo(QSize(1100, 700)));
        // LEDCONFIG_BIN_DIR comes from the build. The picture lands one folder above it.
        const QString picture = QDir(QStringLiteral(LEDCONFIG_BIN_DIR)).filePath(QStringLiteral("../production-log-story.png"));
        QVERIFY(log.grab().save(picture));
        qInfo("window: %s", qPrintable(QDir::cleanPath(picture)));
    }

    void reprintIsForAUnitThatPassed_data()
    {
        QTest::addColumn<QString>("serial");
        QTest::addColumn<QString>("reprinted");
        // SN-7 passed in s2. SN-8 only failed, so an empty "reprinted" means the button stays
        // disabled.
        QTest::newRow("passed") << "SN-7" << "s2";
        QTest::newRow("never passed") << "SN-8" << QString();
    }

    void reprintIsForAUnitThatPassed()
    {
        QFETCH(QString, serial);
        QFETCH(QString, reprinted);
        addUnitsOfAnOrder();
        ProductionLog log(record.get());
        showAllOf(log);
        QTRY_COMPARE_WITH_TIMEOUT(runsOf(log)->rowCount(), SampleRuns::mixed().size() + 3, waitMs);
        // The spy is attached before the search so that no emission is missed.
        QSignalSpy reprints(&log, &ProductionLog::labelReprintRequested);
        search(log, serial);
        QTRY_COMPARE_WITH_TIMEOUT(text(log, "storyLabel"), QStringLiteral("Unit %1").arg(serial), waitMs);
        QPushButton *reprint = Find::child<QPushButton>(log, "reprintBtn");
        QCOMPARE(reprint->text(), QString("Reprint label"));
        QVERIFY(reprint->isVisible());
        // The button is shown in both cases, but enabled only when the unit passed.
        QCOMPARE(reprint->isEnabled(), !reprinted.isEmpty());
        reprint->click();   // a disabled button does nothing
        QCOMPARE(reprints.size(), reprinted.isEmpty() ? 0 : 1);
        // The signal's argument is a RunRecord, and it must be the passing run s2, not the
        // timed-out s1.
        if (!reprinted.isEmpty())
            QCOMPARE(reprints.first().first().value<RunRecord>().uid, reprinted);
    }

    void anUnknownSerialSaysSo()
    {
        addUnitsOfAnOrder();
        ProductionLog log(record.get());
        showAllOf(log);
        QTRY_COMPARE_WITH_TIMEOUT(runsOf(log)->rowCount(), SampleRuns::mixed().size() + 3, waitMs);
        search(log, "SN-404");
        // An unknown serial still opens the panel, with a message in place of the story.
        QTRY_COMPARE_WITH_TIMEOUT(text(log, "storyLabel"), QString("No run of unit SN-404 in the record"), waitMs);
        QVERIFY(Find::child<QWidget>(log, "storyPanel")->isVisible());
        // The search also empties the runs list.
        QCOMPARE(runsOf(log)->rowCount(), 0);
        QVERIFY(!Find::child<QTableWidget>(log, "storyTableWidget")->isVisible());
        QVERIFY(!Find::child<QPushButton>(log, "reprintBtn")->isVisible());
    }

    void aRecordThatCannotBeReadIsShownAsSuch()
    {
        const QString path = folder.filePath("damaged.sqlite");
        QFile damaged(path);
        QVERIFY(damaged.open(QIODevice::WriteOnly));
        // 300 lines of text, with no database in them, make a file the record cannot read.
        damaged.write(QByteArray("not a database\n").repeated(300));
        damaged.close();
        RecordSettings settings;
        settings.file = path;
        ProductionRecord unreadable(settings);
        // Shown without setting dates: the message must appear whatever the span.
        ProductionLog log(&unreadable);
        log.show();
        QLabel *message = Find::child<QLabel>(log, "messageLabel");
        QTRY_VERIFY_WITH_TIMEOUT(message->isVisible(), waitMs);
        // The message must name the file's path and call it damaged.
        QVERIFY2(message->text().contains(path) && message->text().contains("damaged"), qPrintable(message->text()));
        QCOMPARE(runsOf(log)->rowCount(), 0);
        // No figures are shown for an unreadable record.
        QCOMPARE(text(log, "summaryLabel"), QString());
    }
};

// QTEST_MAIN makes the application object the widgets need and runs each private slot as a test,
// with init and cleanup around every one and every data row.
QTEST_MAIN(ProductionLogTest)
#include "tst_gui_ProductionLog.moc"

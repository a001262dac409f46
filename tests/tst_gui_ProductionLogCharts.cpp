// The charts of the "Production Log" window on a real record file of a morning of two stations
// (tests/support/LineRuns): the yield of each hour and the failures by reason hold the figures
// of the days chosen, follow the station chosen, and empty for days without runs. At the size
// the window opens with, every label the charts draw is whole: no reason, time or count cut
// short, counts on whole numbers, times on the 24-hour clock.
#include "dialogs/LineFigureCharts.h"
#include "dialogs/ProductionLog.h"
#include "records/ProductionRecord.h"
#include "support-gui/Find.h"
#include "support/LineRuns.h"
#include "support/SampleRuns.h"

#include <QBarCategoryAxis>
#include <QAbstractBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTimeAxis>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsTextItem>
#include <QDir>
#include <QLabel>
#include <QLineSeries>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QValueAxis>

#include <memory>

#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
using namespace QtCharts;
#endif

namespace {
const int waitMs = 30000;

// Local days that hold every run of the morning, whatever the time zone.
const QDate firstDay(2024, 4, 30);
const QDate lastDay(2024, 5, 2);

// "hour runs-passed%" for each point of the yield chart.
QStringList yieldPoints(ProductionLog &log)
{
    QChart *chart = Find::child<QChartView>(log, "yieldChartView")->chart();
    const auto *passed = qobject_cast<QLineSeries *>(chart->series().value(0));
    QStringList points;
    if (!passed)
        return points;
    for (int i = 0; i < passed->count(); ++i) {
        const QDateTime hour = QDateTime::fromMSecsSinceEpoch(qint64(passed->at(i).x()), Qt::UTC);
        points << QStringLiteral("%1 %2").arg(hour.toString(QStringLiteral("HH"))).arg(passed->at(i).y());
    }
    return points;
}

// The points and bars the charts draw for these figures, as yieldPoints and failureBars say them.
QStringList pointsOf(const LineFigures &figures)
{
    QStringList points;
    for (const HourFigures &hour : figures.hours)
        if (hour.runs > 0)
            points << QStringLiteral("%1 %2").arg(hour.hour.toUTC().toString(QStringLiteral("HH"))).arg(100.0 * hour.runsPassed / hour.runs);
    return points;
}

QStringList barsOf(const LineFigures &figures)
{
    QStringList bars;
    for (const FailureReason &failure : figures.failures)
        bars << QStringLiteral("%1 %2").arg(failure.reason).arg(failure.runs);
    return bars;
}

// A label's text as drawn, its lines joined by a space.
QString plainText(const QString &label)
{
    QTextDocument document;
    document.setHtml(label);
    return document.toPlainText().simplified();
}

// "reason runs" for each bar of the failures chart from the top down, as the axis names it.
QStringList failureBars(ProductionLog &log)
{
    QChart *chart = Find::child<QChartView>(log, "failureChartView")->chart();
    const auto *bars = qobject_cast<QAbstractBarSeries *>(chart->series().value(0));
    const auto *reasons = qobject_cast<QBarCategoryAxis *>(chart->axes(Qt::Vertical).value(0));
    QStringList shown;
    if (!bars || !reasons || bars->count() != 1)
        return shown;
    const QBarSet *set = bars->barSets().first();
    for (int i = set->count() - 1; i >= 0; --i)
        shown << QStringLiteral("%1 %2").arg(plainText(reasons->at(i))).arg(set->at(i));
    return shown;
}

// The texts the chart's scene draws (titles, axis labels, legend), of the items shown.
QStringList drawnTexts(QChartView *view)
{
    QStringList texts;
    for (QGraphicsItem *item : view->scene()->items()) {
        if (!item->isVisible())
            continue;
        if (const auto *text = dynamic_cast<QGraphicsTextItem *>(item))
            texts << text->toPlainText().simplified();
        else if (const auto *simple = dynamic_cast<QGraphicsSimpleTextItem *>(item))
            texts << simple->text();
    }
    return texts;
}

// What keeps an axis from being read: its labels not drawn whole, counts between whole numbers,
// times on a 12-hour clock.
QStringList axisProblems(QAbstractAxis *axis, const QStringList &drawn)
{
    QStringList problems;
    if (auto *categories = qobject_cast<QBarCategoryAxis *>(axis)) {
        for (const QString &category : categories->categories())
            if (!drawn.contains(plainText(category)))
                problems << QStringLiteral("category not drawn whole: %1").arg(category);
    } else if (const auto *values = qobject_cast<QValueAxis *>(axis)) {
        const double step = (values->max() - values->min()) / qMax(1, values->tickCount() - 1);
        if (values->labelFormat() != QLatin1String("%d") || step != qRound(step) || values->min() != qRound(values->min()))
            problems << QStringLiteral("counts not whole: %1 to %2 in %3 ticks, format %4")
                            .arg(values->min()).arg(values->max()).arg(values->tickCount()).arg(values->labelFormat());
        for (double tick : {values->min(), values->max()})
            if (!drawn.contains(QString::number(qRound(tick))))
                problems << QStringLiteral("count not drawn: %1").arg(tick);
    } else if (const auto *times = qobject_cast<QDateTimeAxis *>(axis)) {
        if (times->format().contains(QLatin1Char('h')) || times->format().contains(QLatin1Char('a'), Qt::CaseInsensitive))
            problems << QStringLiteral("not the 24-hour clock: %1").arg(times->format());
        for (const QDateTime &tick : {times->min(), times->max()})
            if (!drawn.contains(tick.toString(times->format())))
                problems << QStringLiteral("time not drawn whole: %1").arg(tick.toString(times->format()));
    }
    return problems;
}

// Everything unreadable in the chart of that view, empty when every label is drawn whole.
QStringList unreadable(ProductionLog &log, const char *viewName)
{
    QChartView *view = Find::child<QChartView>(log, viewName);
    const QStringList drawn = drawnTexts(view);
    const QRegularExpression twelveHour(QStringLiteral("\\b[AP]M\\b"), QRegularExpression::CaseInsensitiveOption);
    QStringList problems;
    for (const QString &text : drawn)
        if (text.contains(QChar(0x2026)) || text.contains(QLatin1String("...")) || text.contains(twelveHour))
            problems << QStringLiteral("cut short or 12-hour: %1").arg(text);
    for (QAbstractAxis *axis : view->chart()->axes())
        problems << axisProblems(axis, drawn);
    return problems;
}

// A program run of the readability fixture: stations, models and reasons with long names.
RunRecord programRun(int index, const QDateTime &time, const QString &result, const QString &reason)
{
    const bool east = index % 2 == 0;
    RunRecord run = SampleRuns::make(QStringLiteral("r%1").arg(index), time, east ? 4101 : 4102, result,
                                     east ? QStringLiteral("Line A, east hall") : QStringLiteral("Line B, west hall"));
    run.attempts = 1;
    run.unitSerial = QStringLiteral("SN-%1").arg(index);
    run.reason = reason;
    return run;
}

const QStringList longReasons{
    QStringLiteral("outputCurrent: wrote 950 mA, read back 700 mA"),
    QStringLiteral("model 4103 on the tool, 4102 expected by the work order"),
    QStringLiteral("no answer from the driver after 3 attempts at 1200 baud"),
    QStringLiteral("dimming step 3: wrote 60 %, read back 40 %"),
    QStringLiteral("constant lumen output: table of 8 points not accepted"),
    QStringLiteral("thermal derating start: wrote 85 °C, read back 80 °C"),
    QStringLiteral("EOL flag set, driver at the end of its life"),
    QStringLiteral("firmware revision 2.07 older than 2.10 required"),
    QStringLiteral("operating hours could not be read"),
    QStringLiteral("0~10V dimming minimum out of range"),
};
}

class ProductionLogChartsTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir folder;
    std::unique_ptr<ProductionRecord> record;

    void openRecord(const QString &file)
    {
        RecordSettings settings;
        settings.file = file;
        record = std::make_unique<ProductionRecord>(settings);
    }

    static void showMorning(ProductionLog &log)
    {
        Find::child<QDateEdit>(log, "fromDateEdit")->setDate(firstDay);
        Find::child<QDateEdit>(log, "toDateEdit")->setDate(lastDay);
        log.show();
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY(folder.isValid());
        const QString file = folder.filePath(QStringLiteral("%1.sqlite").arg(QTest::currentTestFunction()));
        QVERIFY(LineRuns::writeTo(file));
        openRecord(file);
    }

    void cleanup() { record.reset(); }

    void chartsHoldTheFiguresOfTheDaysAndFollowTheStation()
    {
        ProductionLog log(record.get());
        showMorning(log);
        const QStringList wholeLine{"08 75", "09 50", "10 0"};
        QTRY_COMPARE_WITH_TIMEOUT(yieldPoints(log), wholeLine, waitMs);
        const QString readBack = LineRuns::readBack;
        QCOMPARE(failureBars(log), (QStringList{"failed 2", readBack + " 2", "timeout 1"}));
        QCOMPARE(Find::child<QLabel>(log, "unitsLabel")->text(), QString("First-pass yield 42.9 % · Final yield 57.1 % · Runs passed 4 of 9"));

        // A picture of the window with its charts, for looking at (build folder).
        Find::child<QTabWidget>(log, "viewTabs")->setCurrentWidget(Find::child<QWidget>(log, "figuresTab"));
        const QString picture = QDir(QStringLiteral(LEDCONFIG_BIN_DIR)).filePath(QStringLiteral("../production-log-charts.png"));
        QVERIFY(log.grab().save(picture));
        qInfo("window: %s", qPrintable(QDir::cleanPath(picture)));

        QComboBox *station = Find::child<QComboBox>(log, "stationComboBox");
        QTRY_VERIFY_WITH_TIMEOUT(station->findText(LineRuns::stationB) >= 0, waitMs);
        station->setCurrentIndex(station->findText(LineRuns::stationB));
        // Line B programmed nothing at 9: that hour has no yield and no point.
        QTRY_COMPARE_WITH_TIMEOUT(yieldPoints(log), (QStringList{"08 100", "10 0"}), waitMs);
        QCOMPARE(failureBars(log), (QStringList{"failed 1", readBack + " 1", "timeout 1"}));
        QCOMPARE(Find::child<QLabel>(log, "unitsLabel")->text(), QString("First-pass yield 33.3 % · Final yield 33.3 % · Runs passed 1 of 4"));

        // Days without runs: nothing to draw.
        Find::child<QDateEdit>(log, "fromDateEdit")->setDate(lastDay.addDays(1));
        Find::child<QDateEdit>(log, "toDateEdit")->setDate(lastDay.addDays(2));
        QTRY_COMPARE_WITH_TIMEOUT(yieldPoints(log), QStringList(), waitMs);
        QCOMPARE(failureBars(log), QStringList());
    }

    void everyFigureFollowsTheFilterItIsShownUnder_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("item");
        QTest::newRow("all failures") << "resultComboBox" << "All failures";
        QTest::newRow("passed runs") << "resultComboBox" << "ok";
        QTest::newRow("one failure") << "resultComboBox" << "verify-failed";
        QTest::newRow("reads") << "actionComboBox" << "read";
        QTest::newRow("station") << "stationComboBox" << LineRuns::stationB;
    }

    // The charts and the yields line hold the record's figures of the window's whole filter, and
    // those are not the figures of the days alone.
    void everyFigureFollowsTheFilterItIsShownUnder()
    {
        QFETCH(QString, box);
        QFETCH(QString, item);
        ProductionLog log(record.get());
        showMorning(log);
        const LineFigures days = record->figuresOf(log.filter(), waitMs).figures;
        QTRY_COMPARE_WITH_TIMEOUT(yieldPoints(log), pointsOf(days), waitMs);

        QComboBox *choices = Find::child<QComboBox>(log, box);
        QTRY_VERIFY_WITH_TIMEOUT(choices->findText(item) >= 0, waitMs);
        choices->setCurrentIndex(choices->findText(item));
        const FiguresLookup chosen = record->figuresOf(log.filter(), waitMs);
        QVERIFY2(chosen.error.isEmpty(), qPrintable(chosen.error));
        QVERIFY(chosen.figures.total != days.total);
        const QString runsPassed = QStringLiteral("Runs passed %1 of %2").arg(chosen.figures.total.runsPassed).arg(chosen.figures.total.runs);
        QTRY_VERIFY2_WITH_TIMEOUT(Find::child<QLabel>(log, "unitsLabel")->text().endsWith(runsPassed),
                                  qPrintable(Find::child<QLabel>(log, "unitsLabel")->text()), waitMs);
        QCOMPARE(yieldPoints(log), pointsOf(chosen.figures));
        QCOMPARE(failureBars(log), barsOf(chosen.figures));
    }

    void everyLabelIsWholeAtTheSizeTheWindowOpensWith_data()
    {
        QTest::addColumn<int>("days");
        QTest::addColumn<int>("reasons");
        QTest::newRow("a morning, four reasons") << 1 << 4;
        QTest::newRow("three days, ten reasons") << 3 << longReasons.size();
    }

    // Runs every half hour from 6:00 (UTC) over the days, failures of each reason among them.
    void everyLabelIsWholeAtTheSizeTheWindowOpensWith()
    {
        QFETCH(int, days);
        QFETCH(int, reasons);
        RecordSettings settings;
        settings.file = folder.filePath(QStringLiteral("readable-%1.sqlite").arg(days));
        ProductionRecord readable(settings);
        const QDateTime start(firstDay.addDays(1), QTime(6, 0), Qt::UTC);
        const int runs = days == 1 ? 12 : days * 48 - 20;
        const QStringList results{"ok", "failed", "verify-failed", "model-mismatch", "timeout"};
        for (int i = 0; i < runs; ++i) {
            const bool fails = i % 3 != 0;
            readable.add(programRun(i, start.addSecs(i * 1800), fails ? results.at(1 + i % 4) : QString("ok"),
                                    fails ? longReasons.at(i % reasons) : QString()));
        }
        QVERIFY(readable.flush(waitMs));

        ProductionLog log(&readable);
        const QSize opensWith = log.size();
        Find::child<QDateEdit>(log, "fromDateEdit")->setDate(firstDay);
        Find::child<QDateEdit>(log, "toDateEdit")->setDate(firstDay.addDays(days + 2));
        log.show();
        QVERIFY(QTest::qWaitForWindowExposed(&log));
        QCOMPARE(log.size(), opensWith);
        auto *tabs = Find::child<QTabWidget>(log, "viewTabs");
        tabs->setCurrentWidget(Find::child<QWidget>(log, "figuresTab"));
        QTRY_VERIFY_WITH_TIMEOUT(!failureBars(log).isEmpty() && !yieldPoints(log).isEmpty(), waitMs);
        QTRY_VERIFY2_WITH_TIMEOUT(unreadable(log, "yieldChartView").isEmpty(),
                                  qPrintable(unreadable(log, "yieldChartView").join(QStringLiteral("; "))), waitMs);
        QTRY_VERIFY2_WITH_TIMEOUT(unreadable(log, "failureChartView").isEmpty(),
                                  qPrintable(unreadable(log, "failureChartView").join(QStringLiteral("; "))), waitMs);
        QCOMPARE(failureBars(log).size(), qMin(reasons, int(LineFigureCharts::reasonBars)));
        const auto *hours = qobject_cast<QDateTimeAxis *>(
            Find::child<QChartView>(log, "yieldChartView")->chart()->axes(Qt::Horizontal).value(0));
        QVERIFY(hours);
        QCOMPARE(hours->format().contains("MM-dd"), days > 1);
        // A picture of the charts, for looking at (build folder).
        const QString picture = QDir(QStringLiteral(LEDCONFIG_BIN_DIR))
                                    .filePath(QStringLiteral("../production-log-charts-%1-days.png").arg(days));
        QVERIFY(log.grab().save(picture));

    }
};

QTEST_MAIN(ProductionLogChartsTest)
#include "tst_gui_ProductionLogCharts.moc"

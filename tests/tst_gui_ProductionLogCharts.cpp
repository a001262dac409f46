// The charts of the "Production Log" window on a real record file of a morning of two stations
// (tests/support/LineRuns): the yield of each hour and the failures by reason hold the figures
// of the days chosen, follow the station chosen, and empty for days without runs.
#include "dialogs/LineFigureCharts.h"
#include "dialogs/ProductionLog.h"
#include "records/ProductionRecord.h"
#include "support-gui/Find.h"
#include "support/LineRuns.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLabel>
#include <QLineSeries>
#include <QTemporaryDir>
#include <QTest>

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

// "reason runs" for each bar of the failures chart, as the axis names it.
QStringList failureBars(ProductionLog &log)
{
    QChart *chart = Find::child<QChartView>(log, "failureChartView")->chart();
    const auto *bars = qobject_cast<QBarSeries *>(chart->series().value(0));
    const auto *reasons = qobject_cast<QBarCategoryAxis *>(chart->axes(Qt::Horizontal).value(0));
    QStringList shown;
    if (!bars || !reasons || bars->count() != 1)
        return shown;
    const QBarSet *set = bars->barSets().first();
    for (int i = 0; i < set->count(); ++i)
        shown << QStringLiteral("%1 %2").arg(reasons->at(i)).arg(set->at(i));
    return shown;
}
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
        const QString readBack = LineRuns::readBack.left(LineFigureCharts::reasonChars - 1) + QChar(0x2026);
        QCOMPARE(failureBars(log), (QStringList{"failed 2", readBack + " 2", "timeout 1"}));
        QCOMPARE(Find::child<QLabel>(log, "unitsLabel")->text(), QString("First-pass yield 42.9 % · Final yield 57.1 % · Runs passed 4 of 9"));

        // A picture of the window with its charts, for looking at (build folder).
        log.resize(1100, 820);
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
};

QTEST_MAIN(ProductionLogChartsTest)
#include "tst_gui_ProductionLogCharts.moc"

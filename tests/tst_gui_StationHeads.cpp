// A station in the window with a second programming tool as a head of its own (the setting
// station/heads), each a virtual driver on a pseudo-terminal: a head's label sends the next unit
// to it, and each unit is programmed on its own head and recorded with its own tool.
#include "app/MainWindow.h"
#include "base/ToolSettings.h"
#include "dialogs/SignInView.h"
#include "dialogs/WorkOrderView.h"
#include "dialogs/programView.h"
#include "station/StationDesk.h"
#include "station/StationHead.h"
#include "station/StationPipeline.h"
#include "support-gui/Find.h"
#include "support-gui/LinkedWindowTest.h"
#include "support-gui/VirtualPortWindow.h"
#include "support/RecordDatabase.h"
#include "support/SampleProfiles.h"
#include "support/SettingsSandbox.h"
#include "support/TraceRecorder.h"
#include "support/VirtualDriverProcess.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {
// Upper bound in milliseconds for each wait on a driver's state, the pipeline or the record file.
const int kWaitMs = 60000;

// Types the text and then presses Return, so the field takes it as one finished entry, as a scan
// would arrive.
void typeAndEnter(QWidget *field, const QString &text)
{
    QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Return);
}
}

class StationHeadsTest : public LinkedWindowTest
{
    Q_OBJECT

private:
    SettingsSandbox sandbox;
    // Holds the record database and the order profile; QTemporaryDir deletes the folder when the
    // test object is destroyed.
    QTemporaryDir folder;

private Q_SLOTS:
    // Two drivers, only the second listed under station/heads, and a work order for two units, so
    // each head should get exactly one.
    void aSecondToolIsASecondHead()
    {
        VirtualDriverProcess first;
        VirtualDriverProcess second;
        // Both drivers run the same model so the one 4102 profile fits either head.
        const QString port1 = first.start({"--model", "4102"});
        const QString port2 = second.start({"--model", "4102"});
        // An empty port name means that driver failed to start, and the message then carries both
        // drivers' error text.
        QVERIFY2(!port1.isEmpty() && !port2.isEmpty(), qPrintable(first.errorText() + second.errorText()));
        const QString recordFile = folder.filePath("heads.sqlite");
        const QString profile = folder.filePath("order.txt");
        {
            QFile file(profile);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(SampleProfiles::model4102().toText().toUtf8());
        }
        {
            QSettings stored(ToolSettings::organisation(), ToolSettings::application());
            // Clearing first keeps settings from an earlier run from adding heads or pointing at
            // another record file.
            stored.clear();
            stored.setValue("record/file", recordFile);
            stored.setValue("station/heads", QStringList{port2});
        }
        // The window's own port is the first driver; the second head comes only from the
        // station/heads setting.
        std::unique_ptr<MainWindow> window = VirtualPortWindow::create(port1);
        QVERIFY(waitForWholeRead(*window));

        Find::child<QAction>(*window, "signInAction")->trigger();
        typeAndEnter(Find::child<QLineEdit>(Find::topLevel<SignInView>(), "operatorEdit"), "Ann");
        Find::child<QAction>(*window, "openOrderAction")->trigger();
        WorkOrderView *order = Find::topLevel<WorkOrderView>();
        Find::child<QLineEdit>(order, "numberEdit")->setText("WO-H");
        Find::child<QLineEdit>(order, "profileEdit")->setText(profile);
        Find::child<QSpinBox>(order, "quantitySpin")->setValue(2);
        order->accept();
        // If accepting fails the dialog stays open, and its error label becomes the failure
        // message.
        QVERIFY2(!order->isVisible(), qPrintable(Find::child<QLabel>(order, "errorLabel")->text()));
        Find::child<QAction>(*window, "programAction")->trigger();
        StationPipeline &pipeline = window->stationDesk().pipeline();
        QCOMPARE(pipeline.heads().size(), 2);
        // The head read from the setting sits at index 1 and is named by its port.
        QCOMPARE(pipeline.heads().at(1)->toolName(), port2);

        QLineEdit *field = Find::child<QLineEdit>(Find::topLevel<programView>(), "serialEdit");
        // The head label goes into the serial field, so the next serial, SN-H2, is programmed on
        // the second driver, checked by its output current reaching 950.
        typeAndEnter(field, "HEAD-2");
        typeAndEnter(field, "SN-H2");
        QVERIFY(TraceRecorder::waitUntil([&] { return second.dump().value("outputCurrent") == "950"; }, kWaitMs));
        // After that unit the next serial is expected on the first driver.
        typeAndEnter(field, "SN-H1");
        QVERIFY(TraceRecorder::waitUntil([&] { return first.dump().value("outputCurrent") == "950"; }, kWaitMs));
        QVERIFY(TraceRecorder::waitUntil([&] { return pipeline.passedCount() == 2; }, kWaitMs));

        RecordDatabase record(recordFile);
        // Polled, because both program runs must reach the record file before it is counted.
        QVERIFY(TraceRecorder::waitUntil([&] {
            return record.value("SELECT COUNT(*) FROM runs WHERE action = 'program' AND result = 'ok'").toInt() == 2;
        }, kWaitMs));
        // Tool serials are stored as "port " plus the port name, and only SN-H2 was recorded
        // against the second head's tool.
        QCOMPARE(record.column("SELECT unit_serial FROM runs WHERE action = 'program' AND tool_serial = 'port " + port2
                               + "'"),
                 QStringList{"SN-H2"});
        QCOMPARE(record.value("SELECT COUNT(DISTINCT tool_serial) FROM runs WHERE action = 'program'").toInt(), 2);
    }
};

// QTEST_MAIN supplies main(), and the moc include is needed because the Q_OBJECT class is declared
// in this .cpp file.
QTEST_MAIN(StationHeadsTest)
#include "tst_gui_StationHeads.moc"

// The blinking LEDs of the main window pause while nobody can see the window, hidden or
// minimised, and blink on when it is shown again; what the labels show stays as it was.
#include "app/MainWindow.h"
#include "app/StartUp.h"
#include "support-gui/Find.h"
#include "support-gui/LinkChecks.h"
#include "support-gui/LinkedWindowTest.h"
#include "support-gui/SimulatedWindow.h"
#include "support/SimulatedTool.h"
#include "support/TraceRecorder.h"

#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QMovie>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {
const char *const kLeds[] = {"comLedLabel", "driverLedLabel"};

QLabel *led(MainWindow &window, const char *name)
{
    return Find::child<QLabel>(window, QLatin1String(name));
}

std::unique_ptr<MainWindow> showWindow(SimulatedTool &tool)
{
    std::unique_ptr<MainWindow> window = SimulatedWindow::create(tool);
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get()))
        qFatal("the window was not shown");
    return window;
}

// A label showing the blinking LED's movie, paused at the frame it shows.
bool showsPausedLed(QLabel *label)
{
    const QMovie *movie = label->movie();
    return movie && movie->fileName() == QLatin1String(":/image/detectLED.gif") && movie->state() == QMovie::Paused;
}

// No frame of either LED goes by in half as long again as a frame lasts.
bool ledsStayOnTheirFrames(MainWindow &window)
{
    QSignalSpy comFrames(led(window, "comLedLabel")->movie(), &QMovie::frameChanged);
    QSignalSpy driverFrames(led(window, "driverLedLabel")->movie(), &QMovie::frameChanged);
    QTest::qWait(qMax(led(window, "comLedLabel")->movie()->nextFrameDelay(), 100) * 3 / 2);
    return comFrames.isEmpty() && driverFrames.isEmpty();
}

// Counts the paint events a widget gets.
class PaintCount : public QObject
{
public:
    explicit PaintCount(QWidget *widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        return false;
    }
};

bool ledsBlinkAgain(MainWindow &window)
{
    QSignalSpy comFrames(led(window, "comLedLabel")->movie(), &QMovie::frameChanged);
    QSignalSpy driverFrames(led(window, "driverLedLabel")->movie(), &QMovie::frameChanged);
    return QTest::qWaitFor([&] { return !comFrames.isEmpty() && !driverFrames.isEmpty(); }, 5000);
}
}

class LedAnimationsTest : public LinkedWindowTest
{
    Q_OBJECT

private Q_SLOTS:
    void ledsPauseWhileTheWindowIsHidden()
    {
        SimulatedTool tool;
        tool.stop();
        const std::unique_ptr<MainWindow> window = showWindow(tool);
        for (const char *name : kLeds)
            QVERIFY(LinkChecks::showsBlinkingLed(led(*window, name)));

        QList<QImage> shown;
        for (const char *name : kLeds)
            shown << led(*window, name)->movie()->currentImage();
        window->hide();
        for (const char *name : kLeds)
            QVERIFY(showsPausedLed(led(*window, name)));
        QVERIFY(ledsStayOnTheirFrames(*window));
        for (int i = 0; i < 2; ++i)
            QCOMPARE(led(*window, kLeds[i])->movie()->currentImage(), shown.at(i));

        window->show();
        for (const char *name : kLeds)
            QVERIFY(LinkChecks::showsBlinkingLed(led(*window, name)));
        QVERIFY(ledsBlinkAgain(*window));
    }

    // A new frame of a blinking LED repaints the LED alone: the group box it sits in, whose frame
    // and title cost most of an idle search's time, is not drawn again for it.
    void aBlinkingLedRepaintsNothingButItself()
    {
        // Styled as the tool is.
        qApp->setStyleSheet(StartUp::styleSheet());
        const auto unstyled = qScopeGuard([] { qApp->setStyleSheet(QString()); });
        SimulatedTool tool;
        tool.stop();
        const std::unique_ptr<MainWindow> window = showWindow(tool);
        PaintCount box(Find::child<QGroupBox>(*window, "infoGroupBox"));
        PaintCount com(led(*window, "comLedLabel"));
        PaintCount driver(led(*window, "driverLedLabel"));
        // What the first exposure left to paint is painted before the count starts.
        QTRY_VERIFY_WITH_TIMEOUT(com.count > 0 && driver.count > 0, 10000);
        box.count = 0;
        com.count = 0;
        driver.count = 0;

        QTRY_VERIFY_WITH_TIMEOUT(com.count >= 3 && driver.count >= 3, 20000);
        QCOMPARE(box.count, 0);
    }

    void ledsPauseWhileTheWindowIsMinimised()
    {
        SimulatedTool tool;
        tool.stop();
        const std::unique_ptr<MainWindow> window = showWindow(tool);

        window->showMinimized();
        for (const char *name : kLeds)
            QVERIFY(showsPausedLed(led(*window, name)));
        QVERIFY(ledsStayOnTheirFrames(*window));

        window->showNormal();
        for (const char *name : kLeds)
            QVERIFY(LinkChecks::showsBlinkingLed(led(*window, name)));
        QVERIFY(ledsBlinkAgain(*window));
    }

    void linkLostWhileHiddenBlinksOnlyOnceShown()
    {
        SimulatedTool driver({"--model", "4102"});
        const std::unique_ptr<MainWindow> window = showWindow(driver);
        QVERIFY(waitForWholeRead(*window));
        for (const char *name : kLeds)
            QVERIFY(LinkChecks::showsStillLed(led(*window, name)));

        window->hide();
        driver.stop();
        QVERIFY(TraceRecorder::waitUntil([&] { return window->linkedInterface() == 0; }, linkTimeoutMs));
        for (const char *name : kLeds)
            QVERIFY(showsPausedLed(led(*window, name)));
        QVERIFY(ledsStayOnTheirFrames(*window));

        window->show();
        for (const char *name : kLeds)
            QVERIFY(LinkChecks::showsBlinkingLed(led(*window, name)));
    }

    void linkFoundWhileHiddenShowsTheStillLed()
    {
        // A tool with a driver of no known model: the tool is linked, no driver is shown.
        SimulatedTool tool({"--model", "0"});
        tool.stop();
        const std::unique_ptr<MainWindow> window = showWindow(tool);
        window->hide();

        tool.plug();
        QVERIFY(TraceRecorder::waitUntil([&] { return window->linkedInterface() == 1; }, linkTimeoutMs));
        QVERIFY(LinkChecks::showsStillLed(led(*window, "comLedLabel")));

        // Shown again, the linked tool's LED stays still; the driver's blinks on, none being attached.
        window->show();
        QVERIFY(LinkChecks::showsStillLed(led(*window, "comLedLabel")));
        QVERIFY(LinkChecks::showsBlinkingLed(led(*window, "driverLedLabel")));

        // And blinks again once the tool is gone.
        tool.stop();
        QVERIFY(TraceRecorder::waitUntil([&] { return window->linkedInterface() == 0; }, linkTimeoutMs));
        QVERIFY(LinkChecks::showsBlinkingLed(led(*window, "comLedLabel")));
    }
};

QTEST_MAIN(LedAnimationsTest)
#include "tst_gui_LedAnimations.moc"

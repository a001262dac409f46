// The tool sets its application style sheet before it builds the main window (StartUp), so
// each widget is styled once; the window must look just as it did with the sheet set after it
// was shown.
#include "app/FontFallback.h"
#include "app/MainWindow.h"
#include "app/StartUp.h"
#include "dialogs/Prompt.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTest>

#include <memory>

namespace {
// Widget by widget, hidden ones too (the combo boxes' lists): font, text and background colours,
// place, size and whether it shows.
QStringList lookOf(const QWidget &window)
{
    QStringList look;
    for (const QWidget *widget : window.findChildren<QWidget *>()) {
        const QRect place = widget->geometry();
        look << QStringLiteral("%1 %2: %3, %4 on %5, %6,%7 %8x%9, %10")
                    .arg(QString::fromLatin1(widget->metaObject()->className()), widget->objectName(),
                         widget->font().toString(), widget->palette().color(widget->foregroundRole()).name(),
                         widget->palette().color(widget->backgroundRole()).name())
                    .arg(place.x())
                    .arg(place.y())
                    .arg(place.width())
                    .arg(place.height())
                    .arg(widget->isVisible() ? QStringLiteral("shown") : QStringLiteral("hidden"));
    }
    return look;
}

// The window as drawn, less the two LEDs, whose blinking need not be at the same frame.
QImage pictureOf(QWidget &window)
{
    QImage picture = window.grab().toImage();
    QPainter painter(&picture);
    for (const char *name : {"comLedLabel", "driverLedLabel"}) {
        const QWidget *led = window.findChild<QWidget *>(QLatin1String(name));
        painter.fillRect(QRect(led->mapTo(&window, QPoint()), led->size()), Qt::black);
    }
    return picture;
}
}

class StartUpLookTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        Prompt::setScripted(true);
    }

    void sheetSetBeforeTheWindowGivesTheLookOfOneSetAfter()
    {
        QStringList lookBefore;
        QImage pictureBefore;
        {
            // As the tool started before: the window built and shown, then the sheet.
            FontFallback::install();
            MainWindow window;
            window.show();
            qApp->setStyleSheet(StartUp::styleSheet());
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            lookBefore = lookOf(window);
            pictureBefore = pictureOf(window);
        }
        qApp->setStyleSheet(QString());

        const std::unique_ptr<MainWindow> window = StartUp::showMainWindow(*qApp);
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QVERIFY(lookBefore.size() > 100);
        QCOMPARE(lookOf(*window), lookBefore);
        QVERIFY(pictureOf(*window) == pictureBefore);
    }
};

QTEST_MAIN(StartUpLookTest)
#include "tst_gui_StartUpLook.moc"

/*
 * Checks the main window's link state: the LED label's still picture or running animation, the
 * enabled state of the driver actions, and whether every sent frame is the model query. Children
 * are found through Find::child, so a missing one ends the program.
 */
#include "support-gui/LinkChecks.h"

#include "app/MainWindow.h"
#include "support-gui/Find.h"

#include <QAction>
#include <QImage>
#include <QLabel>
#include <QMovie>
#include <QPixmap>

namespace {
bool allDriverActions(MainWindow &window, bool enabled)
{
    // True only when programAction, readAction and resetAction all match enabled; the first
    // mismatch returns false.
    for (const char *name : {"programAction", "readAction", "resetAction"})
        if (Find::child<QAction>(window, name)->isEnabled() != enabled)
            return false;
    return true;
}
}

QString LinkChecks::labelText(MainWindow &window, const char *name)
{
    return Find::child<QLabel>(window, name)->text();
}

bool LinkChecks::showsStillLed(QLabel *label)
{
    // Both images are converted to ARGB32, so the comparison does not depend on how each pixmap
    // stores its pixels.
    const QImage expected =
        QPixmap(QStringLiteral(":/image/connectedLED.png")).toImage().convertToFormat(QImage::Format_ARGB32);
    const QImage shown = label->pixmap(Qt::ReturnByValue).toImage().convertToFormat(QImage::Format_ARGB32);
    return label->movie() == nullptr && !shown.isNull() && shown == expected;
}

bool LinkChecks::showsBlinkingLed(QLabel *label)
{
    const QMovie *movie = label->movie();
    return movie && movie->fileName() == QLatin1String(":/image/detectLED.gif") && movie->state() == QMovie::Running;
}

bool LinkChecks::driverActionsEnabled(MainWindow &window)
{
    return allDriverActions(window, true);
}

bool LinkChecks::driverActionsDisabled(MainWindow &window)
{
    return allDriverActions(window, false);
}

bool LinkChecks::allAreModelQueries(const QStringList &frames)
{
    // An empty list counts as all model queries; every frame must equal the text exactly.
    for (const QString &frame : frames)
        if (frame != QLatin1String("01002000"))
            return false;
    return true;
}

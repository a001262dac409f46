// What the main window shows of its link, as the link tests look at it.
#pragma once

#include <QString>
#include <QStringList>

class MainWindow;
class QLabel;

class LinkChecks
{
public:
    static QString labelText(MainWindow &window, const char *name);
    // The steady "connected" LED picture, no movie.
    static bool showsStillLed(QLabel *label);
    // The blinking LED movie, running.
    static bool showsBlinkingLed(QLabel *label);
    // Program, Read and Reset Operate Time all enabled, or all disabled.
    static bool driverActionsEnabled(MainWindow &window);
    static bool driverActionsDisabled(MainWindow &window);
    // Every frame is the model-code query (01 00 20 00).
    static bool allAreModelQueries(const QStringList &frames);
};

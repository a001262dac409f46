// What the tests of the window on a programming tool share: message boxes answered by script,
// no NFC reader, no virtual port left pointed at after a test, the texts and time limits of a
// link, and the wait for the read a linked driver gets by itself. A test class derives from it
// and inherits its set-up and tidy-up.
#pragma once

#include <QObject>
#include <QString>

class MainWindow;

class LinkedWindowTest : public QObject
{
    Q_OBJECT

protected:
    static const QString noLink;            // the interface label with no interface linked
    static const QString driverSnAnswer;    // traced for every model answer
    static constexpr int linkTimeoutMs = 15000;
    static constexpr int readTimeoutMs = 30000;

    // The read a linked driver of a known model gets by itself: the dialog comes and goes.
    static bool waitForWholeRead(MainWindow &window);

private Q_SLOTS:
    void initTestCase();
    void cleanup();
};

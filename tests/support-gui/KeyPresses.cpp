/*
 * Builds QtTest data rows of keys and delivers those keys to dialogs. addKeyRows and
 * addTargetKeyRows add columns, so they belong in a test's data function; their row names come
 * from name(). clickOnOpenDialog presses a key inside an opened dialog, while isFiltered hands an
 * event straight to a filter.
 */
#include "support-gui/KeyPresses.h"

#include "support-gui/Find.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QPushButton>
#include <QTest>

QString KeyPresses::name(int key)
{
    switch (key) {
    case Qt::Key_Escape:
        return QStringLiteral("Escape");
    case Qt::Key_Return:
        return QStringLiteral("Return");
    case Qt::Key_Enter:
        return QStringLiteral("keypad Enter");
    default:
        // Any other key is named by its number, as "key <number>".
        return QStringLiteral("key %1").arg(key);
    }
}

void KeyPresses::addKeyRows(const QList<int> &keys)
{
    QTest::addColumn<int>("key");
    for (int key : keys)
        QTest::newRow(qPrintable(name(key))) << key;
}

void KeyPresses::addTargetKeyRows(const QStringList &targets, const QList<int> &keys)
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("key");
    for (const QString &target : targets)
        for (int key : keys)
            QTest::newRow(qPrintable(QStringLiteral("%1 to %2").arg(name(key), target))) << target << key;
}

bool KeyPresses::showActive(QWidget &dialog)
{
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    // The result is false when the window does not become active before QTest's wait times out.
    return QTest::qWaitForWindowActive(&dialog);
}

void KeyPresses::clickOnOpenDialog(QDialog &dialog, const QString &target, int key, Qt::KeyboardModifiers modifiers)
{
    // The flags are set before open() so that the dialog is shown frameless.
    dialog.setWindowFlags(Qt::SplashScreen);
    Find::child<QPushButton>(dialog, QStringLiteral("okButton"))->setDefault(true);
    dialog.open();
    QWidget *receiver = target == dialog.objectName() ? &dialog : Find::child<QWidget>(dialog, target);
    QTest::keyClick(receiver, Qt::Key(key), modifiers);
}

bool KeyPresses::isFiltered(QObject &filter, QObject *receiver, int key, QEvent::Type type,
                            Qt::KeyboardModifiers modifiers)
{
    QKeyEvent event(type, key, modifiers);
    // The filter is called directly with an event on the stack, without any event loop; true means
    // it swallowed the key.
    return filter.eventFilter(receiver, &event);
}

// Key presses for dialog tests: QtTest rows of the keys that could close or confirm a dialog, and pressing them.
#pragma once

#include <QEvent>
#include <QList>
#include <QString>
#include <QStringList>

class QDialog;
class QObject;
class QWidget;

class KeyPresses
{
public:
    // Adds the int column "key" and one row per key, named after the key.
    static void addKeyRows(const QList<int> &keys);
    // Adds the columns "target" (QString) and "key" (int) and, target by target, one row per key
    // named "<key> to <target>".
    static void addTargetKeyRows(const QStringList &targets, const QList<int> &keys);

    // Shows the dialog as the active window, where key presses go; false when it did not become active.
    static bool showActive(QWidget &dialog);

    // Opens the dialog frameless with its "okButton" as the default button, so that an unfiltered
    // Return or Enter would press it, and clicks the key on the target: the dialog itself when the
    // target is its object name, else its child of that name.
    static void clickOnOpenDialog(QDialog &dialog, const QString &target, int key,
                                  Qt::KeyboardModifiers modifiers = Qt::NoModifier);

    // Whether filter's event filter swallows such a key event sent to receiver.
    static bool isFiltered(QObject &filter, QObject *receiver, int key, QEvent::Type type = QEvent::KeyPress,
                           Qt::KeyboardModifiers modifiers = Qt::NoModifier);

private:
    // "Escape", "Return" or "keypad Enter".
    static QString name(int key);
};

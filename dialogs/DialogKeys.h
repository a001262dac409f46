// The keys that would close or confirm a dialog, which the frameless dialogs swallow.
#pragma once

class QEvent;
class QObject;

class DialogKeys
{
public:
    // True for a key press of Escape, Return or keypad Enter delivered to a dialog.
    static bool isClosingKeyForDialog(const QObject *watched, const QEvent *event);
};

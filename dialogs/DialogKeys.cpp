/*
 * Tells a dialog's event filter whether to swallow a key event: only key presses of the closing
 * keys sent to a QDialog count.
 */
#include "dialogs/DialogKeys.h"

#include <QDialog>
#include <QKeyEvent>

bool DialogKeys::isClosingKeyForDialog(const QObject *watched, const QEvent *event)
{
    // This check comes first, so the key event cast below only sees key presses.
    if (event->type() != QEvent::KeyPress || !qobject_cast<const QDialog *>(watched))
        return false;
    switch (static_cast<const QKeyEvent *>(event)->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return true;
    default:
        return false;
    }
}

#include "support-gui/ModalAnswerer.h"

#include <QApplication>
#include <QPointer>
#include <QThread>

ModalAnswerer::ModalAnswerer()
    : baseLoopLevel(QThread::currentThread()->loopLevel())
{
    poller.setInterval(20);
    QObject::connect(&poller, &QTimer::timeout, [this] { poll(); });
    poller.start();
}

int ModalAnswerer::pending() const
{
    return expected.size();
}

void ModalAnswerer::poll()
{
    QWidget *modal = QApplication::activeModalWidget();
    if (!modal || busy.contains(modal) || modal->objectName() == QLatin1String("progressDialog"))
        return;
    // Showing a dialog may already run timers; hidden before its modal loop runs, the
    // dialog would leave exec() waiting for ever.
    if (!modalLoopRuns())
        return;
    if (expected.isEmpty() || !expected.first().matches(modal)) {
        unexpected << QString::fromLatin1(modal->metaObject()->className());
        modal->hide();
        return;
    }
    answer(modal);
}

// One event loop more than the dialogs being answered and the level this answerer started at:
// the loop of the dialog that has just come up, also when a handler opens it from another dialog.
bool ModalAnswerer::modalLoopRuns() const
{
    return QThread::currentThread()->loopLevel() > baseLoopLevel + busy.size();
}

void ModalAnswerer::answer(QWidget *modal)
{
    const Expectation next = expected.takeFirst();
    busy.insert(modal);
    QPointer<QWidget> dialog(modal);
    // Run from a timer of its own: a handler may open a nested modal dialog, and this
    // poller must keep answering meanwhile.
    QTimer::singleShot(0, &poller, [this, next, dialog, modal] {
        if (dialog)
            next.run(dialog);
        if (dialog && dialog->isVisible()) {
            leftOpen << QString::fromLatin1(dialog->metaObject()->className());
            dialog->hide();
        }
        busy.remove(modal);
    });
}

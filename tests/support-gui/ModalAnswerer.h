// Answers the modal dialogs a test opens with exec(), so that no test waits on a human.
#pragma once

#include <QList>
#include <QSet>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <functional>

class ModalAnswerer
{
public:
    // Starts looking for modal dialogs at once; the destructor stops.
    ModalAnswerer();
    ModalAnswerer(const ModalAnswerer &) = delete;
    ModalAnswerer &operator=(const ModalAnswerer &) = delete;

    // The next modal dialog is expected to be a Dialog; the handler runs once that dialog's modal
    // loop runs. Expectations are met in the order they were added.
    template<typename Dialog>
    void expect(std::function<void(Dialog *)> handler)
    {
        expected.append({[](QWidget *widget) { return qobject_cast<Dialog *>(widget) != nullptr; },
                         [handler](QWidget *widget) { handler(qobject_cast<Dialog *>(widget)); }});
    }

    int pending() const;

    QStringList unexpected;  // class names of modal dialogs no handler was waiting for (each was hidden)
    QStringList leftOpen;    // class names of dialogs a handler did not close (each was hidden)

private:
    struct Expectation
    {
        std::function<bool(QWidget *)> matches;
        std::function<void(QWidget *)> run;
    };

    void poll();
    bool modalLoopRuns() const;
    void answer(QWidget *modal);

    QTimer poller;
    QList<Expectation> expected;
    QSet<QWidget *> busy;
    int baseLoopLevel;
};

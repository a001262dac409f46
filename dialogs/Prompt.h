// The one door to message boxes and file dialogs, so tests can answer them without waiting.
#pragma once

#include <QList>
#include <QMessageBox>
#include <QString>
#include <functional>

class QWidget;

class Prompt
{
public:
    struct Shown
    {
        QString kind;   // "information", "warning", "question", "save", "open", "password", "text"
        QString title;
        QString text;
    };

    static void information(QWidget *parent, const QString &title, const QString &text);
    static void warning(QWidget *parent, const QString &title, const QString &text);
    static QMessageBox::StandardButton question(QWidget *parent, const QString &title, const QString &text,
                                                QMessageBox::StandardButtons buttons,
                                                QMessageBox::StandardButton defaultButton);
    static QString saveFileName(QWidget *parent, const QString &caption, const QString &proposed);
    static QString openFileName(QWidget *parent, const QString &caption);
    // A password typed into a field that does not show it; false when cancelled.
    static bool password(QWidget *parent, const QString &title, const QString &text, QString *typed);
    // A line of text, the field holding proposed at first; false when cancelled.
    static bool text(QWidget *parent, const QString &title, const QString &text, const QString &proposed,
                     QString *typed);

    // Scripted mode for tests: no window is shown; every box and dialog is recorded and
    // answered from the queues (a question with no queued answer takes its default
    // button, a file dialog with no queued name is cancelled).
    static void setScripted(bool scripted);
    static bool isScripted();
    static void queueAnswer(QMessageBox::StandardButton answer);
    static void queueFileName(const QString &fileName);
    // The next password prompt's answer (with no queued one, it is cancelled).
    static void queuePassword(const QString &password);
    // The next text prompt's answer (with no queued one, the proposed text is taken).
    static void queueText(const QString &text);
    static QList<Shown> shown();
    // Called as each box or dialog opens in scripted mode, so a test can look at the program
    // at that moment; an empty function stops it.
    static void setWatcher(std::function<void(const Shown &)> watch);
    static void clearShown();
};

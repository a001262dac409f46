/*
 * Routes every message box, file dialog and text or password prompt through one place. Normally
 * each call opens the matching Qt dialog. In scripted mode nothing opens: each call is appended to
 * a log, passed to the watcher, and answered from a per-kind first-in first-out queue, with a
 * fallback when that queue is empty. The queues, log and watcher are file-scope state shared by
 * all calls. setScripted empties the queues and the log, so a test sets the mode first and queues
 * its answers after.
 */
#include "dialogs/Prompt.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QQueue>

namespace {
bool scriptedMode = false;
QQueue<QMessageBox::StandardButton> answers;
// Save and open dialogs both take their names from this one queue, in the order they are asked.
QQueue<QString> fileNames;
QQueue<QString> passwords;
QQueue<QString> texts;
QList<Prompt::Shown> shownLog;
std::function<void(const Prompt::Shown &)> watcher;

// The texts carry names, serials and messages from outside (a scan, a file, the record): they
// are shown as they are, never read as markup.
QMessageBox::StandardButton showBox(QMessageBox::Icon icon, QWidget *parent, const QString &title, const QString &text,
                                    QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton)
{
    QMessageBox box(icon, title, text, buttons, parent);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(defaultButton);
    // With standard buttons, exec() returns the one pressed.
    return QMessageBox::StandardButton(box.exec());
}

void record(const QString &kind, const QString &title, const QString &text)
{
    // Outside scripted mode nothing is logged, so the log grows only while scripted.
    if (!scriptedMode)
        return;
    shownLog.append({kind, title, text});
    // The watcher sees the new entry before the call takes its queued answer and returns.
    if (watcher)
        watcher(shownLog.last());
}
}

void Prompt::information(QWidget *parent, const QString &title, const QString &text)
{
    record(QStringLiteral("information"), title, text);
    if (!scriptedMode)
        showBox(QMessageBox::Information, parent, title, text);
}

void Prompt::warning(QWidget *parent, const QString &title, const QString &text)
{
    record(QStringLiteral("warning"), title, text);
    if (!scriptedMode)
        showBox(QMessageBox::Warning, parent, title, text);
}

QMessageBox::StandardButton Prompt::question(QWidget *parent, const QString &title, const QString &text,
                                             QMessageBox::StandardButtons buttons,
                                             QMessageBox::StandardButton defaultButton)
{
    record(QStringLiteral("question"), title, text);
    if (!scriptedMode)
        return showBox(QMessageBox::Question, parent, title, text, buttons, defaultButton);
    // With no queued answer, the caller's defaultButton is returned.
    return answers.isEmpty() ? defaultButton : answers.dequeue();
}

QString Prompt::saveFileName(QWidget *parent, const QString &caption, const QString &proposed)
{
    record(QStringLiteral("save"), caption, proposed);
    if (!scriptedMode)
        return QFileDialog::getSaveFileName(parent, caption, proposed);
    // An empty queue gives an empty name, as the real dialog gives when cancelled.
    return fileNames.isEmpty() ? QString() : fileNames.dequeue();
}

QString Prompt::openFileName(QWidget *parent, const QString &caption)
{
    record(QStringLiteral("open"), caption, QString());
    if (!scriptedMode)
        return QFileDialog::getOpenFileName(parent, caption);
    return fileNames.isEmpty() ? QString() : fileNames.dequeue();
}

bool Prompt::password(QWidget *parent, const QString &title, const QString &text, QString *typed)
{
    record(QStringLiteral("password"), title, text);
    if (scriptedMode) {
        // With no queued password the prompt counts as cancelled and typed is left untouched.
        if (passwords.isEmpty())
            return false;
        *typed = passwords.dequeue();
        return true;
    }
    bool ok = false;
    *typed = QInputDialog::getText(parent, title, text, QLineEdit::Password, QString(), &ok);
    return ok;
}

void Prompt::setWatcher(std::function<void(const Shown &)> watch)
{
    watcher = std::move(watch);
}

bool Prompt::text(QWidget *parent, const QString &title, const QString &text, const QString &proposed, QString *typed)
{
    record(QStringLiteral("text"), title, text);
    if (scriptedMode) {
        *typed = texts.isEmpty() ? proposed : texts.dequeue();
        return true;
    }
    bool ok = false;
    *typed = QInputDialog::getText(parent, title, text, QLineEdit::Normal, proposed, &ok);
    return ok;
}

void Prompt::setScripted(bool scripted)
{
    // Switching either way empties every queue and the log, but the watcher stays until setWatcher
    // replaces it.
    scriptedMode = scripted;
    answers.clear();
    fileNames.clear();
    passwords.clear();
    texts.clear();
    shownLog.clear();
}

bool Prompt::isScripted()
{
    return scriptedMode;
}

void Prompt::queueAnswer(QMessageBox::StandardButton answer)
{
    answers.enqueue(answer);
}

void Prompt::queueFileName(const QString &fileName)
{
    fileNames.enqueue(fileName);
}

void Prompt::queueText(const QString &text)
{
    texts.enqueue(text);
}

void Prompt::queuePassword(const QString &password)
{
    passwords.enqueue(password);
}

QList<Prompt::Shown> Prompt::shown()
{
    return shownLog;
}

void Prompt::clearShown()
{
    shownLog.clear();
}

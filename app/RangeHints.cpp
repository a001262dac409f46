#include "app/RangeHints.h"

#include "dialogs/FormFontWeight.h"

#include <QAbstractSpinBox>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTimer>

namespace {
// The panels' texts are the main window's.
QString windowTr(const char *text)
{
    return QCoreApplication::translate("MainWindow", text);
}

// The look of the constant lumen table's error line.
const char *const noticeSheet = "font: 57 13px \"Futura\"; color: rgb(74, 74, 74); background-color: rgb(238, 241, 36);";

QLineEdit *editOf(const QAbstractSpinBox *box)
{
    return box->findChild<QLineEdit *>();
}

// The text the edit would hold with keyText typed at its cursor, over its selection.
QString textWithKey(const QLineEdit *edit, const QString &keyText)
{
    QString text = edit->text();
    if (edit->hasSelectedText())
        return text.replace(edit->selectionStart(), edit->selectedText().size(), keyText);
    return text.insert(edit->cursorPosition(), keyText);
}

bool isTypedText(const QString &keyText)
{
    return !keyText.isEmpty() && keyText.at(0).isPrint();
}
}

RangeHints::RangeHints(QObject *parent) : QObject(parent)
{
}

void RangeHints::watchAll(QWidget *form)
{
    for (QAbstractSpinBox *box : form->findChildren<QAbstractSpinBox *>())
        watch(box);
}

void RangeHints::watch(QAbstractSpinBox *box)
{
    // QDateTimeEdit is a spin box too; its sections have no range of one number.
    if (!qobject_cast<QSpinBox *>(box) && !qobject_cast<QDoubleSpinBox *>(box))
        return;
    showRange(box);
    box->installEventFilter(this);
}

// The numbers written as the input writes them.
QString RangeHints::rangeText(const QAbstractSpinBox *box)
{
    QLocale locale = box->locale();
    if (!box->isGroupSeparatorShown())
        locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    if (const auto *real = qobject_cast<const QDoubleSpinBox *>(box))
        return windowTr("%1 to %2")
            .arg(locale.toString(real->minimum(), 'f', real->decimals()),
                 locale.toString(real->maximum(), 'f', real->decimals()));
    if (const auto *whole = qobject_cast<const QSpinBox *>(box))
        return windowTr("%1 to %2").arg(locale.toString(whole->minimum()), locale.toString(whole->maximum()));
    return QString();
}

QString RangeHints::refusalText(const QAbstractSpinBox *box, const QString &typed)
{
    bool number = false;
    box->locale().toDouble(typed.trimmed(), &number);
    if (number)
        return windowTr("%1 is out of range: this input takes %2.").arg(typed.trimmed(), rangeText(box));
    return windowTr("Type a number from %1.").arg(rangeText(box));
}

bool RangeHints::eventFilter(QObject *watched, QEvent *event)
{
    auto *box = qobject_cast<QAbstractSpinBox *>(watched);
    if (!box)
        return false;
    switch (event->type()) {
    case QEvent::ToolTip:
    case QEvent::FocusIn:
        showRange(box);
        break;
    case QEvent::KeyPress: {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            checkFinishedText(box);
        else
            checkKey(box, key->text());
        break;
    }
    case QEvent::FocusOut:
        checkFinishedText(box);
        break;
    default:
        break;
    }
    return false;
}

void RangeHints::showRange(QAbstractSpinBox *box)
{
    box->setToolTip(windowTr("Range: %1").arg(rangeText(box)));
}

// A key the input will refuse: no number of its range starts with the text it would make.
void RangeHints::checkKey(QAbstractSpinBox *box, const QString &keyText)
{
    const QLineEdit *edit = editOf(box);
    if (!edit || !isTypedText(keyText) || box->isReadOnly())
        return;
    const QString typed = textWithKey(edit, keyText);
    QString checked = typed;
    int position = checked.size();
    if (box->validate(checked, position) == QValidator::Invalid)
        refuse(box, typed);
    else if (noticeBox == box)
        hideNotice();
}

// Editing ends with a text the input does not take as it is (below the lowest value): the
// input goes back to its last value.
void RangeHints::checkFinishedText(QAbstractSpinBox *box)
{
    const QLineEdit *edit = editOf(box);
    if (!edit || box->isReadOnly() || edit->hasAcceptableInput())
        return;
    // A key of this editing was refused just now: that notice, with what was typed, stays.
    if (noticeBox == box && notice && notice->isVisible())
        return;
    refuse(box, edit->text());
}

void RangeHints::refuse(QAbstractSpinBox *box, const QString &typed)
{
    QWidget *form = box->window();
    if (!notice || notice->parentWidget() != form) {
        delete notice;
        notice = new QLabel(form);
        notice->setObjectName(QStringLiteral("rangeNotice"));
        notice->setTextFormat(Qt::PlainText);
        notice->setStyleSheet(FormFontWeight::withCssWeights(QLatin1String(noticeSheet)));
        notice->setMargin(3);
    }
    if (!noticeTimer) {
        noticeTimer = new QTimer(this);
        noticeTimer->setSingleShot(true);
        connect(noticeTimer, &QTimer::timeout, this, &RangeHints::hideNotice);
    }
    noticeBox = box;
    notice->setText(refusalText(box, typed));
    notice->adjustSize();
    placeNotice(box);
    notice->raise();
    notice->show();
    noticeTimer->start(noticeMs);
}

// Just below the input, or just above it where the form ends below; inside the form.
void RangeHints::placeNotice(const QAbstractSpinBox *box)
{
    const QWidget *form = notice->parentWidget();
    const QPoint top = box->mapTo(form, QPoint());
    QPoint place(top.x(), top.y() + box->height() + 2);
    if (place.y() + notice->height() > form->height())
        place.setY(top.y() - notice->height() - 2);
    place.setX(qBound(0, place.x(), qMax(0, form->width() - notice->width())));
    notice->move(place);
}

void RangeHints::hideNotice()
{
    if (notice)
        notice->hide();
    noticeBox = nullptr;
}

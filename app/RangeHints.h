// Tells the range of a number input where it is typed. Each input's tool tip names its range as
// the input holds it then (the product shown changes some of them). A value the input does not
// take, a key it refuses ("9" where 8.5 is the highest) or a number left below the lowest when
// the editing ends (the input then goes back to its last value), is answered in a notice just
// below the input, with the range, instead of vanishing without a word.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QAbstractSpinBox;
class QLabel;
class QTimer;
class QWidget;

class RangeHints : public QObject
{
public:
    explicit RangeHints(QObject *parent = nullptr);

    // Every spin box below form.
    void watchAll(QWidget *form);
    void watch(QAbstractSpinBox *box);

    // "5.0 to 8.5", as the input writes its numbers.
    static QString rangeText(const QAbstractSpinBox *box);
    // The notice a refused text gets.
    static QString refusalText(const QAbstractSpinBox *box, const QString &typed);

    static constexpr int noticeMs = 6000;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showRange(QAbstractSpinBox *box);
    void checkKey(QAbstractSpinBox *box, const QString &keyText);
    void checkFinishedText(QAbstractSpinBox *box);
    void refuse(QAbstractSpinBox *box, const QString &typed);
    void placeNotice(const QAbstractSpinBox *box);
    void hideNotice();

    QPointer<QLabel> notice;
    QPointer<QAbstractSpinBox> noticeBox;
    QTimer *noticeTimer = nullptr;
};

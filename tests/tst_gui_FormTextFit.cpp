// Every text of every form fits its fixed-size box in the font the tool really draws it with:
// the fallback families, the application style sheet set before the main window is built, and
// each form's own style sheets. Texts the tool sets at run time are checked in the widgets
// that show them.
#include "app/MainWindow.h"
#include "app/StartUp.h"
#include "curves/clocurve.h"
#include "curves/dimcurve.h"
#include "curves/mtpcurve.h"
#include "curves/smartcurve.h"
#include "dialogs/AdvanceView.h"
#include "dialogs/LoginView.h"
#include "dialogs/Prompt.h"
#include "dialogs/programView.h"
#include "support-gui/Find.h"

#include <QCheckBox>
#include <QLabel>
#include <QMap>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>

#include <algorithm>
#include <climits>
#include <memory>

namespace {
// Pixels a text needs and pixels its widget gives it, in one direction.
struct Room
{
    int needed = 0;
    int available = 0;
    // Set to "high" only by labelRoom for word-wrapped labels, where height is compared instead of
    // width; describe() prints it after the pixel count.
    const char *direction = "wide";
};

// Where QLabel draws its text: the contents rectangle less the margin and, on the aligned
// sides, the indent (half an 'x' by default when the label has a frame).
QRect labelTextRect(const QLabel &label)
{
    // The margin comes off all four sides, so a 100 px wide contents rectangle with margin 4
    // leaves 92 px.
    const int margin = label.margin();
    QRect rect = label.contentsRect().adjusted(margin, margin, -margin, -margin);
    int indent = label.indent();
    // A negative indent means no indent was set; a framed label then indents by half the advance
    // of 'x', so an 'x' 7 px wide gives 3 px after integer division.
    if (indent < 0 && label.frameWidth() > 0)
        indent = label.fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2;
    if (indent > 0) {
        // visualAlignment turns leading and trailing alignment into left or right for the label's
        // layout direction, so the indent comes off the side the text is really drawn against.
        // Centred text names neither side and keeps its full width.
        const Qt::Alignment align = QStyle::visualAlignment(label.layoutDirection(), label.alignment());
        if (align & Qt::AlignLeft)
            rect.setLeft(rect.left() + indent);
        if (align & Qt::AlignRight)
            rect.setRight(rect.right() - indent);
        if (align & Qt::AlignTop)
            rect.setTop(rect.top() + indent);
        if (align & Qt::AlignBottom)
            rect.setBottom(rect.bottom() - indent);
    }
    return rect;
}

// Word-wrapped labels are measured by the height the text wraps to at the box's width; all other
// labels by the width of their text on one line.
Room labelRoom(const QLabel &label)
{
    const QRect rect = labelTextRect(label);
    const QFontMetrics metrics = label.fontMetrics();
    if (label.wordWrap()) {
        // The unbounded height lets boundingRect wrap to as many lines as the text needs, so the
        // height it returns is the true need and not one clipped to the box.
        const QRect wrapped = metrics.boundingRect(QRect(0, 0, rect.width(), INT_MAX),
                                                   int(label.alignment()) | Qt::TextWordWrap, label.text());
        return {wrapped.height(), rect.height(), "high"};
    }
    // QFontMetrics::size measures multi-line text by its widest line, so a label whose lines are
    // split by newlines fails only when one line is too wide.
    return {metrics.size(0, label.text()).width(), rect.width()};
}

// Shared by push buttons, check boxes and radio buttons; initFrom copies the widget's state,
// direction, palette and font metrics, so the style computes the same rectangles it uses when
// painting.
QStyleOptionButton buttonOption(const QAbstractButton &button)
{
    QStyleOptionButton option;
    option.initFrom(&button);
    option.text = button.text();
    option.icon = button.icon();
    option.iconSize = button.iconSize();
    return option;
}

int textWidth(const QAbstractButton &button)
{
    // TextShowMnemonic measures "&OK" as "OK", leaving out the ampersand the button does not draw.
    return button.fontMetrics().size(Qt::TextShowMnemonic, button.text()).width();
}

// A push button draws its label inside the style's contents rectangle, an icon and four
// pixels of spacing first.
Room pushButtonRoom(const QPushButton &button)
{
    // The feature flags are set the way the button sets them itself, because styles may reserve
    // extra room inside the contents rectangle for a default or auto-default frame.
    QStyleOptionButton option = buttonOption(button);
    if (button.autoDefault())
        option.features |= QStyleOptionButton::AutoDefaultButton;
    if (button.isDefault())
        option.features |= QStyleOptionButton::DefaultButton;
    if (button.isFlat())
        option.features |= QStyleOptionButton::Flat;
    // Example: a contents rectangle 80 px wide with a 16 px icon leaves 80 - 16 - 4 = 60 px for
    // the text.
    int available = button.style()->subElementRect(QStyle::SE_PushButtonContents, &option, &button).width();
    if (!button.icon().isNull())
        available -= button.iconSize().width() + 4;
    return {textWidth(button), available};
}

// Check boxes and radio buttons leave their text the room right of the indicator.
Room indicatorButtonRoom(const QAbstractButton &button, QStyle::SubElement contents)
{
    const QStyleOptionButton option = buttonOption(button);
    return {textWidth(button), button.style()->subElementRect(contents, &option, &button).width()};
}

// qobject_cast also matches subclasses, so a custom label or button is measured like its base
// class. Any other widget ends the run through qFatal; the return after it is never reached.
Room roomOf(const QWidget &widget)
{
    if (auto *label = qobject_cast<const QLabel *>(&widget))
        return labelRoom(*label);
    if (auto *button = qobject_cast<const QPushButton *>(&widget))
        return pushButtonRoom(*button);
    if (auto *box = qobject_cast<const QCheckBox *>(&widget))
        return indicatorButtonRoom(*box, QStyle::SE_CheckBoxContents);
    if (auto *radio = qobject_cast<const QRadioButton *>(&widget))
        return indicatorButtonRoom(*radio, QStyle::SE_RadioButtonContents);
    qFatal("no text widget: %s", qPrintable(widget.objectName()));
    return {};
}

// Every widget that is not a label is taken to be a button; callers pass only widgets collected by
// textWidgets.
QString textOf(const QWidget &widget)
{
    if (auto *label = qobject_cast<const QLabel *>(&widget))
        return label->text();
    return qobject_cast<const QAbstractButton *>(&widget)->text();
}

void setTextOf(QWidget &widget, const QString &text)
{
    if (auto *label = qobject_cast<QLabel *>(&widget))
        label->setText(text);
    else
        qobject_cast<QAbstractButton *>(&widget)->setText(text);
}

// findChildren searches all descendants and not just direct children, so texts inside group boxes
// and nested layouts are included.
QList<QWidget *> textWidgets(const QWidget &form)
{
    QList<QWidget *> found;
    for (QWidget *widget : form.findChildren<QWidget *>()) {
        if (qobject_cast<QLabel *>(widget) || qobject_cast<QPushButton *>(widget)
            || qobject_cast<QCheckBox *>(widget) || qobject_cast<QRadioButton *>(widget))
            found << widget;
    }
    return found;
}

// QFontInfo reports the family and style actually drawn after fallback, which may differ from the
// family requested. pixelSize() is -1 when the font was set in points.
QByteArray describe(const QWidget &widget, const QString &text, const Room &room)
{
    const QFont font = widget.font();
    const QFontInfo face(font);
    return QStringLiteral("\"%1\" in %2 needs %3 px %4, the box gives %5 px (%6 %7 %8px, weight %9, stretch %10)")
        .arg(text, widget.objectName())
        .arg(room.needed)
        .arg(QLatin1String(room.direction))
        .arg(room.available)
        .arg(face.family(), face.styleName())
        .arg(font.pixelSize())
        .arg(font.weight())
        .arg(font.stretch())
        .toUtf8();
}
}

class FormTextFitTest : public QObject
{
    Q_OBJECT

private:
    // Only the main window is owned here; the dialogs in forms are found through Find::topLevel
    // and are not deleted by this test.
    std::unique_ptr<MainWindow> window;
    // QMap iterates in key order, so data rows appear alphabetically by form name and not in
    // insertion order.
    QMap<QString, QWidget *> forms;

    // The window is built and styled as main() does; each dialog is built as it is looked up.
    void buildLikeTheApplication()
    {
        // The application style sheet has to be in place before this call, as in main(), or
        // widgets would be built with unstyled fonts.
        window = StartUp::showMainWindow(*qApp);
        forms.insert(QStringLiteral("MainWindow"), window.get());
        forms.insert(QStringLiteral("smartcurve"), Find::topLevel<smartcurve>());
        forms.insert(QStringLiteral("dimcurve"), Find::topLevel<dimcurve>());
        forms.insert(QStringLiteral("mtpcurve"), Find::topLevel<mtpcurve>());
        forms.insert(QStringLiteral("clocurve"), Find::topLevel<clocurve>());
        forms.insert(QStringLiteral("programView"), Find::topLevel<programView>());
        forms.insert(QStringLiteral("LoginView"), Find::topLevel<LoginView>());
        forms.insert(QStringLiteral("AdvanceView"), Find::topLevel<AdvanceView>());
        // Polishing applies the style sheets' fonts and margins now; without it, measurements
        // taken before a widget is first shown could use the default font.
        for (QWidget *form : qAsConst(forms))
            form->ensurePolished();
    }

    QWidget *widget(const QString &form, const QString &name) const
    {
        return Find::child<QWidget>(forms.value(form), name);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Set before anything is built, so it already holds while the window and dialogs are
        // built.
        Prompt::setScripted(true);
        buildLikeTheApplication();
    }

    void cleanupTestCase()
    {
        window.reset();
    }

    // Guards the data-driven check below: a form whose texts all came out empty would produce no
    // rows there and so would pass unnoticed.
    void everyFormShowsTexts()
    {
        for (auto form = forms.cbegin(); form != forms.cend(); ++form) {
            const QList<QWidget *> widgets = textWidgets(*form.value());
            const bool someText = std::any_of(widgets.cbegin(), widgets.cend(),
                                              [](const QWidget *widget) { return !textOf(*widget).isEmpty(); });
            QVERIFY2(someText, qPrintable(form.key()));
        }
    }

    void formTextFitsItsBox_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("name");
        for (auto form = forms.cbegin(); form != forms.cend(); ++form) {
            for (QWidget *widget : textWidgets(*form.value())) {
                // Empty texts need no room and are not measured; texts filled in only at run time
                // are checked by runTimeTextFitsItsBox.
                if (textOf(*widget).isEmpty())
                    continue;
                const QString row = form.key() + QLatin1Char('/') + widget->objectName();
                QTest::newRow(qPrintable(row)) << form.key() << widget->objectName();
            }
        }
    }

    void formTextFitsItsBox()
    {
        QFETCH(QString, form);
        QFETCH(QString, name);
        QWidget *shown = widget(form, name);
        const Room room = roomOf(*shown);
        // Equal counts pass: a text exactly as wide as its box fits.
        QVERIFY2(room.needed <= room.available, describe(*shown, textOf(*shown), room).constData());
    }

    void runTimeTextFitsItsBox_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        // Each row holds a long text the tool can put in that widget while it runs; a widget with
        // several possible texts has one row per text.
        const struct
        {
            const char *form;
            const char *name;
            const char *text;
        } rows[] = {
            {"MainWindow", "infoVoltageLabel", "36.0 ~ 57.0"},
            {"MainWindow", "infoCurrentLabel", "2500 ~ 5000"},
            {"MainWindow", "infoPowerLabel", "240"},
            {"MainWindow", "infoDimLabel", "100%"},
            {"MainWindow", "interfaceLabel", "/dev/ttyUSB0"},
            {"MainWindow", "interfaceLabel", "UART Mode"},
            {"MainWindow", "toolLlabel", "DEMO NFC READER 0123"},
            {"MainWindow", "cloTimeLabel", "Operation Time = 16777215 hours"},
            {"MainWindow", "cloLevelLabel", "100% = 65535 mA"},
            {"MainWindow", "cloErrorLabel", "Input should be a number 50 ~ 100"},
            {"MainWindow", "cloErrorLabel", "Input should be a number 1 ~ 100"},
            {"MainWindow", "cloErrorLabel", "The number exist in table"},
            {"smartcurve", "energySaveLabel", "90.00%"},
            {"programView", "titleLabel", "Start Programming LED Driver ......"},
            {"programView", "titleLabel", "Programmed Successfully ....!"},
            {"programView", "titleLabel", "Programmed Failed ....!"},
            {"programView", "titleLabel", "Wait for LED Driver ....!"},
            {"programView", "successLabel", "99999 pcs"},
            {"programView", "failLabel", "99999 pcs"},
            {"programView", "subTitleLabel", "Retry 9999 ......"},
            {"programView", "subTitleLabel", "** Connect the next LED driver **"},
            {"programView", "titleLabel", "Scan each unit, then program it"},
            {"programView", "titleLabel", "Programming a unit ......"},
            {"programView", "seriesCountLabel", "This series: 9999 passed · 9999 not passed · 9999 refused"},
            {"LoginView", "errorLabel", "Incorrect password"},
            {"AdvanceView", "optLabel", "16777215"},
            {"AdvanceView", "fwLabel", "255"},
        };
        for (const auto &row : rows) {
            const QString tag = QStringLiteral("%1/%2 \"%3\"").arg(row.form, row.name, row.text);
            QTest::newRow(qPrintable(tag)) << row.form << row.name << row.text;
        }
    }

    // The test takes the form's own text, measures the run-time text in its place and then puts
    // the form text back.
    void runTimeTextFitsItsBox()
    {
        QFETCH(QString, form);
        QFETCH(QString, name);
        QFETCH(QString, text);
        QWidget *shown = widget(form, name);
        const QString formText = textOf(*shown);
        setTextOf(*shown, text);
        const Room room = roomOf(*shown);
        // The form text goes back before QVERIFY2, because a failing QVERIFY2 returns at once and
        // would otherwise leave the run-time text in the widget for later rows.
        setTextOf(*shown, formText);
        QVERIFY2(room.needed <= room.available, describe(*shown, text, room).constData());
    }
};

QTEST_MAIN(FormTextFitTest)
#include "tst_gui_FormTextFit.moc"

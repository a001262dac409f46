#include "dialogs/FormFontWeight.h"

#include <QFont>
#include <QRegularExpression>
#include <QString>
#include <QWidget>

#include <algorithm>

namespace {
// A weight number of one or two digits in "font-weight:" or in the "font:" shorthand,
// where it may follow the style keywords and comes before the size ("font: 57 14px").
const QRegularExpression &qtScaleWeight()
{
    static const QRegularExpression pattern(
        QStringLiteral(R"((\bfont(?:-weight)?\s*:\s*(?:(?:normal|italic|oblique|small-caps)\s+)*)(\d{1,2})(?![\w.%]))"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

// The CSS weight that a style sheet of this Qt version turns into qtWeight.
int cssWeight(int qtWeight)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    // Qt 6 reads sheet weights as CSS weights and QFont itself uses that scale. Qt's own
    // mapping from the old scale is deprecated only because new code should not need it.
    QFont font;
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    font.setLegacyWeight(qtWeight);
    QT_WARNING_POP
    return font.weight();
#else
    // Qt 5's sheet parser divides a numeric weight by 8 to get its QFont weight.
    return qtWeight * 8;
#endif
}

bool hasPolishedChild(const QWidget *widget)
{
    const QList<QWidget *> children = widget->findChildren<QWidget *>();
    return std::any_of(children.cbegin(), children.cend(),
                       [](const QWidget *child) { return child->testAttribute(Qt::WA_WState_Polished); });
}

void fixUpSheet(QWidget *widget)
{
    const QString sheet = widget->styleSheet();
    if (sheet.isEmpty())
        return;
    const QString fixed = FormFontWeight::withCssWeights(sheet);
    if (fixed == sheet)
        return;
    // Qt hands a changed sheet on to the children only of a polished widget. A combo box's
    // popup list is polished as soon as the combo box gets the form's sheet, the combo box
    // itself only when first shown: polished now, it passes the fixed weight on to the list,
    // which would keep the form's weight otherwise (unless an application sheet set later
    // polished every widget again).
    if (!widget->testAttribute(Qt::WA_WState_Polished) && hasPolishedChild(widget))
        widget->ensurePolished();
    widget->setStyleSheet(fixed);
}
}

void FormFontWeight::fixUp(QWidget *form)
{
    fixUpSheet(form);
    const QList<QWidget *> children = form->findChildren<QWidget *>();
    for (QWidget *child : children)
        fixUpSheet(child);
}

QString FormFontWeight::withCssWeights(const QString &sheet)
{
    QString fixed;
    int copied = 0;
    QRegularExpressionMatchIterator matches = qtScaleWeight().globalMatch(sheet);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        fixed += sheet.mid(copied, match.capturedStart(2) - copied);
        fixed += QString::number(cssWeight(match.captured(2).toInt()));
        copied = match.capturedEnd(2);
    }
    fixed += sheet.mid(copied);
    return fixed;
}

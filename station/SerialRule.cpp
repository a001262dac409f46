/*
 * Turns a scanned label into a serial. Control characters are refused before any matching, and the
 * anchored pattern must then match the whole trimmed scan. The named groups "product" and "serial"
 * check the model and pick the serial out.
 */
#include "station/SerialRule.h"

QString SerialRule::defaultPattern()
{
    return QStringLiteral("[A-Za-z0-9][A-Za-z0-9._/-]{3,39}");
}

namespace {
// The position of the first control character in text, -1 when there is none.
int firstControlAt(const QString &text)
{
    // Tests the Unicode category, so NUL, ESC, DEL and the C1 controls are all caught.
    for (int i = 0; i < text.size(); ++i)
        if (text.at(i).category() == QChar::Other_Control)
            return i;
    return -1;
}

// The scan as it can be shown on one line: each control character as \xHH.
QString visible(const QString &text)
{
    QString shown;
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control)
            shown += QStringLiteral("\\x%1").arg(uint(c.unicode()), 2, 16, QLatin1Char('0'));
        else
            shown += c;
    }
    return shown;
}
}

SerialRule::SerialRule(const QString &pattern)
    : written(pattern), expression(QRegularExpression::anchoredPattern(pattern))
{
}

QString SerialRule::patternError() const
{
    return QStringLiteral("the serial pattern \"%1\" is no regular expression (%2)").arg(written, expression.errorString());
}

bool SerialRule::serialOf(const QString &scan, int modelCode, QString *serial, QString *error) const
{
    const QString text = scan.trimmed();
    const int control = firstControlAt(text);
    if (control >= 0) {
        *error = QStringLiteral("\"%1\" holds a control character (\\x%2 at character %3): no serial has one")
                     .arg(visible(text))
                     .arg(uint(text.at(control).unicode()), 2, 16, QLatin1Char('0'))
                     .arg(control + 1);
        return false;
    }
    const QRegularExpressionMatch match = expression.match(text);
    if (!match.hasMatch()) {
        *error = QStringLiteral("\"%1\" is not a serial of this line").arg(text);
        return false;
    }
    const QString product = match.captured(QStringLiteral("product"));
    // An absent or empty product group skips the model check. A non-numeric capture converts to 0
    // and so only passes for model code 0.
    if (!product.isEmpty() && product.toInt() != modelCode) {
        *error = QStringLiteral("the label is of model %1, the work order makes %2").arg(product).arg(modelCode);
        return false;
    }
    const QString named = match.captured(QStringLiteral("serial"));
    *serial = named.isEmpty() ? text : named;
    return true;
}

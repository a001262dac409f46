#include "station/SerialRule.h"

QString SerialRule::defaultPattern()
{
    return QStringLiteral("[A-Za-z0-9][A-Za-z0-9._/-]{3,39}");
}

SerialRule::SerialRule(const QString &pattern)
    : expression(QRegularExpression::anchoredPattern(pattern))
{
}

QString SerialRule::patternError() const
{
    return QStringLiteral("the serial pattern %1 is no regular expression (%2)")
        .arg(expression.pattern(), expression.errorString());
}

bool SerialRule::serialOf(const QString &scan, int modelCode, QString *serial, QString *error) const
{
    const QString text = scan.trimmed();
    const QRegularExpressionMatch match = expression.match(text);
    if (!match.hasMatch()) {
        *error = QStringLiteral("\"%1\" is not a serial of this line").arg(text);
        return false;
    }
    const QString product = match.captured(QStringLiteral("product"));
    if (!product.isEmpty() && product.toInt() != modelCode) {
        *error = QStringLiteral("the label is of model %1, the work order makes %2").arg(product).arg(modelCode);
        return false;
    }
    const QString named = match.captured(QStringLiteral("serial"));
    *serial = named.isEmpty() ? text : named;
    return true;
}

/*
 * Collects one text line for each value that differs from what was expected, for a test to report
 * all of them at once.
 */
#include "support/ValueMismatches.h"

#include <QtMath>

void ValueMismatches::expectNear(const char *what, double actual, double expected, double tolerance)
{
    // A difference exactly equal to tolerance passes; e.g. 5.0 against 5.05 with tolerance 0.01
    // adds a line.
    if (qAbs(actual - expected) > tolerance)
        add(what, toText(actual), toText(expected));
}

bool ValueMismatches::isEmpty() const
{
    return m_lines.isEmpty();
}

QByteArray ValueMismatches::text() const
{
    return m_lines.join(QLatin1Char('\n')).toLocal8Bit();
}

QString ValueMismatches::toText(const QString &value)
{
    // The quotes set a text value apart from a number, and show an empty text as "".
    return QLatin1Char('"') + value + QLatin1Char('"');
}

QString ValueMismatches::toText(const char *value)
{
    return toText(QString::fromLatin1(value));
}

QString ValueMismatches::toText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

QString ValueMismatches::toText(int value)
{
    return QString::number(value);
}

QString ValueMismatches::toText(qint64 value)
{
    return QString::number(value);
}

QString ValueMismatches::toText(double value)
{
    // Up to 10 significant digits, e.g. 7.5 gives "7.5".
    return QString::number(value, 'g', 10);
}

QString ValueMismatches::toText(const QList<int> &values)
{
    QStringList parts;
    for (int value : values)
        parts << QString::number(value);
    // Commas with no spaces, e.g. {70, 75} gives "70,75".
    return parts.join(QLatin1Char(','));
}

void ValueMismatches::add(const char *what, const QString &actual, const QString &expected)
{
    // E.g. "currentValue: 900 instead of 950".
    m_lines << QStringLiteral("%1: %2 instead of %3").arg(QLatin1String(what), actual, expected);
}

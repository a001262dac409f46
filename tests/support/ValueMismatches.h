// Collects the differences found by one check, so a test reports all of them in one failure message.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

class ValueMismatches
{
public:
    template<typename A, typename B>
    void expect(const char *what, const A &actual, const B &expected)
    {
        if (!(actual == expected))
            add(what, toText(actual), toText(expected));
    }
    void expectNear(const char *what, double actual, double expected, double tolerance);

    bool isEmpty() const;
    // One line per difference: "what: actual instead of expected".
    QByteArray text() const;

    static QString toText(const QString &value);
    static QString toText(const char *value);
    static QString toText(bool value);
    static QString toText(int value);
    static QString toText(qint64 value);  // also container sizes, which are 64-bit on Qt 6
    static QString toText(double value);
    static QString toText(const QList<int> &values);

private:
    void add(const char *what, const QString &actual, const QString &expected);

    QStringList m_lines;
};

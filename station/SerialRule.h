// What a scanned unit label must say: a regular expression the station's settings give. The
// whole scan must match; a group named "serial" picks the serial out of a label that carries
// more (product code, date, site), else the whole scan is the serial. A group named "product"
// must then equal the work order's model code.
#pragma once

#include <QRegularExpression>
#include <QString>

class SerialRule
{
public:
    // Serials of 4 to 40 letters, digits and . _ / -, starting with a letter or digit.
    static QString defaultPattern();

    explicit SerialRule(const QString &pattern = defaultPattern());
    bool isValid() const { return expression.isValid(); }
    QString patternError() const;

    // The serial in a scan, or false with one line saying why the scan is refused. A scan that
    // holds a control character (a NUL, an escape) is refused whatever the pattern: no label
    // carries one, and a serial with one would be cut or garbled on its way to the record.
    bool serialOf(const QString &scan, int modelCode, QString *serial, QString *error) const;

private:
    QString written;   // the pattern as given, without the anchors the whole-scan match adds
    QRegularExpression expression;
};

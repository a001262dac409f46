// The QR code on a unit label: what it carries, encoding it with libqrencode, and drawing it.
#pragma once

#include <QImage>
#include <QString>
#include <QVector>

class QPainter;
class QRectF;

class QrCode
{
public:
    // The text a label's code carries; its form is set here and nowhere else:
    //   S:<serial>;P:<productCode>        for example  S:24-0815;P:4102
    // The serial goes in as given, the product code as a decimal number.
    static QString payloadFor(const QString &serial, int productCode);

    // White around the code on every side, in modules; readers need it to find the code.
    static constexpr int quietZoneModules = 4;

    // Encodes text as its UTF-8 bytes with error correction level M, in the smallest version
    // that holds it. A null code when it does not fit even the largest version.
    static QrCode encode(const QString &text);

    bool isNull() const { return m_modulesPerSide == 0; }
    int modulesPerSide() const { return m_modulesPerSide; }   // without the quiet zone
    bool isDark(int column, int row) const;

    // The code with its quiet zone, black on white, modulePixels pixels a module.
    QImage toImage(int modulePixels) const;

    // Draws the code with its quiet zone as the largest square that fits area, centred in it.
    // Where a module spans more than one unit of the painter's coordinates (device dots, unless
    // the painter is transformed) it spans a whole number of them, so that a label printer
    // prints every module the same width.
    void paint(QPainter &painter, const QRectF &area) const;

private:
    // The column after the run of modules alike (all dark or all light) that starts at column.
    int runEnd(int column, int row) const;

    int m_modulesPerSide = 0;
    QVector<bool> m_dark;   // row after row
};

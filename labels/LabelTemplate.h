// The layout of a unit label, kept in a JSON file the user may change:
//
//   {
//       "widthMm": 62, "heightMm": 29,
//       "fields": {
//           "serial": { "xMm": 29, "yMm": 12, "widthMm": 32, "heightMm": 3.5, "fontPt": 7, "shown": true },
//           "code":   { "xMm": 1.5, "yMm": 1.5, "widthMm": 26, "heightMm": 26, "shown": true },
//           ...
//       }
//   }
//
// The label's size and each field's place are in millimetres from the label's top-left corner,
// font sizes in points. The fields are product, productCode, serial, current, date, workOrder
// (text, each with a font size) and code (the QR code, drawn as the largest square its area
// holds). "shown" may be left out and then means true; a field the file does not name is not
// printed.
#pragma once

#include <QByteArray>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QVector>

#include <array>

enum class LabelField { Product, ProductCode, Serial, Current, Date, WorkOrder, Code };

struct FieldLayout
{
    QRectF areaMm;
    qreal fontPt = 0;    // text fields only; the code has none
    bool shown = false;

    bool operator==(const FieldLayout &other) const;
    bool operator!=(const FieldLayout &other) const { return !(*this == other); }
};

class LabelTemplate
{
public:
    // The sizes a template may give.
    static constexpr qreal smallestSideMm = 10;
    static constexpr qreal largestSideMm = 300;
    static constexpr qreal smallestFontPt = 4;
    static constexpr qreal largestFontPt = 72;
    // A template file is a few hundred bytes; a larger one is not read.
    static constexpr qint64 largestFileBytes = 1024 * 1024;

    static const QVector<LabelField> &allFields();
    static QString keyOf(LabelField field);   // its name in the file: "product", "productCode", ...
    static bool isText(LabelField field) { return field != LabelField::Code; }

    // 62 x 29 mm: the code on the left, the texts in a column on the right.
    static LabelTemplate builtIn();

    QSizeF sizeMm() const { return m_sizeMm; }
    void setSizeMm(const QSizeF &size) { m_sizeMm = size; }
    FieldLayout field(LabelField field) const;
    void setField(LabelField field, const FieldLayout &layout);

    // What makes the layout unprintable (a size out of range, a field beyond the label), empty
    // when there is nothing.
    QString problem() const;

    // Reads the file at path. On success replaces this layout; otherwise leaves it as it was and
    // tells why in *errorText.
    bool load(const QString &path, QString *errorText);
    // Writes the layout to path; the file is replaced only once all of it is written.
    bool save(const QString &path, QString *errorText) const;

    QByteArray toJson() const;
    // As load, from the file's text; *errorText does not name a file.
    bool fromJson(const QByteArray &json, QString *errorText);

    bool operator==(const LabelTemplate &other) const;
    bool operator!=(const LabelTemplate &other) const { return !(*this == other); }

private:
    QSizeF m_sizeMm;
    std::array<FieldLayout, 7> m_fields;   // by LabelField
};

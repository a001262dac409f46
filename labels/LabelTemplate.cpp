/*
 * Converts a label layout to and from JSON text and files, and checks that it can be printed.
 * Reading runs load, fromJson, readTemplate, readFields and then readField, each returning an
 * error text or an empty one. fromJson fills a fresh template and runs problem() on it before
 * copying it into *this, so a failed read leaves the current layout untouched. SettingReader keeps
 * the first wrong setting of one JSON object while the rest is still read. A field the file leaves
 * out keeps its built-in area but is not shown. toJson writes every field with an explicit
 * "shown".
 */
#include "labels/LabelTemplate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStringList>

namespace {
const QString widthKey = QStringLiteral("widthMm");
const QString heightKey = QStringLiteral("heightMm");
const QString fieldsKey = QStringLiteral("fields");
const QString xKey = QStringLiteral("xMm");
const QString yKey = QStringLiteral("yMm");
const QString fontKey = QStringLiteral("fontPt");
const QString shownKey = QStringLiteral("shown");

// In the order of LabelField.
const QStringList fieldKeys = {QStringLiteral("product"), QStringLiteral("productCode"), QStringLiteral("serial"),
                               QStringLiteral("current"), QStringLiteral("date"), QStringLiteral("workOrder"),
                               QStringLiteral("code")};

// Sums of decimal millimetres, such as 0.1 + 0.2, land a hair beyond the label's edge.
const qreal edgeToleranceMm = 1e-6;

// One row of the built-in layout; fontPt is 0 for the code, which takes no font.
struct BuiltInField
{
    LabelField field;
    QRectF areaMm;
    qreal fontPt;
};

const QSizeF builtInSizeMm(62, 29);
// Text areas start at x 29 and are 31.5 mm wide, so they end at 60.5 mm inside the 62 mm label.
// The code's 27 mm square starts at 1, 1 and ends at 28 mm, left of the texts.
const BuiltInField builtInFields[] = {
    {LabelField::Product, QRectF(29, 1.5, 31.5, 5.5), 9},
    {LabelField::ProductCode, QRectF(29, 7.5, 31.5, 3.5), 7},
    {LabelField::Serial, QRectF(29, 11.5, 31.5, 3.5), 7},
    {LabelField::Current, QRectF(29, 15.5, 31.5, 3.5), 7},
    {LabelField::Date, QRectF(29, 19.5, 31.5, 3.5), 7},
    {LabelField::WorkOrder, QRectF(29, 23.5, 31.5, 3.5), 7},
    {LabelField::Code, QRectF(1, 1, 27, 27), 0},
};

QString quoted(const QString &key)
{
    return QLatin1Char('"') + key + QLatin1Char('"');
}

QString nameOf(LabelField field)
{
    return QStringLiteral("field %1").arg(quoted(LabelTemplate::keyOf(field)));
}

QString number(qreal value)
{
    return QString::number(value);
}

bool isWithin(qreal value, qreal smallest, qreal largest)
{
    return value >= smallest && value <= largest;
}

// "line 3, column 7" for an offset into text.
QString positionIn(const QByteArray &text, int offset)
{
    const QByteArray before = text.left(offset);
    const int line = before.count('\n') + 1;
    const int column = offset - (before.lastIndexOf('\n') + 1) + 1;
    return QStringLiteral("line %1, column %2").arg(line).arg(column);
}

// The first key of object that is not among known, or an empty text.
QString unknownKeyIn(const QJsonObject &object, const QStringList &known)
{
    // QJsonObject::keys() comes back sorted, so the key reported is the alphabetically first
    // unknown one, not the first in the file.
    const QStringList keys = object.keys();
    for (const QString &key : keys) {
        if (!known.contains(key))
            return key;
    }
    return {};
}

QString unknownKeyText(const QString &key, const QString &owner, const QStringList &known)
{
    return QStringLiteral("%1 has an unknown setting %2 (known: %3)").arg(owner, quoted(key), known.join(QStringLiteral(", ")));
}

// Reads the settings of one JSON object, keeping the first thing it finds wrong; what it reads
// after that does not count.
class SettingReader
{
public:
    SettingReader(const QJsonObject &object, const QString &owner) : m_object(object), m_owner(owner) {}

    qreal number(const QString &key)
    {
        const QJsonValue found = m_object.value(key);
        if (!found.isDouble())
            fail(QStringLiteral("%1 has no number %2").arg(m_owner, quoted(key)));
        return found.toDouble();
    }

    // True when left out.
    bool shown()
    {
        const QJsonValue found = m_object.value(shownKey);
        if (!found.isUndefined() && !found.isBool())
            fail(QStringLiteral("%1 has a %2 that is neither true nor false").arg(m_owner, quoted(shownKey)));
        // An absent "shown" reads as true. A wrong type has already failed, so the value returned
        // then does not count.
        return found.toBool(true);
    }

    QString failure() const { return m_failure; }

private:
    void fail(const QString &failure)
    {
        if (m_failure.isEmpty())
            m_failure = failure;
    }

    QJsonObject m_object;
    QString m_owner;
    QString m_failure;
};

// The code field has no fontPt among its known settings, so a "fontPt" given for the code is
// reported as an unknown setting.
QStringList settingsOf(LabelField field)
{
    QStringList known = {xKey, yKey, widthKey, heightKey};
    if (LabelTemplate::isText(field))
        known << fontKey;
    return known << shownKey;
}

QString readField(LabelField field, const QJsonValue &value, FieldLayout *layout)
{
    const QString owner = nameOf(field);
    if (!value.isObject())
        return QStringLiteral("%1 is not a JSON object").arg(owner);
    const QJsonObject object = value.toObject();
    const QStringList known = settingsOf(field);
    const QString unknown = unknownKeyIn(object, known);
    if (!unknown.isEmpty())
        return unknownKeyText(unknown, owner, known);

    // All settings are read even after one fails. Only the first failure is returned; the layout
    // written on failure is dropped by readFields, which returns before setField.
    SettingReader reader(object, owner);
    const qreal x = reader.number(xKey);
    const qreal y = reader.number(yKey);
    const qreal width = reader.number(widthKey);
    const qreal height = reader.number(heightKey);
    layout->areaMm = QRectF(x, y, width, height);
    // The code keeps fontPt 0, as in the built-in layout, so FieldLayout comparisons stay
    // consistent.
    layout->fontPt = LabelTemplate::isText(field) ? reader.number(fontKey) : 0;
    layout->shown = reader.shown();
    return reader.failure();
}

QString readFields(const QJsonValue &value, LabelTemplate *layout)
{
    if (!value.isObject())
        return QStringLiteral("it has no object %1").arg(quoted(fieldsKey));
    const QJsonObject fields = value.toObject();
    const QString unknown = unknownKeyIn(fields, fieldKeys);
    if (!unknown.isEmpty())
        return QStringLiteral("it names an unknown field %1 (known: %2)").arg(quoted(unknown), fieldKeys.join(QStringLiteral(", ")));
    // Every field in allFields is set here, so no field of the new template keeps a
    // default-constructed area.
    for (LabelField field : LabelTemplate::allFields()) {
        // A field the file leaves out keeps its built-in place, not shown.
        FieldLayout read = LabelTemplate::builtIn().field(field);
        // Unless the file names the field, it stays hidden; readField overwrites this from its
        // "shown" setting.
        read.shown = false;
        const QJsonValue found = fields.value(LabelTemplate::keyOf(field));
        if (!found.isUndefined()) {
            const QString failure = readField(field, found, &read);
            if (!failure.isEmpty())
                return failure;
        }
        layout->setField(field, read);
    }
    return {};
}

QString readTemplate(const QByteArray &json, LabelTemplate *layout)
{
    QJsonParseError parseError;
    // A parse error carries a byte offset into json, which positionIn turns into a line and
    // column.
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return QStringLiteral("it is not JSON (%1 at %2)").arg(parseError.errorString(), positionIn(json, parseError.offset));
    if (!document.isObject())
        return QStringLiteral("it holds no JSON object");
    const QJsonObject root = document.object();
    const QString owner = QStringLiteral("the label");
    const QStringList known = {widthKey, heightKey, fieldsKey};
    const QString unknown = unknownKeyIn(root, known);
    if (!unknown.isEmpty())
        return unknownKeyText(unknown, owner, known);
    SettingReader reader(root, owner);
    const qreal width = reader.number(widthKey);
    const qreal height = reader.number(heightKey);
    // The size is set even when a number failed. fromJson discards the whole template on any
    // failure, so this does no harm.
    layout->setSizeMm(QSizeF(width, height));
    // A wrong size is reported before the fields are looked at. A missing "fields" reaches
    // readFields as undefined and is reported there.
    return !reader.failure().isEmpty() ? reader.failure() : readFields(root.value(fieldsKey), layout);
}

QJsonObject fieldObject(LabelField field, const FieldLayout &layout)
{
    // "shown" is written for every field, because a field the file leaves out reads back as
    // hidden.
    QJsonObject object{{xKey, layout.areaMm.x()},
                       {yKey, layout.areaMm.y()},
                       {widthKey, layout.areaMm.width()},
                       {heightKey, layout.areaMm.height()},
                       {shownKey, layout.shown}};
    if (LabelTemplate::isText(field))
        object.insert(fontKey, layout.fontPt);
    return object;
}

QString sideProblem(const QString &side, qreal valueMm)
{
    if (isWithin(valueMm, LabelTemplate::smallestSideMm, LabelTemplate::largestSideMm))
        return {};
    return QStringLiteral("the label's %1 of %2 mm is out of range (%3 to %4 mm)")
        .arg(side, number(valueMm), number(LabelTemplate::smallestSideMm), number(LabelTemplate::largestSideMm));
}

QString fieldProblem(LabelField field, const FieldLayout &layout, const QSizeF &labelMm)
{
    const QRectF &area = layout.areaMm;
    // Sizes are checked first, so a negative width cannot slip through the edge test below.
    if (area.width() <= 0 || area.height() <= 0)
        return QStringLiteral("%1 is %2 x %3 mm; both must be more than 0 mm")
            .arg(nameOf(field), number(area.width()), number(area.height()));
    // right() is x + width: on a 62 mm label, x 29 with width 33 ends at 62 and passes, while
    // width 33.1 fails. The tolerance only absorbs rounding in decimal sums.
    if (area.left() < 0 || area.top() < 0 || area.right() > labelMm.width() + edgeToleranceMm
        || area.bottom() > labelMm.height() + edgeToleranceMm)
        return QStringLiteral("%1 (%2 x %3 mm at %4, %5 mm) reaches beyond the label of %6 x %7 mm")
            .arg(nameOf(field), number(area.width()), number(area.height()), number(area.x()), number(area.y()),
                 number(labelMm.width()), number(labelMm.height()));
    // Only text fields have a font size to check; the code's 0 is never tested.
    if (LabelTemplate::isText(field) && !isWithin(layout.fontPt, LabelTemplate::smallestFontPt, LabelTemplate::largestFontPt))
        return QStringLiteral("%1 has a font size of %2 pt, out of range (%3 to %4 pt)")
            .arg(nameOf(field), number(layout.fontPt), number(LabelTemplate::smallestFontPt), number(LabelTemplate::largestFontPt));
    return {};
}

// The path as a text names it after a word: " <path>", or nothing when there is none.
QString named(const QString &path)
{
    // An empty path gives an empty text, so messages read "The label template is not usable"
    // without a trailing space.
    return path.isEmpty() ? QString() : QLatin1Char(' ') + QDir::toNativeSeparators(path);
}

QString inFile(const QString &path, const QString &failure)
{
    return QStringLiteral("The label template%1 is not usable: %2").arg(named(path), failure);
}
}

bool FieldLayout::operator==(const FieldLayout &other) const
{
    // qFuzzyCompare does not work when a value is 0, so both font sizes are shifted by 1. The
    // code's 0 then compares as 1 against 1.
    return areaMm == other.areaMm && qFuzzyCompare(fontPt + 1, other.fontPt + 1) && shown == other.shown;
}

const QVector<LabelField> &LabelTemplate::allFields()
{
    static const QVector<LabelField> fields = {LabelField::Product, LabelField::ProductCode, LabelField::Serial,
                                               LabelField::Current, LabelField::Date, LabelField::WorkOrder,
                                               LabelField::Code};
    return fields;
}

QString LabelTemplate::keyOf(LabelField field)
{
    // The enum value indexes fieldKeys, so fieldKeys must list keys in LabelField order.
    return fieldKeys.at(static_cast<int>(field));
}

LabelTemplate LabelTemplate::builtIn()
{
    LabelTemplate layout;
    layout.setSizeMm(builtInSizeMm);
    // All seven fields are listed in builtInFields, so each one gets an area and is shown.
    for (const BuiltInField &field : builtInFields)
        layout.setField(field.field, FieldLayout{field.areaMm, field.fontPt, true});
    return layout;
}

FieldLayout LabelTemplate::field(LabelField field) const
{
    // std::array::at throws std::out_of_range for a value outside the seven fields.
    return m_fields.at(static_cast<size_t>(field));
}

void LabelTemplate::setField(LabelField field, const FieldLayout &layout)
{
    m_fields.at(static_cast<size_t>(field)) = layout;
}

QString LabelTemplate::problem() const
{
    // Only the first problem is reported, in this order: width, then height, then the fields in
    // allFields order.
    QString found = sideProblem(QStringLiteral("width"), m_sizeMm.width());
    if (found.isEmpty())
        found = sideProblem(QStringLiteral("height"), m_sizeMm.height());
    for (LabelField field : allFields()) {
        // Once a problem is found, the remaining fields are not checked.
        if (found.isEmpty())
            found = fieldProblem(field, this->field(field), m_sizeMm);
    }
    return found;
}

bool LabelTemplate::load(const QString &path, QString *errorText)
{
    // Only a regular file is opened: opening a FIFO waits for a writer, and reading a device
    // may never end. Nor is a file larger than a template may be read.
    const QFileInfo info(path);
    QString failure;
    // A path that does not exist passes both checks, because its size reads as 0. open() then
    // fails and reports why.
    if (info.exists() && !info.isFile())
        failure = QStringLiteral("it is not a regular file");
    else if (info.size() > largestFileBytes)
        failure = QStringLiteral("it is larger than %1 bytes").arg(largestFileBytes);
    if (!failure.isEmpty()) {
        if (errorText)
            *errorText = inFile(path, failure);
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (errorText)
            *errorText = QStringLiteral("Cannot read the label template%1: %2").arg(named(path), file.errorString());
        return false;
    }
    // One byte more than a template may have tells a file that grew since it was looked at.
    const QByteArray json = file.read(largestFileBytes + 1);
    if (json.size() > largestFileBytes)
        failure = QStringLiteral("it is larger than %1 bytes").arg(largestFileBytes);
    else
        fromJson(json, &failure);   // leaves failure empty when the template is read
    if (!failure.isEmpty() && errorText)
        *errorText = inFile(path, failure);
    return failure.isEmpty();
}

bool LabelTemplate::save(const QString &path, QString *errorText) const
{
    QSaveFile file(path);
    const QByteArray json = toJson();
    // The && chain stops at a failed open or short write, so commit() is not reached. The
    // uncommitted QSaveFile is discarded and the file at path is not replaced.
    const bool saved = file.open(QIODevice::WriteOnly) && file.write(json) == json.size() && file.commit();
    if (!saved && errorText)
        *errorText = QStringLiteral("Cannot save the label template%1: %2").arg(named(path), file.errorString());
    return saved;
}

QByteArray LabelTemplate::toJson() const
{
    QJsonObject fields;
    for (LabelField field : allFields())
        fields.insert(keyOf(field), fieldObject(field, this->field(field)));
    const QJsonObject root{{widthKey, m_sizeMm.width()}, {heightKey, m_sizeMm.height()}, {fieldsKey, fields}};
    // Indented output keeps the file easy to edit by hand.
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

bool LabelTemplate::fromJson(const QByteArray &json, QString *errorText)
{
    // All reading goes into a separate template, so *this changes only at the final assignment.
    LabelTemplate read;
    QString failure = readTemplate(json, &read);
    if (failure.isEmpty())
        failure = read.problem();
    if (!failure.isEmpty()) {
        if (errorText)
            *errorText = failure;
        return false;
    }
    *this = read;
    return true;
}

bool LabelTemplate::operator==(const LabelTemplate &other) const
{
    // Label sizes must match exactly; fields are compared with FieldLayout's fuzzy font
    // comparison.
    return m_sizeMm == other.m_sizeMm && m_fields == other.m_fields;
}

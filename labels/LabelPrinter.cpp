/*
 * Lays out a driver's label from LabelData according to a LabelTemplate, either onto an image for
 * a preview or through Qt's printing onto a CUPS queue. Both paths first ask problemWith about the
 * layout and the QR payload. Then draw walks the template's fields, turns each shown field's
 * millimetre area into device units, and paints the QR code or a captioned text. Failures come
 * back as text, where an empty string means success; print also reads CUPS's own answer after the
 * page ends.
 */
#include "labels/LabelPrinter.h"

#include "labels/QrCode.h"

#include <QFont>
#include <QFontMetricsF>
#include <QLibrary>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

namespace {
const qreal millimetresPerInch = 25.4;

QString quoted(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// Text with a caption before it, or nothing when there is no text.
QString captioned(const QString &caption, const QString &text)
{
    return text.isEmpty() ? QString() : caption + QLatin1Char(' ') + text;
}

// Millimetres to device units by logical DPI. At 300 dpi one millimetre is about 11.81 units, so a
// 10 mm wide area becomes about 118.1.
QRectF onDevice(const QRectF &areaMm, const QPaintDevice &device)
{
    const qreal x = device.logicalDpiX() / millimetresPerInch;
    const qreal y = device.logicalDpiY() / millimetresPerInch;
    return QRectF(areaMm.x() * x, areaMm.y() * y, areaMm.width() * x, areaMm.height() * y);
}

// Left-aligned and centred in height; a text wider than its area is set smaller until it fits,
// so that a label never shows a serial cut short.
void drawText(QPainter &painter, const QRectF &area, const QString &text, qreal fontPt, bool bold)
{
    // The style hint keeps a sans face even where no installed family has this name.
    QFont font(QStringLiteral("Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setBold(bold);
    font.setPointSizeF(fontPt);
    const qreal width = QFontMetricsF(font, painter.device()).horizontalAdvance(text);
    // For example, a 10 pt text measuring 200 units in an area 150 wide is set at 10 × 150 / 200 ×
    // 0.98 = 7.35 pt.
    if (width > area.width())
        font.setPointSizeF(fontPt * area.width() / width * 0.98);   // a little less, for rounding in the font
    painter.setFont(font);
    painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
}

// Lists the queues Qt knows, sorted, so the message shows which names would work.
QString unknownQueueText(const QString &queue)
{
    const QStringList known = LabelPrinter::queues();
    const QString choice = known.isEmpty() ? QStringLiteral("CUPS knows no queue at all")
                                           : QStringLiteral("the queues are %1").arg(known.join(QStringLiteral(", ")));
    return QStringLiteral("There is no print queue %1: %2.").arg(quoted(queue), choice);
}

// Qt's CUPS print engine sends the job when the painter ends and keeps CUPS's answer to itself,
// a refusal too (as from a queue that rejects jobs). The CUPS library, which Qt has loaded for
// it, keeps the last answer of each thread; it is read from there. Empty when CUPS took the job,
// or when there is no CUPS library to ask.
QString refusalOfLastCupsJob()
{
    using LastError = int (*)();
    using LastErrorString = const char *(*)();
    // Loads the CUPS library by name at run time with major version 2, so the program has no
    // link-time dependency on it.
    QLibrary cups(QStringLiteral("cups"), 2);
    const auto lastError = reinterpret_cast<LastError>(cups.resolve("cupsLastError"));
    const auto lastErrorString = reinterpret_cast<LastErrorString>(cups.resolve("cupsLastErrorString"));
    const int firstErrorStatus = 0x0400;   // IPP's client-error-bad-request; all below are successes
    // Missing symbols or a status below the first error status both count as no refusal.
    if (!lastError || !lastErrorString || lastError() < firstErrorStatus)
        return {};
    return QString::fromUtf8(lastErrorString());
}

// ExactMatch keeps Qt from snapping to the nearest standard paper size. There are no margins, so
// the page is the label itself.
QPageLayout pageOf(const QSizeF &labelMm)
{
    const QPageSize size(labelMm, QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
    return QPageLayout(size, QPageLayout::Portrait, QMarginsF(), QPageLayout::Millimeter);
}
}

LabelPrinter::LabelPrinter(const LabelTemplate &layout) : m_layout(layout)
{
}

// The Code field has no text because draw paints it as a QR code. An empty name, serial or work
// order gives an empty string, while the model code and current always show a number.
QString LabelPrinter::textOf(LabelField field, const LabelData &data)
{
    switch (field) {
    case LabelField::Product:
        return data.productName;
    case LabelField::ProductCode:
        return captioned(QStringLiteral("Model"), QString::number(data.productCode));
    case LabelField::Serial:
        return captioned(QStringLiteral("S/N"), data.serial);
    case LabelField::Current:
        return captioned(QStringLiteral("Output"), QStringLiteral("%1 mA").arg(data.currentMilliampere));
    case LabelField::Date:
        return captioned(QStringLiteral("Date"), data.date.toString(Qt::ISODate));
    case LabelField::WorkOrder:
        return captioned(QStringLiteral("WO"), data.workOrder);
    case LabelField::Code:
        break;
    }
    return {};
}

// Drawing runs only if problemWith passed and the painter began. The painter ends when it goes out
// of scope.
bool LabelPrinter::paint(QPaintDevice *device, const LabelData &data, QString *errorText) const
{
    QString failure = problemWith(data);
    QPainter painter;
    if (failure.isEmpty() && !painter.begin(device))
        failure = QStringLiteral("No painter could begin on the label's paint device.");
    if (failure.isEmpty())
        draw(painter, data);
    if (!failure.isEmpty() && errorText)
        *errorText = failure;
    return failure.isEmpty();
}

// For example, a 50 × 30 mm label at 300 dpi gives a 591 × 354 image and 11811 dots per metre.
// Setting the image's dots per metre makes its logical DPI match, so onDevice and the font sizes
// scale correctly. A failure returns a null image.
QImage LabelPrinter::render(const LabelData &data, int dotsPerInch, QString *errorText) const
{
    const QSizeF sizeMm = m_layout.sizeMm();
    QImage image(qRound(sizeMm.width() * dotsPerInch / millimetresPerInch),
                 qRound(sizeMm.height() * dotsPerInch / millimetresPerInch), QImage::Format_RGB32);
    const int dotsPerMetre = qRound(dotsPerInch * 1000 / millimetresPerInch);
    image.setDotsPerMeterX(dotsPerMetre);
    image.setDotsPerMeterY(dotsPerMetre);
    // An RGB32 image starts with undefined pixels, so it is whitened before drawing.
    image.fill(Qt::white);
    return paint(&image, data, errorText) ? image : QImage();
}

bool LabelPrinter::print(const LabelData &data, const QString &queue, QString *errorText) const
{
    const QString failure = printOn(queue, data);
    if (!failure.isEmpty() && errorText)
        *errorText = failure;
    return failure.isEmpty();
}

QStringList LabelPrinter::queues()
{
    QStringList names = QPrinterInfo::availablePrinterNames();
    names.sort();
    return names;
}

QString LabelPrinter::queueProblem(const QString &queue)
{
    return QPrinterInfo::printerInfo(queue).isNull() ? unknownQueueText(queue) : QString();
}

// The QR payload is tested only when the Code field is shown. A null encoding means the serial and
// code do not fit.
QString LabelPrinter::problemWith(const LabelData &data) const
{
    const QString layoutProblem = m_layout.problem();
    if (!layoutProblem.isEmpty())
        return QStringLiteral("The label's layout cannot be printed: %1.").arg(layoutProblem);
    if (m_layout.field(LabelField::Code).shown && QrCode::encode(QrCode::payloadFor(data.serial, data.productCode)).isNull())
        return QStringLiteral("The serial %1 is too long for the label's code.").arg(quoted(data.serial));
    return {};
}

QString LabelPrinter::printOn(const QString &queue, const LabelData &data) const
{
    const QString problem = problemWith(data);
    if (!problem.isEmpty())
        return problem;
    // An unknown queue is reported with the list of known ones before any printer is set up.
    const QPrinterInfo info = QPrinterInfo::printerInfo(queue);
    if (info.isNull())
        return unknownQueueText(queue);
    QPrinter printer(QPrinter::HighResolution);
    printer.setPrinterName(queue);
    if (!printer.isValid())
        return QStringLiteral("The print queue %1 cannot be used: Qt finds no valid printer behind it.").arg(quoted(queue));
    printer.setDocName(QStringLiteral("Label %1").arg(data.serial));
    // Full page puts the origin at the paper's corner, so the template's millimetre positions land
    // unshifted.
    printer.setFullPage(true);
    const QSizeF sizeMm = m_layout.sizeMm();
    if (!printer.setPageLayout(pageOf(sizeMm)))
        return QStringLiteral("The print queue %1 takes no page of %2 x %3 mm.")
            .arg(quoted(queue), QString::number(sizeMm.width()), QString::number(sizeMm.height()));
    QPainter painter;
    if (!painter.begin(&printer))
        return QStringLiteral("Printing on the queue %1 could not begin.").arg(quoted(queue));
    draw(painter, data);
    const bool ended = painter.end();
    // Read straight after end() on the same thread, since CUPS keeps only the last answer of each
    // thread.
    const QString refusal = refusalOfLastCupsJob();
    if (!ended || !refusal.isEmpty())
        return QStringLiteral("The print queue %1 did not take the label: %2")
            .arg(quoted(queue), refusal.isEmpty() ? QStringLiteral("Qt could not finish the page.") : refusal);
    return {};
}

// Fields are drawn in LabelTemplate::allFields() order. Only the product name is bold.
void LabelPrinter::draw(QPainter &painter, const LabelData &data) const
{
    const QPaintDevice &device = *painter.device();
    painter.setPen(Qt::black);
    for (LabelField field : LabelTemplate::allFields()) {
        const FieldLayout layout = m_layout.field(field);
        if (!layout.shown)
            continue;
        const QRectF area = onDevice(layout.areaMm, device);
        if (field == LabelField::Code)
            QrCode::encode(QrCode::payloadFor(data.serial, data.productCode)).paint(painter, area);
        else
            drawText(painter, area, textOf(field, data), layout.fontPt, field == LabelField::Product);
    }
}

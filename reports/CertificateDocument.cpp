/*
 * Builds a work order certificate as a PDF, plus a CSV of its runs. pdf points a QPdfWriter at a
 * memory buffer, and Layout draws three kinds of pages: a summary page, a page of recipe curves,
 * then as many unit pages as UnitPages splits the units into. All drawing goes through Sheet,
 * which takes coordinates in points and scales them to the writer's device units. While drawing,
 * the hash seed is fixed; afterwards PdfStamp sets the document's dates and id from the record, so
 * the same data gives the same bytes. write saves the PDF and then the CSV beside it.
 */
#include "reports/CertificateDocument.h"

#include "curvepoints/CloCurvePoints.h"
#include "curvepoints/DeratingCurvePoints.h"
#include "curvepoints/DimCurvePoints.h"
#include "curvepoints/SmartSchedule.h"
#include "records/CsvExport.h"
#include "records/RecordSettings.h"
#include "reports/PdfStamp.h"
#include "reports/RecipeSettings.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QHash>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QSaveFile>

#include <cmath>

namespace {
// Device units per inch; everything below is laid out in points (1/72 inch).
constexpr int resolution = 288;
// 288 / 72 = 4 device units per point. Point coordinates are multiplied by unit before reaching
// the painter, and font metric sizes are divided by it to come back.
constexpr double unit = resolution / 72.0;
constexpr double pageWidth = 595.0;    // A4 in points
constexpr double pageHeight = 842.0;
constexpr double margin = 42.0;
// Baseline of the footer text. Page content must end above it; UnitPages::bottom keeps 16 points
// clear.
constexpr double footerY = pageHeight - 24.0;
const QString fontFamily = QStringLiteral("DejaVu Sans");
const QString monoFamily = QStringLiteral("DejaVu Sans Mono");
// The colours of the curve dialogs' charts.
const QColor lineColor(70, 163, 255);
const QColor markerOrange(234, 117, 0);
const QColor markerYellow(255, 204, 0);
const QColor scheduleFill(255, 230, 111);
const QColor rule(170, 170, 170);

// Stands in for QObject::tr in this file, using the "CertificateDocument" translation context.
QString tr(const char *text)
{
    return QCoreApplication::translate("CertificateDocument", text);
}

QFont fontOf(double points, bool bold = false, const QString &family = fontFamily)
{
    QFont font(family);
    font.setPointSizeF(points);
    font.setBold(bold);
    font.setKerning(false);
    // No ligatures: "fi" stays two letters, so the text reads back (and is found) as written.
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}

QString timeText(const QDateTime &time)
{
    // Converted to UTC with the zone written out, so the same record prints the same text in any
    // local time zone; an invalid time prints "-".
    return time.isValid() ? time.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss 'UTC'")) : QStringLiteral("-");
}

QString listText(const QStringList &list)
{
    return list.isEmpty() ? QStringLiteral("-") : list.join(QStringLiteral(", "));
}

// Painting in points on the PDF writer's device units.
class Sheet
{
public:
    // The painter begins on the writer here. isActive reports whether that worked, and
    // Layout::draw checks it before drawing anything.
    explicit Sheet(QPdfWriter &writer)
        : painter(&writer)
    {
    }

    bool isActive() const { return painter.isActive(); }
    void end() { painter.end(); }

    void text(double x, double y, const QString &text, const QFont &font, const QColor &color = Qt::black)
    {
        painter.setFont(font);
        painter.setPen(color);
        // With a point, drawText takes y as the text's baseline, so every y given to text is a
        // baseline.
        painter.drawText(QPointF(x * unit, y * unit), text);
    }

    // Text in a box, wrapped at its width; returns the height it took, in points.
    double wrapped(double x, double y, double width, const QString &text, const QFont &font,
                   int wrap = Qt::TextWordWrap)
    {
        painter.setFont(font);
        painter.setPen(Qt::black);
        // The box is a whole page tall, so only the width limits the text. used is the rectangle
        // the text actually took, converted back to points for the caller.
        const QRectF box(x * unit, y * unit, width * unit, pageHeight * unit);
        QRectF used;
        painter.drawText(box, Qt::AlignLeft | Qt::AlignTop | wrap, text, &used);
        return used.height() / unit;
    }

    // The text cut with "…" to fit the width.
    QString fitted(const QString &text, const QFont &font, double width)
    {
        // elidedText measures in device units, so the width in points is scaled first.
        return QFontMetricsF(font, painter.device()).elidedText(text, Qt::ElideRight, width * unit);
    }

    void line(double x1, double y1, double x2, double y2, const QColor &color = rule, double width = 0.5)
    {
        painter.setPen(QPen(color, width * unit));
        painter.drawLine(QPointF(x1 * unit, y1 * unit), QPointF(x2 * unit, y2 * unit));
    }

    void polyline(const QVector<QPointF> &points, const QColor &color, double width)
    {
        painter.setPen(QPen(color, width * unit, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPolyline(scaled(points).constData(), points.size());
    }

    void polygon(const QVector<QPointF> &points, const QColor &fill)
    {
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawPolygon(scaled(points).constData(), points.size());
    }

    void dot(const QPointF &at, const QColor &color)
    {
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        // A marker dot of 3 points radius.
        painter.drawEllipse(QPointF(at.x() * unit, at.y() * unit), 3.0 * unit, 3.0 * unit);
    }

    // Rotated -90 degrees about (x, y), so the text runs upward from (x, y). The caller passes y
    // as the lower end of the text.
    void upright(double x, double y, const QString &text, const QFont &font)
    {
        painter.save();
        painter.translate(x * unit, y * unit);
        painter.rotate(-90);
        this->text(0, 0, text, font);
        painter.restore();
    }

    // Advance width measured on the PDF device, returned in points.
    double width(const QString &text, const QFont &font) const
    {
        return QFontMetricsF(font, painter.device()).horizontalAdvance(text) / unit;
    }

    QPainter painter;

private:
    static QVector<QPointF> scaled(const QVector<QPointF> &points)
    {
        QVector<QPointF> device;
        device.reserve(points.size());
        for (const QPointF &point : points)
            device.append(point * unit);
        return device;
    }
};

// One chart as the curve dialogs draw it: axes with their ticks and titles, lines, markers.
struct Chart
{
    QString title;
    QString xTitle;
    QString yTitle;
    double xMin = 0, xMax = 1, yMin = 0, yMax = 1;
    QVector<QPair<double, QString>> xTicks;
    QVector<QPair<double, QString>> yTicks;
    QList<QList<QPointF>> lines;
    bool filled = false;   // the area under each line filled (the smart dim schedule)
    QVector<QPair<QPointF, QColor>> markers;
};

// frame is in points. The plot is inset 34 points on the left for the y labels, 18 at the top for
// the title, 8 on the right, and 30 at the bottom for the x labels and title. at maps data to
// points with y flipped, as page y grows downward; e.g. x 5 on a 0–10 axis lands at the middle of
// the plot's width.
void drawChart(Sheet &sheet, const QRectF &frame, const Chart &chart)
{
    const QFont titleFont = fontOf(9, true);
    const QFont small = fontOf(6.5);
    sheet.text(frame.left(), frame.top() + 9, chart.title, titleFont);
    const QRectF plot(frame.left() + 34, frame.top() + 18, frame.width() - 42, frame.height() - 48);
    const auto at = [&](const QPointF &point) {
        return QPointF(plot.left() + (point.x() - chart.xMin) / (chart.xMax - chart.xMin) * plot.width(),
                       plot.bottom() - (point.y() - chart.yMin) / (chart.yMax - chart.yMin) * plot.height());
    };
    for (const auto &tick : chart.xTicks) {
        const double x = at(QPointF(tick.first, chart.yMin)).x();
        sheet.line(x, plot.top(), x, plot.bottom(), QColor(225, 225, 225), 0.4);
        // Grid line across the plot, with the tick label centred under it.
        sheet.text(x - sheet.width(tick.second, small) / 2, plot.bottom() + 9, tick.second, small);
    }
    for (const auto &tick : chart.yTicks) {
        const double y = at(QPointF(chart.xMin, tick.first)).y();
        sheet.line(plot.left(), y, plot.right(), y, QColor(225, 225, 225), 0.4);
        // Label right-aligned 3 points left of the axis; its baseline sits 2.3 points below the
        // grid line, so the text is roughly centred on it.
        sheet.text(plot.left() - 3 - sheet.width(tick.second, small), y + 2.3, tick.second, small);
    }
    sheet.line(plot.left(), plot.bottom(), plot.right(), plot.bottom(), Qt::black, 0.6);
    sheet.line(plot.left(), plot.top(), plot.left(), plot.bottom(), Qt::black, 0.6);
    for (const QList<QPointF> &line : chart.lines) {
        QVector<QPointF> points;
        for (const QPointF &point : line)
            points.append(at(point));
        // Closes the line down to yMin under its first and last x to make the fill area. The fill
        // is drawn before the line, so the line stays on top.
        if (chart.filled && !points.isEmpty()) {
            QVector<QPointF> area = points;
            area.append(at(QPointF(line.last().x(), chart.yMin)));
            area.prepend(at(QPointF(line.first().x(), chart.yMin)));
            sheet.polygon(area, scheduleFill);
        }
        sheet.polyline(points, lineColor, 1.2);
    }
    for (const auto &marker : chart.markers)
        sheet.dot(at(marker.first), marker.second);
    const QFont axisFont = fontOf(7);
    sheet.text(plot.center().x() - sheet.width(chart.xTitle, axisFont) / 2, plot.bottom() + 21, chart.xTitle, axisFont);
    sheet.upright(frame.left() + 7, plot.center().y() + sheet.width(chart.yTitle, axisFont) / 2, chart.yTitle, axisFont);
}

// Inclusive of to: the 1e-9 slack keeps a last value that floating sums overshoot slightly. e.g.
// ticks(0, 100, 20) gives 0, 20, 40, 60, 80, 100.
QVector<QPair<double, QString>> ticks(double from, double to, double step)
{
    QVector<QPair<double, QString>> list;
    for (double value = from; value <= to + 1e-9; value += step)
        list.append({value, QString::number(value)});
    return list;
}

QString inUse(const QString &title, bool used)
{
    return used ? title : tr("%1 (not in use)").arg(title);
}

// The x axis is in milliseconds since the epoch, from SmartSchedule::windowStart to windowEnd.
// Ticks are placed every 4 hours over 24 hours from the start, labelled as HH:mm.
Chart smartDimChart(const Profile &profile, const DriverSettings &settings)
{
    Chart chart;
    chart.title = inUse(tr("Smart time dim"), settings.dimMode != 0);
    chart.xTitle = tr("Operation Time (HH:MM)");
    chart.yTitle = tr("Output Level (%)");
    // A fixed day: the chart shows times of day only.
    const QDateTime start = SmartSchedule::windowStart(QDate(2001, 1, 15));
    QList<SmartDimStep> steps;
    // QList::value gives 0 for an index past the list's end, so short level or hour lists still
    // make scheduleSteps steps.
    for (int i = 0; i < DriverSettings::scheduleSteps; ++i)
        steps.append(SmartDimStep{settings.scheduleLevels.value(i), settings.scheduleHours.value(i)});
    const QDateTime powerOn(start.date(), QTime(profile.powerOnHour, 0));
    chart.lines = SmartSchedule::segments(SmartSchedule::points(steps, powerOn, start));
    chart.filled = true;
    chart.xMin = double(start.toMSecsSinceEpoch());
    chart.xMax = double(SmartSchedule::windowEnd(start).toMSecsSinceEpoch());
    for (int hours = 0; hours <= 24; hours += 4) {
        const QDateTime tick = start.addSecs(hours * 3600);
        chart.xTicks.append({double(tick.toMSecsSinceEpoch()), tick.toString(QStringLiteral("HH:mm"))});
    }
    chart.yMin = 0;
    chart.yMax = 100;
    chart.yTicks = ticks(0, 100, 20);
    return chart;
}

Chart dimChart(const DriverSettings &settings)
{
    Chart chart;
    // Marked in use when dimMode is 0, the opposite case of the smart time dim chart's title.
    chart.title = inUse(tr("0-10 V dim"), settings.dimMode == 0);
    chart.xTitle = tr("Dim Input Voltage (V)");
    chart.yTitle = tr("Output Level (%)");
    chart.lines = DimCurvePoints::lines(settings.minDimMode ? 1 : 0, settings.minDimLevel, settings.startDimVoltage,
                                        settings.endDimVoltage);
    chart.markers = {{DimCurvePoints::endMarker(settings.minDimLevel, settings.endDimVoltage), markerOrange},
                     {DimCurvePoints::startMarker(settings.startDimVoltage), markerYellow}};
    chart.xMax = 10;
    chart.xTicks = ticks(0, 10, 2);
    chart.yMax = 120;
    chart.yTicks = ticks(0, 120, 20);
    return chart;
}

Chart deratingChart(const DriverSettings &settings)
{
    Chart chart;
    chart.title = inUse(tr("Thermal derating"), settings.mtpEnabled);
    chart.xTitle = tr("NTC (K Ohm)");
    chart.yTitle = tr("Dim Level (%)");
    chart.lines = {DeratingCurvePoints::curve(settings.mtpMinLevel, settings.deratingStart, settings.deratingEnd)};
    chart.markers = {{DeratingCurvePoints::startMarker(settings.deratingStart), markerOrange},
                     {DeratingCurvePoints::endMarker(settings.mtpMinLevel, settings.deratingEnd), markerYellow}};
    chart.xMax = DeratingCurvePoints::axisLength;
    // Ticks fall every 5 axis positions and take their labels from axisLabel, so the x axis is in
    // positions, not in kΩ directly.
    for (int position = 0; position <= DeratingCurvePoints::axisLength; position += 5)
        chart.xTicks.append({double(position), DeratingCurvePoints::axisLabel(position)});
    chart.yMax = 120;
    chart.yTicks = ticks(0, 120, 20);
    return chart;
}

Chart cloChart(const DriverSettings &settings)
{
    Chart chart;
    chart.title = inUse(tr("Constant lumen"), settings.cloEnabled);
    chart.xTitle = tr("Operation Time (K Hours)");
    chart.yTitle = tr("Output Level (%)");
    QList<double> times;
    QList<double> levels;
    for (int time : settings.cloTimer)
        times.append(time);
    for (int level : settings.cloLevel)
        levels.append(level);
    chart.lines = {CloCurvePoints::line(times, levels)};
    chart.xMax = 100;
    chart.xTicks = ticks(0, 100, 20);
    // This chart's y axis starts at 50, not 0, and its ticks are uneven.
    chart.yMin = 50;
    chart.yMax = 150;
    for (int level : {50, 60, 80, 100, 120, 140, 150})
        chart.yTicks.append({double(level), QString::number(level)});
    return chart;
}

// What a unit's line says after its result: the values read back, or why it failed.
QString unitDetail(const RunRecord &run)
{
    if (run.result == QLatin1String("ok"))
        return run.valuesReadBack.isEmpty() ? tr("read back: -") : tr("read back: %1").arg(run.valuesReadBack);
    return tr("failed: %1").arg(run.reason.isEmpty() ? run.result : run.reason);
}

// The unit pages: each unit a line of its columns and, under it, the values read back or why
// it failed, wrapped where it is longer than the line.
class UnitPages
{
public:
    static constexpr double lineHeight = 9.0;
    static constexpr double detailLineHeight = 7.0;
    static constexpr double gap = 3.0;
    static constexpr double detailIndent = 8.0;
    // y of the first unit row, below the heading and column titles that drawUnits puts from margin
    // + 16.
    static constexpr double top = margin + 44.0;
    static constexpr double bottom = footerY - 16.0;

    static QFont body() { return fontOf(7.5); }
    static QFont detail() { return fontOf(6, false, monoFamily); }
    static double detailWidth() { return pageWidth - 2 * margin - detailIndent; }

    UnitPages(const QVector<OrderCertificate::Unit> &units, const QPaintDevice *device)
    {
        const QFontMetricsF metrics(detail(), device);
        double y = top;
        starts.append(0);
        for (int i = 0; i < units.size(); ++i) {
            const QRectF wrapped = metrics.boundingRect(QRectF(0, 0, detailWidth() * unit, pageHeight * unit),
                                                        Qt::TextWrapAnywhere, unitDetail(units.at(i).run));
            // Wrapped height divided by line spacing and rounded; at least 1, so an empty detail
            // still reserves a line. Two lines give 9 + 2 × 7 + 3 = 26 points.
            const int lines = qMax(1, int(std::lround(wrapped.height() / metrics.lineSpacing())));
            const double height = lineHeight + lines * detailLineHeight + gap;
            // A new page starts when this unit would pass bottom, but only if the current page
            // already has a unit. A unit taller than a page therefore gets a page of its own
            // instead of an empty page before it.
            if (y + height > bottom && i > starts.last()) {
                starts.append(i);
                y = top;
            }
            heights.append(height);
            y += height;
        }
    }

    int pages() const { return starts.size(); }
    int first(int page) const { return starts.at(page); }
    // The last page ends at the unit count.
    int end(int page, int units) const { return page + 1 < starts.size() ? starts.at(page + 1) : units; }
    double height(int unit) const { return heights.at(unit); }

private:
    QVector<int> starts;
    QVector<double> heights;
};

class Layout
{
public:
    // units is copied once and unitPages is built from it; their declaration order makes units
    // ready first. pageCount is known before drawing, so every footer can say "Page x of y".
    Layout(QPdfWriter &writer, const OrderCertificate &certificate)
        : writer(writer)
        , sheet(writer)
        , certificate(certificate)
        , units(certificate.units())
        , unitPages(units, &writer)
    {
        // 2 is the summary and curves pages, e.g. 3 unit pages give 5.
        pageCount = 2 + unitPages.pages();
    }

    // Pages must be drawn in the order pageCount assumes. The writer starts on page one, so
    // nextPage comes before each later page only.
    bool draw()
    {
        if (!sheet.isActive())
            return false;
        drawSummary();
        nextPage();
        drawCurves();
        for (int unitPage = 0; unitPage < unitPages.pages(); ++unitPage) {
            nextPage();
            drawUnits(unitPages.first(unitPage), unitPages.end(unitPage, units.size()));
        }
        sheet.end();
        return true;
    }

    int pages() const { return pageCount; }

private:
    void nextPage()
    {
        writer.newPage();
        ++page;
    }

    void footer()
    {
        const QFont small = fontOf(7);
        sheet.line(margin, footerY - 9, pageWidth - margin, footerY - 9);
        sheet.text(margin, footerY, tr("Work order certificate %1").arg(certificate.workOrder), small);
        const QString number = tr("Page %1 of %2").arg(page).arg(pageCount);
        sheet.text(pageWidth - margin - sheet.width(number, small), footerY, number, small);
    }

    void heading(double y, const QString &text)
    {
        sheet.text(margin, y, text, fontOf(11, true));
        sheet.line(margin, y + 4, pageWidth - margin, y + 4);
    }

    // A name and its value; returns the y of the next line.
    double field(double y, const QString &name, const QString &value, const QFont &valueFont = fontOf(9))
    {
        sheet.text(margin, y, name, fontOf(9, true));
        return y + qMax(13.0, sheet.wrapped(margin + 120, y - 9, pageWidth - 2 * margin - 120, value, valueFont) + 2);
    }

    void drawSummary()
    {
        double y = margin + 16;
        sheet.text(margin, y, tr("Work order certificate"), fontOf(16, true));
        y += 30;
        // The "Made" field shows the units that passed.
        const Yield yield = certificate.yield();
        const int quantity = certificate.quantity();
        const QString product = certificate.product();
        y = field(y, tr("Work order"), certificate.workOrder);
        y = field(y, tr("Product"), product.isEmpty() ? QStringLiteral("-") : product);
        // A negative quantity prints as "-".
        y = field(y, tr("Quantity"), quantity < 0 ? QStringLiteral("-") : QString::number(quantity));
        y = field(y, tr("Made"), QString::number(yield.passed));
        y = field(y, tr("Rework"), QString::number(certificate.reworkUnits()));
        y = field(y, tr("Recipe SHA-256"), listText(certificate.recipeHashes()), fontOf(8, false, monoFamily));
        y = field(y, tr("Stations"), listText(certificate.stations()));
        y = field(y, tr("Heads"), listText(certificate.heads()));
        y = field(y, tr("Operators"), listText(certificate.operators()));
        y = field(y, tr("First unit"), timeText(certificate.firstUnitTime()));
        y = field(y, tr("Last unit"), timeText(certificate.lastUnitTime()));
        y = field(y, tr("Refused scans"), QString::number(certificate.refusedScans));
        y += 12;
        heading(y, tr("Yield"));
        y += 20;
        y = field(y, Yield::unitsName(), QString::number(yield.units));
        y = field(y, Yield::firstPassYieldName(), Yield::percentText(yield.firstPassYieldPercent()));
        y = field(y, Yield::finalYieldName(), Yield::percentText(yield.finalYieldPercent()));
        y = field(y, Yield::runsPassedName(), QString::number(yield.runsPassed));
        sheet.text(margin, y, yield.text(), fontOf(8.5));
        y += 24;
        heading(y, tr("Recipe"));
        y += 20;
        drawRecipe(y);
        footer();
    }

    void drawRecipe(double y)
    {
        Profile profile;
        DriverSettings settings;
        // If the recorded recipe line cannot be read, a note is shown instead of rows; drawCurves
        // makes the same check on its own.
        if (!RecipeSettings::read(certificate.recipeLine(), &profile, &settings)) {
            sheet.text(margin, y, tr("No settings were recorded as written."), fontOf(9));
            return;
        }
        const QFont mono = fontOf(8, false, monoFamily);
        for (const RecipeSettings::Row &row : RecipeSettings::rows(settings)) {
            sheet.text(margin, y, row.name, mono);
            sheet.text(margin + 120, y, row.value, fontOf(8.5));
            y += 12;
        }
    }

    void drawCurves()
    {
        double y = margin + 16;
        heading(y, tr("Recipe curves"));
        Profile profile;
        DriverSettings settings;
        if (!RecipeSettings::read(certificate.recipeLine(), &profile, &settings)) {
            sheet.text(margin, y + 24, tr("No settings were recorded as written."), fontOf(9));
            footer();
            return;
        }
        y += 16;
        // Two columns 20 points apart: (595 − 84 − 20) / 2 = 245.5 points wide. With i % 2 as
        // column and i / 2 as row, the four charts fill a 2 × 2 grid, each 300 points tall with 24
        // between rows.
        const double width = (pageWidth - 2 * margin - 20) / 2;
        const double height = 300;
        const QList<Chart> charts{smartDimChart(profile, settings), dimChart(settings), deratingChart(settings),
                                  cloChart(settings)};
        for (int i = 0; i < charts.size(); ++i) {
            const QRectF frame(margin + (i % 2) * (width + 20), y + (i / 2) * (height + 24), width, height);
            drawChart(sheet, frame, charts.at(i));
        }
        footer();
    }

    void drawUnits(int first, int end)
    {
        double y = margin + 16;
        heading(y, tr("Units"));
        y += 20;
        const QFont head = fontOf(7.5, true);
        const QFont body = UnitPages::body();
        const QFont detail = UnitPages::detail();
        // x of the five columns. The serial is cut to its column's width less 6 points by fitted;
        // the other cells are drawn as they are.
        const double columns[] = {margin, margin + 170, margin + 280, margin + 370, margin + 420};
        const QString titles[] = {tr("Serial"), tr("Time"), tr("Result"), tr("Attempts"), tr("Firmware")};
        for (int c = 0; c < 5; ++c)
            sheet.text(columns[c], y, titles[c], head);
        sheet.line(margin, y + 4, pageWidth - margin, y + 4);
        // Rows start at UnitPages::top, the same y the page split assumed.
        y = UnitPages::top;
        // With no units, the single unit page has an empty range and shows this line instead.
        if (units.isEmpty())
            sheet.text(margin, y + 8, tr("No unit was programmed."), body);
        for (int i = first; i < end; ++i) {
            const OrderCertificate::Unit &unitLine = units.at(i);
            const RunRecord &run = unitLine.run;
            const QString serial = unitLine.serial.isEmpty() ? QStringLiteral("-") : unitLine.serial;
            const QString cells[] = {sheet.fitted(serial, body, columns[1] - columns[0] - 6), timeText(run.time),
                                     run.result, QString::number(run.attempts),
                                     run.fwVersion < 0 ? QStringLiteral("-") : QString::number(run.fwVersion)};
            for (int c = 0; c < 5; ++c)
                sheet.text(columns[c], y + 7, cells[c], body);
            // Drawn with the same width, font and wrap flag that UnitPages measured.
            sheet.wrapped(margin + UnitPages::detailIndent, y + UnitPages::lineHeight, UnitPages::detailWidth(),
                          unitDetail(run), detail, Qt::TextWrapAnywhere);
            // Advances by the precomputed height, so rows land where the page split placed them.
            y += unitPages.height(i);
        }
        footer();
    }

    QPdfWriter &writer;
    Sheet sheet;
    const OrderCertificate &certificate;
    const QVector<OrderCertificate::Unit> units;
    const UnitPages unitPages;
    int page = 1;
    int pageCount = 0;
};

// The document's id: the same for the same order and recipe.
QByteArray documentId(const OrderCertificate &certificate)
{
    const QByteArray source = "ledconfig work order certificate\n" + certificate.workOrder.toUtf8() + '\n'
                              + certificate.recipeHashes().join(QLatin1Char(',')).toUtf8();
    return QCryptographicHash::hash(source, QCryptographicHash::Sha256).left(16);
}

// The document's date: the last unit's time, else the order's last run's.
QDateTime documentTime(const OrderCertificate &certificate)
{
    // Falls back to the last run's time only when there is no valid unit time and runs is not
    // empty. Otherwise the result may be invalid, and pdf then uses the epoch.
    const QDateTime last = certificate.lastUnitTime();
    return last.isValid() || certificate.runs.isEmpty() ? last : certificate.runs.last().time;
}

// QPdfWriter writes the embedded fonts in the order of a hash table, and each font's subset tag
// follows from its place: with the process's random hash seed that order differs from one
// process to the next. The hash tables made while the document is drawn take a fixed seed, so
// the same record gives the same bytes in any process; the random seed is back afterwards.
class FixedHashSeed
{
public:
    FixedHashSeed()
    {
#if QT_VERSION >= QT_VERSION_CHECK(6, 2, 0)
        QHashSeed::setDeterministicGlobalSeed();
#else
        qSetGlobalQHashSeed(0);
#endif
    }
    ~FixedHashSeed()
    {
#if QT_VERSION >= QT_VERSION_CHECK(6, 2, 0)
        QHashSeed::resetRandomGlobalSeed();
#else
        qSetGlobalQHashSeed(-1);
#endif
    }
    FixedHashSeed(const FixedHashSeed &) = delete;
    FixedHashSeed &operator=(const FixedHashSeed &) = delete;
};

bool saveFile(const QString &path, const QByteArray &bytes, QString *error)
{
    // QSaveFile replaces the target only on commit, so a failed write leaves any existing file as
    // it was. Comparing the written count also catches short writes.
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit())
        return true;
    *error = tr("The file %1 cannot be written (%2).").arg(path, file.errorString());
    return false;
}
}

QByteArray CertificateDocument::pdf(const OrderCertificate &certificate, QString *error, int *pages)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    int drawnPages = 0;
    {
        // The block limits both the fixed seed and the writer. Both end before the buffer is read,
        // and the random seed comes back when the block closes, including on the early return.
        const FixedHashSeed seed;
        QPdfWriter writer(&buffer);
        writer.setPdfVersion(QPagedPaintDevice::PdfVersion_A1b);
        writer.setResolution(resolution);
        // Zero margins, so point coordinates are measured from the paper's corner.
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
        writer.setTitle(tr("Work order certificate %1").arg(certificate.workOrder));
        writer.setCreator(QStringLiteral("ledconfig %1").arg(RecordSettings::appVersion()));
        Layout layout(writer, certificate);
        // On failure, pages is left unset and an empty array is returned.
        if (!layout.draw()) {
            *error = tr("The certificate could not be drawn.");
            return QByteArray();
        }
        drawnPages = layout.pages();
    }
    QByteArray bytes = buffer.data();
    const QDateTime time = documentTime(certificate);
    // With no valid time from the record, the Unix epoch in UTC is stamped.
    if (!PdfStamp::apply(&bytes, time.isValid() ? time : QDateTime::fromSecsSinceEpoch(0, Qt::UTC),
                         documentId(certificate))) {
        *error = tr("The certificate's dates could not be set from the record.");
        return QByteArray();
    }
    if (pages)
        *pages = drawnPages;
    return bytes;
}

QByteArray CertificateDocument::csv(const OrderCertificate &certificate)
{
    // Header first, then one line per run, in the order of certificate.runs.
    QByteArray bytes = CsvExport::headerBytes();
    for (const RunRecord &run : certificate.runs)
        bytes += CsvExport::lineBytes(run);
    return bytes;
}

bool CertificateDocument::write(const OrderCertificate &certificate, const QString &pdfPath, QString *error,
                                int *pages)
{
    const QByteArray document = pdf(certificate, error, pages);
    // Short-circuit: the CSV is written only after the PDF was made and saved, and error holds the
    // first failure. A PDF saved before a failed CSV stays on disk.
    return !document.isEmpty() && saveFile(pdfPath, document, error)
           && saveFile(csvPathOf(pdfPath), csv(certificate), error);
}

QString CertificateDocument::csvPathOf(const QString &pdfPath)
{
    // Matches ".pdf" in any case: "a.PDF" becomes "a.csv", while "a.txt" becomes "a.txt.csv".
    if (pdfPath.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        return pdfPath.left(pdfPath.size() - 4) + QStringLiteral(".csv");
    return pdfPath + QStringLiteral(".csv");
}

QString CertificateDocument::defaultFileName(const QString &workOrder)
{
    // Each character other than an ASCII letter or digit, '-', '_' or '.' becomes '_', so path
    // separators cannot appear. A leading dot is replaced too. e.g. "WO 12/3" gives
    // "certificate-WO_12_3.pdf".
    QString safe = workOrder;
    for (QChar &c : safe) {
        const bool kept = (c.isLetterOrNumber() && c.unicode() < 128) || c == QLatin1Char('-') || c == QLatin1Char('_')
                          || c == QLatin1Char('.');
        if (!kept)
            c = QLatin1Char('_');
    }
    if (safe.startsWith(QLatin1Char('.')))
        safe[0] = QLatin1Char('_');
    return QStringLiteral("certificate-%1.pdf").arg(safe);
}

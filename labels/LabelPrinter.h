// Draws unit labels, from a layout (LabelTemplate) and a unit's data (LabelData), on any paint
// device, and prints them on CUPS queues.
#pragma once

#include "labels/LabelData.h"
#include "labels/LabelTemplate.h"

#include <QImage>
#include <QString>
#include <QStringList>

class QPaintDevice;
class QPainter;

class LabelPrinter
{
public:
    explicit LabelPrinter(const LabelTemplate &layout = LabelTemplate::builtIn());

    const LabelTemplate &layout() const { return m_layout; }

    // What a text field prints for data: the product name as it is, "Model 4102", "S/N 24-0815",
    // "Output 700 mA", "Date 2024-05-06", "WO 7731". An empty serial or work order prints nothing.
    static QString textOf(LabelField field, const LabelData &data);

    // Draws the label onto device, its top-left corner at the device's origin, millimetres taken
    // at the device's resolution; what the label leaves empty is not painted. False, with the
    // reason in *errorText, when the layout cannot be printed, the code cannot hold the data or
    // no painter can begin on the device.
    bool paint(QPaintDevice *device, const LabelData &data, QString *errorText) const;

    // The label as a white image of dotsPerInch; a null image (and the reason) when paint fails.
    QImage render(const LabelData &data, int dotsPerInch, QString *errorText = nullptr) const;

    // Prints the label on the CUPS queue of that name, on one page of the layout's size with
    // no margins. False, with the reason in *errorText, when the queue is unknown, Qt cannot use
    // it, it takes no page of the label's size, printing cannot begin, or CUPS refuses the job
    // (a queue that rejects jobs). A job CUPS has taken is the queue's to print: a stopped queue
    // holds it until the queue is started again.
    bool print(const LabelData &data, const QString &queue, QString *errorText) const;

    // The print queues the system's CUPS knows, by name.
    static QStringList queues();
    // Why labels cannot go to the queue of that name (CUPS does not know it), or an empty text:
    // asked before the first unit, so a wrong queue is found before any driver is touched.
    static QString queueProblem(const QString &queue);

private:
    // What stops the label from being drawn for data, or an empty text.
    QString problemWith(const LabelData &data) const;
    QString printOn(const QString &queue, const LabelData &data) const;
    void draw(QPainter &painter, const LabelData &data) const;

    LabelTemplate m_layout;
};

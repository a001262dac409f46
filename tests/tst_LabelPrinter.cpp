// Unit labels drawn and printed: the code read back from a rendered label and from the PDF a
// real CUPS queue prints (scripts/test-cups.sh, which the test command starts), each field drawn
// only in its place, and printing on a queue that does not exist.
//
// Codes are read with ZXingReader (Debian zxing-cpp-tools), PDF pages turned into images with
// pdftoppm (poppler-utils).
#include "labels/LabelPrinter.h"
#include "labels/QrCode.h"
#include "support/PrintedLabels.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QTest>
#include <QThread>
#include <QtMath>

#include <functional>

using namespace PrintedLabels;

namespace {
// CUPS runs the page through its filters and ghostscript before the PDF is there.
const int pdfWaitMs = 180000;
const int dotsPerInch = 300;

LabelData sampleData()
{
    LabelData data;
    data.productName = QStringLiteral("SL-060-1400 60W Street Light Driver");
    data.productCode = 4102;
    data.serial = QStringLiteral("24-0815");
    data.currentMilliampere = 1050;
    data.date = QDate(2024, 5, 6);
    data.workOrder = QStringLiteral("7731");
    return data;
}

// Millimetres at the test's resolution, in whole pixels.
int pixels(qreal millimetres)
{
    return qRound(millimetres * dotsPerInch / 25.4);
}

bool isWhite(QRgb pixel)
{
    return qGray(pixel) > 200;
}

// Dark pixels of image inside area and outside it.
QPair<int, int> darkPixelsInAndOut(const QImage &image, const QRect &area)
{
    int inside = 0, outside = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (!isWhite(image.pixel(x, y)))
                ++(area.contains(x, y) ? inside : outside);
        }
    }
    return {inside, outside};
}
}

class LabelPrinterTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir folder;

private Q_SLOTS:
    void initTestCase() { QVERIFY(folder.isValid()); }

    void payloadCarriesSerialAndProductCode()
    {
        QCOMPARE(QrCode::payloadFor(QStringLiteral("24-0815"), 4102), QStringLiteral("S:24-0815;P:4102"));
    }

    // The code alone, white all round for the quiet zone, read back byte for byte, a serial
    // outside ASCII too.
    void codeImageReadsBack()
    {
        const QString payload = QrCode::payloadFor(QStringLiteral("Ü-24/0815 µ"), 65535);
        const QrCode code = QrCode::encode(payload);
        QVERIFY(!code.isNull());
        const int modulePixels = 6;
        const QImage image = code.toImage(modulePixels);
        const int quietPixels = QrCode::quietZoneModules * modulePixels;
        QCOMPARE(image.width(), (code.modulesPerSide() + 2 * QrCode::quietZoneModules) * modulePixels);
        const QRect symbol = image.rect().adjusted(quietPixels, quietPixels, -quietPixels, -quietPixels);
        QCOMPARE(darkPixelsInAndOut(image, symbol).second, 0);

        const QString path = folder.filePath(QStringLiteral("code.png"));
        QVERIFY(image.save(path));
        QCOMPARE(decodedCode(path), payload);
    }

    void renderedLabelCodeReadsBack()
    {
        const LabelData data = sampleData();
        QString error;
        const QImage label = LabelPrinter().render(data, dotsPerInch, &error);
        QVERIFY2(!label.isNull(), qPrintable(error));
        QCOMPARE(label.size(), QSize(pixels(62), pixels(29)));

        const QString path = folder.filePath(QStringLiteral("label.png"));
        QVERIFY(label.save(path));
        QCOMPARE(decodedCode(path), QStringLiteral("S:24-0815;P:4102"));
    }

    // Each field alone, where the layout puts it; a text much wider than its field is set smaller
    // to stay inside.
    void eachFieldIsDrawnInItsPlaceOnly()
    {
        LabelData data = sampleData();
        data.productName = QStringLiteral("A product name far too long for the field the layout gives it");
        const LabelTemplate builtIn = LabelTemplate::builtIn();
        for (LabelField shownField : LabelTemplate::allFields()) {
            LabelTemplate layout = builtIn;
            for (LabelField field : LabelTemplate::allFields()) {
                FieldLayout moved = builtIn.field(field);
                moved.areaMm = QRectF(20, 8, 30, 12);
                moved.shown = field == shownField;
                layout.setField(field, moved);
            }
            QString error;
            const QImage label = LabelPrinter(layout).render(data, dotsPerInch, &error);
            QVERIFY2(!label.isNull(), qPrintable(error));
            const QRect area(QPoint(pixels(20), pixels(8)), QPoint(pixels(50) - 1, pixels(20) - 1));
            const QPair<int, int> dark = darkPixelsInAndOut(label, area);
            const QByteArray name = LabelTemplate::keyOf(shownField).toLatin1();
            QVERIFY2(dark.first > 0, name.constData());
            QVERIFY2(dark.second == 0, name.constData());
        }
    }

    void printingOnAnUnknownQueueTellsWhy()
    {
        const QString queue = QStringLiteral("NoSuchLabelQueue");
        QVERIFY(!LabelPrinter::queues().contains(queue));
        QString error;
        QVERIFY(!LabelPrinter().print(sampleData(), queue, &error));
        QVERIFY2(error.startsWith(QStringLiteral("There is no print queue \"NoSuchLabelQueue\": ")), qPrintable(error));
    }

    // A real queue of the test's own CUPS server, printing to PDF files: the page is the label's
    // size and its code reads back to the serial and product code printed.
    void labelPrintedOnCupsQueueReadsBack()
    {
        const QString queue = qEnvironmentVariable("LEDCONFIG_TEST_LABEL_QUEUE");
        const QString output = qEnvironmentVariable("LEDCONFIG_TEST_LABEL_OUTPUT");
        if (queue.isEmpty() || output.isEmpty())
            QSKIP("needs the CUPS server with a PDF queue that scripts/test.sh starts "
                  "(LEDCONFIG_TEST_LABEL_QUEUE, LEDCONFIG_TEST_LABEL_OUTPUT unset)");
        QVERIFY2(LabelPrinter::queues().contains(queue), qPrintable(LabelPrinter::queues().join(QStringLiteral(", "))));

        LabelData data = sampleData();
        data.serial = QStringLiteral("CUPS-%1").arg(QDateTime::currentMSecsSinceEpoch());
        const QStringList earlier = pdfsIn(output);
        QString error;
        QVERIFY2(LabelPrinter().print(data, queue, &error), qPrintable(error));

        QString pdf;
        QVERIFY2(waitUntil([&] { return !(pdf = newWholePdf(output, earlier)).isEmpty(); }, pdfWaitMs),
                 qPrintable(QStringLiteral("no PDF in %1 from the queue %2").arg(output, queue)));
        const QString pagePrefix = folder.filePath(QStringLiteral("printed"));
        outputOf(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QString::number(dotsPerInch),
                                              QStringLiteral("-singlefile"), pdf, pagePrefix});
        const QImage page(pagePrefix + QStringLiteral(".png"));
        QVERIFY2(!page.isNull(), "pdftoppm made no page image");
        // CUPS gives the page in whole points.
        const int pixelsPerPoint = qCeil(dotsPerInch / 72.0);
        QVERIFY2(qAbs(page.width() - pixels(62)) <= pixelsPerPoint && qAbs(page.height() - pixels(29)) <= pixelsPerPoint,
                 qPrintable(QStringLiteral("page of %1 x %2 pixels").arg(page.width()).arg(page.height())));
        QCOMPARE(decodedCode(pagePrefix + QStringLiteral(".png")), QStringLiteral("S:%1;P:4102").arg(data.serial));
        QFile::remove(pdf);
    }

    void queueThatRejectsJobsTellsWhy()
    {
        const QString queue = qEnvironmentVariable("LEDCONFIG_TEST_LABEL_QUEUE");
        if (queue.isEmpty())
            QSKIP("needs the CUPS server that scripts/test.sh starts (LEDCONFIG_TEST_LABEL_QUEUE unset)");
        QVERIFY(QProcess::execute(QStringLiteral("cupsreject"), {queue}) == 0);
        const auto acceptAgain = qScopeGuard([&] { QProcess::execute(QStringLiteral("cupsaccept"), {queue}); });

        QString error;
        QVERIFY(!LabelPrinter().print(sampleData(), queue, &error));
        QVERIFY2(error.startsWith(QStringLiteral("The print queue \"%1\" did not take the label: ").arg(queue)), qPrintable(error));
        QVERIFY2(error.contains(QStringLiteral("not accepting jobs")), qPrintable(error));
    }
};

QTEST_MAIN(LabelPrinterTest)
#include "tst_LabelPrinter.moc"

// A work order's certificate as a PDF/A-1b document and as CSV: the order, its recipe (the
// settings and their four curves, the recipe's SHA-256), the stations, heads and operators,
// one line per unit, the yields and the refused scans. Drawn with QPainter on QPdfWriter (Qt
// Gui, no widgets) in DejaVu Sans, which Qt embeds; the same record gives the same bytes.
#pragma once

#include "records/OrderCertificate.h"

#include <QByteArray>
#include <QString>

class CertificateDocument
{
public:
    // The document's bytes; empty with *error when it could not be made.
    static QByteArray pdf(const OrderCertificate &certificate, QString *error, int *pages = nullptr);
    // The order's runs oldest first, as the production record's CSV export writes them.
    static QByteArray csv(const OrderCertificate &certificate);

    // Writes the PDF to pdfPath and the CSV beside it (csvPathOf); false with *error saying which
    // file could not be written and why. Neither file is left half-written.
    static bool write(const OrderCertificate &certificate, const QString &pdfPath, QString *error,
                      int *pages = nullptr);
    // The CSV's path: the PDF's with ".csv" in place of ".pdf" (or added).
    static QString csvPathOf(const QString &pdfPath);
    // "certificate-<order>.pdf", the order made safe as a file name: characters other than
    // letters, digits, "-", "_" and "." become "_", and it never starts with ".".
    static QString defaultFileName(const QString &workOrder);
};

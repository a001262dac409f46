// ledconfig-cli report: a work order's certificate from the production record, a PDF/A-1b
// document with a CSV of the order's runs beside it.
#include "cli/CliCommon.h"
#include "cli/CliLink.h"
#include "cli/Commands.h"
#include "records/ProductionRecord.h"
#include "reports/CertificateDocument.h"

#include <QFileInfo>

using namespace CliCommon;

int Commands::report(const QCommandLineParser &options)
{
    const QString workOrder = options.value(QStringLiteral("work-order"));
    // A number of blanks only is refused, but the value is used as given, untrimmed.
    if (workOrder.trimmed().isEmpty()) {
        err(QStringLiteral("--work-order is needed: the number of the work order to certify"));
        return CliLink::Usage;
    }
    // The file name is settled before the record is read; without --output it is derived from the
    // work order.
    const QString path = options.isSet(QStringLiteral("output")) ? options.value(QStringLiteral("output"))
                                                                 : CertificateDocument::defaultFileName(workOrder);
    ProductionRecord record;
    const CertificateLookup lookup = record.certificateOf(workOrder, kRecordLimitMs);
    if (!lookup.error.isEmpty()) {
        err(QStringLiteral("Cannot read the production record: %1").arg(lookup.error));
        return CliLink::RecordUnreadable;
    }
    if (!lookup.notice.isEmpty())
        err(lookup.notice);
    if (!lookup.certificate.known()) {
        err(QStringLiteral("The production record holds no run of work order %1").arg(oneLine(workOrder)));
        // An order with no runs is a usage error, not RecordUnreadable: the record was read.
        return CliLink::Usage;
    }
    QString error;
    int pages = 0;
    if (!CertificateDocument::write(lookup.certificate, path, &error, &pages)) {
        err(error);
        return CliLink::Usage;
    }
    // Standard output gets three lines: the PDF's path, its page count, then the CSV's path.
    out(QStringLiteral("%1 (%2 pages)\n%3\n")
            .arg(QFileInfo(path).filePath())
            .arg(pages)
            .arg(CertificateDocument::csvPathOf(path)));
    return CliLink::Success;
}

// The dates and the document id QPdfWriter puts into a PDF from the clock and a random UUID,
// set afterwards from what the document is made of, so that the same record gives the same
// bytes. Qt offers no setter for them all; each is overwritten in the finished bytes with a
// value of the same length, so every offset of the cross-reference table stays valid. The
// Info dictionary and the XMP metadata stream that hold them are written uncompressed.
#pragma once

#include <QByteArray>
#include <QDateTime>

class PdfStamp
{
public:
    // Rewrites the Info dictionary's CreationDate and ModDate, the XMP dates (xmp:CreateDate,
    // ModifyDate, MetadataDate), the XMP document and instance ids and the trailer's /ID.
    // time: the document's date (UTC); id: 16 bytes. False when a date or id was written in a
    // form not known here, or none was found: the bytes would not be the same.
    static bool apply(QByteArray *pdf, const QDateTime &time, const QByteArray &id);
};

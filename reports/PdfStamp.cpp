#include "reports/PdfStamp.h"

#include <QRegularExpression>
#include <QString>
#include <QUuid>

namespace {
// What follows the date and time (a zone, parts of a second) made UTC and zero, its length
// kept: "Z" stays, "+01'00'" becomes "+00'00'", "-05:00" becomes "+00:00".
QByteArray zeroedTail(const QString &tail)
{
    QByteArray zeroed = tail.toLatin1();
    for (char &c : zeroed) {
        if (c >= '0' && c <= '9')
            c = '0';
        else if (c == '-')
            c = '+';
    }
    return zeroed;
}

// Replaces group `group` of every match of pattern by what `value` makes of its text, which must
// keep its length; false when a value would not (or no match was found and `required`).
template<typename Value>
bool replaceAll(QByteArray *pdf, const QRegularExpression &pattern, int group, bool required, Value value)
{
    // With its length given: Qt 5 reads a byte array only up to its first NUL byte.
    const QString text = QString::fromLatin1(pdf->constData(), pdf->size());
    int found = 0;
    for (QRegularExpressionMatchIterator matches = pattern.globalMatch(text); matches.hasNext();) {
        const QRegularExpressionMatch match = matches.next();
        const QByteArray replacement = value(match.captured(group));
        if (replacement.size() != match.capturedLength(group))
            return false;
        pdf->replace(match.capturedStart(group), replacement.size(), replacement);
        ++found;
    }
    return found > 0 || !required;
}
}

bool PdfStamp::apply(QByteArray *pdf, const QDateTime &time, const QByteArray &id)
{
    const QDateTime utc = time.toUTC();
    const QByteArray infoDate = utc.toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1();
    const QByteArray xmpDate = utc.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toLatin1();
    const QByteArray uuid = QUuid::fromRfc4122(id.left(16)).toString(QUuid::WithoutBraces).toLatin1();
    const QByteArray idHex = id.toHex();

    static const QRegularExpression infoDates(QStringLiteral("/(?:CreationDate|ModDate) ?\\(D:(\\d{14}[^)]*)\\)"));
    static const QRegularExpression xmpDates(
        QStringLiteral("xmp:(?:CreateDate|ModifyDate|MetadataDate)(?:=[\"']|>)(\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d[^\"'<]*)"));
    static const QRegularExpression xmpIds(
        QStringLiteral("xmpMM:(?:DocumentID|InstanceID)(?:=[\"']|>)(?:uuid:)?([0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-"
                       "[0-9a-fA-F]{4}-[0-9a-fA-F]{12})"));
    static const QRegularExpression trailerIds(QStringLiteral("/ID ?\\[ ?<([0-9a-fA-F]+)> ?<([0-9a-fA-F]+)> ?\\]"));

    const auto hexOfLength = [&idHex](const QString &old) {
        QByteArray hex;
        while (hex.size() < old.size())
            hex += idHex;
        return hex.left(old.size());
    };
    return replaceAll(pdf, infoDates, 1, true,
                      [&](const QString &old) { return infoDate + zeroedTail(old.mid(infoDate.size())); })
           && replaceAll(pdf, xmpDates, 1, false,
                         [&](const QString &old) { return xmpDate + zeroedTail(old.mid(xmpDate.size())); })
           && replaceAll(pdf, xmpIds, 1, false, [&](const QString &) { return uuid; })
           && replaceAll(pdf, trailerIds, 1, true, hexOfLength) && replaceAll(pdf, trailerIds, 2, true, hexOfLength);
}

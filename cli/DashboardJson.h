// The dashboard's answers as JSON: the figures of LineFigures, the stations and models, and
// errors. Yields go out as numbers (null when nothing was programmed) and as the text
// `ledconfig-cli log` prints ("33.3 %", "-"), so the page shows exactly what the log says.
#pragma once

#include "records/LineFigures.h"

#include <QByteArray>
#include <QJsonObject>

class DashboardJson
{
public:
    // A yield (see Yield) with its names as the page, the log's JSON and the certificate use them.
    static QJsonObject yield(const Yield &yield, int retried);
    static QByteArray summary(const FiguresLookup &lookup, const RecordFilter &filter);
    static QByteArray hours(const FiguresLookup &lookup);
    static QByteArray failures(const FiguresLookup &lookup);
    static QByteArray stations(const FiguresLookup &lookup);
    static QByteArray models(const FiguresLookup &lookup);
    static QByteArray error(const QString &message);
};

// What a work order's certificate tells, read from the record in one query: the order's runs
// oldest first, the scans the station refused for it and what the order was opened with; and
// what follows from them (units, yields, recipe, stations, heads, operators).
#pragma once

#include "records/RunRecord.h"
#include "records/Yield.h"

#include <QDateTime>
#include <QMetaType>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QStringList>
#include <QVector>

struct OrderCertificate
{

    QString workOrder;
    QVector<RunRecord> runs;   // every run of the order, oldest first (time, then row number)
    int refusedScans = 0;
    QString openedDetail;      // the latest "work order opened" event's detail; empty when none

    // One line per unit: the unit's serial and the program run that tells its state, the
    // latest that passed, else its latest.
    struct Unit
    {
        QString serial;
        RunRecord run;
        bool rework = false;   // any program run of the unit was rework
    };

    bool known() const { return !runs.isEmpty(); }
    // The program runs that wrote to a driver (attempts > 0): what units and yields count.
    QVector<RunRecord> unitRuns() const;
    // The units in the order of their first program run.
    QVector<Unit> units() const;
    Yield yield() const;
    int reworkUnits() const;
    // The quantity the order was opened with, -1 when no opening was recorded.
    int quantity() const;
    // The model of the latest program run: "4101 NAME", empty when none.
    QString product() const;
    // The settings written, as the latest program run that wrote recorded them (a profile line).
    QString recipeLine() const;
    // The recipe hashes of the order's runs, in the order first seen (one, unless the order was
    // opened again with another profile).
    QStringList recipeHashes() const;
    QStringList stations() const;
    QStringList heads() const;
    QStringList operators() const;
    QDateTime firstUnitTime() const;
    QDateTime lastUnitTime() const;
};

// The certificate and where it was read.
struct CertificateLookup
{
    OrderCertificate certificate;
    QString source;
    QString notice;
    QString error;   // empty when the look-up worked
};

// The one query of a certificate on an open connection (SQLite or PostgreSQL).
class OrderCertificateQuery
{
public:
    explicit OrderCertificateQuery(const QSqlDatabase &db);

    // False with lastError() when the record could not be read; an order the record does not
    // know reads as one without runs.
    bool read(const QString &workOrder, OrderCertificate *out);
    QSqlError lastError() const { return error; }

private:
    QSqlDatabase db;
    QSqlError error;
};

Q_DECLARE_METATYPE(CertificateLookup)

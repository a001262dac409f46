// The record's tables, created and brought up to date by the tool itself, the same in the
// station's SQLite file and on a line's PostgreSQL server:
//   schema_version (version)  the version of the tables below, one row
//   runs                      one row per finished run (see RunsTable)
//   outbox (run_id)           runs of this station's file still to be sent to the server
//   stations, models          the stations and models there are to choose from
//   run_hours                 the runs counted by hour, station, model, action, result and
//                             attempt, which the summaries of look-ups read
//   station_events            sign-ins and -outs, work orders opened and closed, settings
//                             unlocked (see StationEvent)
//   cfx_outbox (run_id, accepted)  runs of this station's file whose IPC-CFX messages the
//                             MES broker has not all accepted yet; accepted holds a bit for
//                             each message of the run the broker has taken (see MesOutbox)
//   unit_claims (unit_serial) each unit serial claimed by a head or passed, with where, by whom
//                             and for which work order (see UnitClaims)
//   order_units (work_order, unit_serial)  the units each work order made
//   scheduled_orders (work_order, batch)  the work orders the MES scheduled for this station
//                             (see ScheduledOrders)
// A database of a newer version than this tool knows is never written or altered.
#pragma once

#include <QSqlError>
#include <QStringList>

class QSqlDatabase;

class RecordSchema
{
public:
    static constexpr int currentVersion = 12;

    // Damaged: the version says tables are there that are not (*error names the missing one).
    enum class Outcome { Ready, Newer, Failed, Damaged };

    // The version the database holds: 0 when it has no schema_version table yet; -1 when it
    // cannot be read (the reason in *error).
    static int version(const QSqlDatabase &db, QSqlError *error);

    // Brings the database from the version it holds up to target in one transaction (target
    // is the current version; tests make older ones). *foundVersion gets the version it had.
    // Newer: the database holds a later version and was not touched.
    static Outcome prepare(const QSqlDatabase &db, int *foundVersion, QSqlError *error, int target = currentVersion);

    static bool isPostgres(const QSqlDatabase &db);
    // The tables a record of that version has, besides schema_version.
    static QStringList tablesOf(int version);
};

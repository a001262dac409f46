// Fills a production record with generated runs, as a line makes them: four stations, six
// models, mostly program runs that pass, some that fail for each reason, reads and resets,
// spread evenly over the days up to now. Written by the database itself in a few large
// statements (a generated series), so that millions of runs take minutes, not hours.
#pragma once

#include <QSqlDatabase>
#include <QString>

class RecordFiller
{
public:
    static constexpr int stations = 4;
    static const int modelCodes[6];

    // Adds count runs over the last days days (the newest a second ago) to the runs table of an
    // open connection whose tables are made (the runs alone: the tables made from them are
    // filled when the record is brought up to date); progress goes to standard error.
    static bool fill(QSqlDatabase db, qint64 count, int days, QString *error);

private:
    static QString insertStatement(bool postgres);
};

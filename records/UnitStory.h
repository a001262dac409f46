// What happened to one unit: every run of its serial and every station event about it (a scan
// refused, a label printed or not), oldest first, read from the record in one query.
#pragma once

#include "records/RunRecord.h"
#include "records/StationEvent.h"

#include <QMetaType>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QVector>

struct UnitStory
{
    // One line of the story: a run or a station event, whichever it is.
    struct Entry
    {
        bool isRun = false;
        RunRecord run;         // when isRun
        StationEvent event;    // otherwise

        QDateTime time() const { return isRun ? run.time : event.time; }
    };

    QString serial;
    QVector<Entry> entries;   // oldest first
    QString source;           // where it was read: the file or the server
    QString notice;           // why it was read from the file and not the server
    QString error;            // empty when the look-up worked

    bool known() const { return !entries.isEmpty(); }
    // The unit's last program run that passed, for a label's reprint; nullptr when none did.
    const RunRecord *lastPass() const;

    // The story of serial from the runs and station events of db, in one query.
    static bool read(const QSqlDatabase &db, const QString &serial, UnitStory *story, QSqlError *error);
};

Q_DECLARE_METATYPE(UnitStory)

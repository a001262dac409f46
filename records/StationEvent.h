// Something that happened at a station besides a run, kept in the station's record file:
// an operator signed in or out, a work order opened or closed, the locked settings unlocked.
#pragma once

#include <QDateTime>
#include <QMetaType>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QVector>

struct StationEvent
{
    // The event column's words.
    static const QString signedIn;
    static const QString signedOut;
    static const QString idleSignedOut;
    static const QString orderOpened;
    static const QString orderClosed;
    static const QString settingsUnlocked;
    static const QString labelPrinted;
    static const QString labelNotPrinted;
    static const QString offlineAllowed;

    QDateTime time;          // UTC
    QString station;
    QString operatorName;
    QString event;
    QString workOrder;
    QString detail;

    bool operator==(const StationEvent &other) const;

    // Adds the event to the station_events table of db; false with *error when it failed.
    static bool insert(const QSqlDatabase &db, const StationEvent &event, QSqlError *error);
    // The events of db, oldest first.
    static bool readAll(const QSqlDatabase &db, QVector<StationEvent> *events, QSqlError *error);
};

Q_DECLARE_METATYPE(StationEvent)

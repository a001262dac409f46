#include "records/RunRecord.h"

#include "link/RunOutcome.h"

#include <QElapsedTimer>
#include <QHash>
#include <QUuid>

#include <cstdio>
#include <cstdlib>

const QStringList &RunRecord::interfaces()
{
    static const QStringList names{QStringLiteral("serial"), QStringLiteral("nfc")};
    return names;
}

// The names come from the run's own enumerations, so a new action or result is named once.
const QStringList &RunRecord::actions()
{
    static const QStringList names{RunOutcome::actionText(RunOutcome::Action::Program),
                                   RunOutcome::actionText(RunOutcome::Action::Read),
                                   RunOutcome::actionText(RunOutcome::Action::Reset)};
    return names;
}

const QStringList &RunRecord::results()
{
    static const QStringList names = [] {
        QStringList list;
        for (const RunOutcome::Result result :
             {RunOutcome::Result::Ok, RunOutcome::Result::Failed, RunOutcome::Result::VerifyFailed,
              RunOutcome::Result::ModelMismatch, RunOutcome::Result::Timeout, RunOutcome::Result::PortError})
            list << RunOutcome::resultText(result);
        return list;
    }();
    return names;
}

QString RunRecord::newUid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Written field by field: an export writes millions of them, several times faster than
// QDateTime::toString. An invalid time is empty, as toString gives it.
QString RunRecord::timeText(const QDateTime &time)
{
    if (!time.isValid())
        return QString();
    const QDateTime utc = time.toUTC();
    const QDate date = utc.date();
    const QTime clock = utc.time();
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", date.year(), date.month(), date.day(),
                  clock.hour(), clock.minute(), clock.second(), clock.msec());
    return QString::fromLatin1(text);
}

namespace {
// The digits of text from position at, count of them; -1 when one is no digit.
int digitsAt(const QString &text, int at, int count)
{
    int value = 0;
    for (int i = at; i < at + count; ++i) {
        const int digit = text.at(i).digitValue();
        if (digit < 0)
            return -1;
        value = value * 10 + digit;
    }
    return value;
}

// The stored form, "yyyy-MM-ddTHH:mm:ss.zzzZ", read field by field: a long listing reads
// millions of them, and the general ISO 8601 reader is many times slower.
QDateTime storedTime(const QString &text)
{
    static const QString pattern = QStringLiteral("0000-00-00T00:00:00.000Z");
    if (text.size() != pattern.size())
        return QDateTime();
    for (int i = 0; i < pattern.size(); ++i)
        if (pattern.at(i) != QLatin1Char('0') && text.at(i) != pattern.at(i))
            return QDateTime();
    const QDate date(digitsAt(text, 0, 4), digitsAt(text, 5, 2), digitsAt(text, 8, 2));
    const QTime time(digitsAt(text, 11, 2), digitsAt(text, 14, 2), digitsAt(text, 17, 2), digitsAt(text, 20, 3));
    return date.isValid() && time.isValid() ? QDateTime(date, time, Qt::UTC) : QDateTime();
}

// The local offset from UTC at a time, in seconds. Kept for each hour whose offset does not
// change within it, since working it out is the dearest part of showing a time; one store a
// thread, as the record's thread and the window's both show times. The store is emptied when
// the zone in TZ changes, and once a minute for a change of the system's zone.
int localOffsetAt(const QDateTime &utc)
{
    struct Offsets
    {
        QHash<qint64, int> ofHour;
        QByteArray zone;
        QElapsedTimer age;
    };
    thread_local Offsets offsets;
    const QByteArray zone(std::getenv("TZ"));
    if (zone != offsets.zone || !offsets.age.isValid() || offsets.age.hasExpired(60000)
        || offsets.ofHour.size() > 100000) {
        offsets.ofHour.clear();
        offsets.zone = zone;
        offsets.age.start();
    }
    const qint64 hour = utc.toSecsSinceEpoch() / 3600;
    const auto known = offsets.ofHour.constFind(hour);
    if (known != offsets.ofHour.constEnd())
        return *known;
    const int offset = utc.toLocalTime().offsetFromUtc();
    const int atStart = QDateTime::fromSecsSinceEpoch(hour * 3600, Qt::UTC).toLocalTime().offsetFromUtc();
    const int atEnd = QDateTime::fromSecsSinceEpoch(hour * 3600 + 3599, Qt::UTC).toLocalTime().offsetFromUtc();
    if (atStart == atEnd)
        offsets.ofHour.insert(hour, offset);
    return offset;
}
}

QString RunRecord::hourText(const QDateTime &time)
{
    return timeText(time).left(13);
}

QDateTime RunRecord::timeFromText(const QString &text)
{
    const QDateTime stored = storedTime(text);
    return stored.isValid() ? stored : QDateTime::fromString(text, Qt::ISODateWithMs).toUTC();
}

QString RunRecord::localTimeText(const QDateTime &time)
{
    const int offset = localOffsetAt(time);
    const QDateTime local = time.toUTC().addSecs(offset);
    const QDate date = local.date();
    const QTime clock = local.time();
    const int minutes = qAbs(offset) / 60;
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d %c%02d:%02d", date.year(), date.month(), date.day(),
                  clock.hour(), clock.minute(), clock.second(), offset < 0 ? '-' : '+', minutes / 60, minutes % 60);
    return QString::fromLatin1(text);
}

bool RunRecord::operator==(const RunRecord &other) const
{
    return id == other.id && uid == other.uid && time == other.time && station == other.station
           && operatorName == other.operatorName && interface == other.interface && toolSerial == other.toolSerial
           && modelCode == other.modelCode && modelName == other.modelName && action == other.action
           && result == other.result && attempts == other.attempts && settingsWritten == other.settingsWritten
           && valuesReadBack == other.valuesReadBack && fwVersion == other.fwVersion
           && ledModuleHours == other.ledModuleHours && driverHours == other.driverHours
           && appVersion == other.appVersion && reason == other.reason;
}

#include "records/RunRecord.h"

#include "link/RunOutcome.h"

#include <QUuid>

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

QString RunRecord::timeText(const QDateTime &time)
{
    return time.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ"));
}

QDateTime RunRecord::timeFromText(const QString &text)
{
    return QDateTime::fromString(text, Qt::ISODateWithMs).toUTC();
}

QString RunRecord::localTimeText(const QDateTime &time)
{
    const QDateTime local = time.toLocalTime();
    const int offsetMinutes = local.offsetFromUtc() / 60;
    const QChar sign = offsetMinutes < 0 ? QLatin1Char('-') : QLatin1Char('+');
    const int minutes = qAbs(offsetMinutes);
    return QStringLiteral("%1 %2%3:%4")
        .arg(local.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
        .arg(sign)
        .arg(minutes / 60, 2, 10, QLatin1Char('0'))
        .arg(minutes % 60, 2, 10, QLatin1Char('0'));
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

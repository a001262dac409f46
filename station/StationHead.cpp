/*
 * Holds one head's state for the screens. setToolName and setState emit changed only when the
 * value differs, while show always emits. stateText gives the screen's wording for each state.
 */
#include "station/StationHead.h"

StationHead::StationHead(int number, DriverSession &session, QObject *parent)
    : QObject(parent), headNumber(number), headName(QStringLiteral("HEAD-%1").arg(number)), driverSession(session)
{
}

bool StationHead::isFree() const
{
    // A head with a serial in hand is never free. Idle, Checking, Admitted, Programming and
    // ToolGone also keep it from taking a unit.
    return serial.isEmpty()
           && (current == State::Waiting || current == State::Passed || current == State::Failed
               || current == State::Refused);
}

void StationHead::setToolName(const QString &name)
{
    if (name == tool)
        return;
    tool = name;
    emit changed(this);
}

void StationHead::setState(State state)
{
    if (state == current)
        return;
    current = state;
    emit changed(this);
}

void StationHead::show(const QString &unit, const QString &text)
{
    shownSerial = unit;
    shownText = text;
    emit changed(this);
}

QString StationHead::stateText(State state)
{
    switch (state) {
    case State::Idle:
        return tr("idle");
    case State::Waiting:
        return tr("waiting for a unit");
    case State::Checking:
        return tr("checking the unit");
    case State::Admitted:
        return tr("put the unit's driver on the tool");
    case State::Programming:
        return tr("programming");
    case State::Passed:
        return tr("passed");
    case State::Failed:
        return tr("not passed");
    case State::Refused:
        return tr("unit refused");
    case State::ToolGone:
        return tr("the programming tool is gone");
    }
    // Reached only for a value outside the enum, since each listed state returns above.
    return QString();
}

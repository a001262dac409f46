// One programming tool of a station with its driver fixture: a head. It has its own driver
// session (and, when the station made it from a port, its own transport), the unit in hand,
// what it did last and its counts. The pipeline moves it from state to state; the screens and
// the command line only read it.
#pragma once

#include <QObject>
#include <QString>

class DriverSession;

class StationHead : public QObject
{
    Q_OBJECT

public:
    enum class State {
        Idle,          // no series open
        Waiting,       // ready for the next unit's scan
        Checking,      // a scanned serial is being claimed for this head
        Admitted,      // the unit's serial is claimed: its driver may go on the tool
        Programming,   // its driver is being programmed
        Passed,        // the last unit passed; ready for the next
        Failed,        // the last unit did not pass; ready for the next
        Refused,       // the last scan for this head was refused; ready for the next
        ToolGone       // the programming tool is not there
    };
    Q_ENUM(State)

    StationHead(int number, DriverSession &session, QObject *parent = nullptr);

    // "HEAD-1": also the label an operator scans to send the next unit to this head.
    QString name() const { return headName; }
    int number() const { return headNumber; }
    DriverSession &session() const { return driverSession; }
    // The tool as the station names it: its port, or its adapter's serial number.
    QString toolName() const { return tool; }
    void setToolName(const QString &name);

    State state() const { return current; }
    // The unit in hand (checked, admitted or being programmed); empty when none.
    QString unitSerial() const { return serial; }
    // The unit the head dealt with last and what came of it, for the screen.
    QString lastSerial() const { return shownSerial; }
    QString lastText() const { return shownText; }
    int passedCount() const { return passed; }
    int failedCount() const { return failed; }

    // Takes a unit now: no serial is checked or in hand, and the tool is there.
    bool isFree() const;
    // A driver of the series' model is on the tool and waits for its unit.
    bool hasDriverWaiting() const { return driverWaiting; }
    // Orders free heads: the lower, the longer this head has waited for a unit.
    quint64 waitingSince() const { return waitTicket; }

    static QString stateText(State state);

Q_SIGNALS:
    void changed(StationHead *head);

private:
    friend class StationPipeline;

    void setState(State state);
    void show(const QString &unit, const QString &text);

    const int headNumber;
    const QString headName;
    DriverSession &driverSession;
    QString tool;
    State current = State::Idle;
    QString serial;
    QString shownSerial;
    QString shownText;
    int passed = 0;
    int failed = 0;
    bool driverWaiting = false;
    quint64 waitTicket = 0;
};

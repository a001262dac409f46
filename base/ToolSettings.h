// Where the tool keeps its settings (QSettings): the organisation and application names, and
// the few settings the core reads.
#pragma once

#include <QString>
#include <QStringList>

class ToolSettings
{
public:
    static QString organisation();   // "Corvane"
    static QString application();    // "ledconfig"

    // link/waitForQuiet: every serial exchange waits for the line to go quiet for its whole
    // time limit, as older drivers may need; by default an answer ends as soon as it is whole.
    static bool waitForQuiet();

    // program/verify: read back and compare what a program run wrote (on by default).
    static bool verifyAfterProgramming();
    static void setVerifyAfterProgramming(bool verify);

    // station/serialPattern: what a scanned unit label must match (empty: the built-in rule).
    static QString serialPattern();
    // station/operators: who may work the station, names or "badge=name" (empty: anyone).
    static QStringList operators();

    // dashboard/allowNetwork: ledconfig-cli serve may listen on an address other machines reach
    // (off by default: loopback only).
    static bool dashboardAllowsNetwork();
    // cfx/broker: the factory's MES broker that runs are published to as IPC-CFX messages
    // (amqp://host:port); empty: nothing is published, and runs wait for no broker. The other
    // cfx/ settings are read by the cfx layer (CfxSettings).
    static QString mesBroker();
};

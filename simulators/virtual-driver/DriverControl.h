// The control commands of the simulated driver ("model 4102", "refuse all", "set name value",
// "dump", ...), shared by the virtual driver program and the in-process simulated link.
#pragma once

#include <QString>
#include <QStringList>

class SimulatedDriver;

class DriverControl
{
public:
    struct Reply
    {
        bool ok = true;
        QString error;
        QStringList lines;   // printed before the OK line (dump)
    };

    // Runs one command given as its words; a command this class does not know fails
    // with "unknown command <word>".
    static Reply execute(SimulatedDriver &driver, const QStringList &words);
    static bool knows(const QString &command);
    static Reply failure(const QString &error);
    // "on" or "off"; false for anything else.
    static bool parseSwitch(const QString &word, bool *on);

private:
    static Reply setSwitch(SimulatedDriver &driver, const QStringList &words);
    static Reply setRefusal(SimulatedDriver &driver, const QStringList &words);
    static Reply setChecksum(SimulatedDriver &driver, const QStringList &words);
    static Reply setTail(SimulatedDriver &driver, const QStringList &words);
    static Reply setCorruption(SimulatedDriver &driver, const QStringList &words);
    static Reply setForgetting(SimulatedDriver &driver, const QStringList &words);
    static Reply setValue(SimulatedDriver &driver, const QString &name, const QString &value);
    static Reply dump(const SimulatedDriver &driver);
};

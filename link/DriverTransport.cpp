/*
 * Builds the trace texts that every transport reports its failures with, and maps a port's open
 * error code to a Fault. The texts are translated in the "MasterThread" context, and
 * isReadTimeout() reads one back by the position of its words.
 */
#include "link/DriverTransport.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTime>

namespace {
QString timeOfDay()
{
    return QTime::currentTime().toString();
}
}

DriverTransport::DriverTransport(QObject *parent)
    : QObject(parent)
{
    // Registering the type lets failed() carry a Fault across a queued connection between threads.
    qRegisterMetaType<DriverTransport::Fault>("DriverTransport::Fault");
}

QString DriverTransport::openFailureText(const QString &portName, int errorCode)
{
    return QCoreApplication::translate("MasterThread", "Can't open %1, error code %2").arg(portName).arg(errorCode);
}

QString DriverTransport::writeTimeoutText()
{
    return QCoreApplication::translate("MasterThread", "Wait write request timeout %1").arg(timeOfDay());
}

QString DriverTransport::readTimeoutText()
{
    return QCoreApplication::translate("MasterThread", "Wait read response timeout %1").arg(timeOfDay());
}

bool DriverTransport::isReadTimeout(const QString &text)
{
    // "Wait read response timeout …" has "read" as its second word, so it is true; "Wait write …"
    // gives "write", so it is false; a one-word text has no second word and is false.
    return text.split(QLatin1Char(' ')).value(1) == QLatin1String("read");
}

DriverTransport::Fault DriverTransport::openFault(int errorCode)
{
    // Error code 2 gives NoPermission; every other code gives CannotOpen.
    return errorCode == permissionErrorCode ? Fault::NoPermission : Fault::CannotOpen;
}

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
    return text.split(QLatin1Char(' ')).value(1) == QLatin1String("read");
}

int DriverTransport::errorCodeOf(const QString &openFailureText)
{
    bool ok = false;
    const int code = openFailureText.section(QLatin1Char(' '), -1).toInt(&ok);
    return ok ? code : -1;
}

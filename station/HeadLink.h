// A programming tool of its own for a further head of the station, named by its port (see
// NamedPortLocator): its transport, its locator and its driver session, which the station's
// pipeline drives like the window's own.
#pragma once

#include "link/NamedPortLocator.h"
#include "link/ProductRecord.h"
#include "link/SerialTransport.h"

#include <QList>
#include <QString>

#include <memory>

class DriverSession;
class LinkClock;

class HeadLink
{
public:
    HeadLink(const QString &port, const QList<ProductRecord> &products, LinkClock &clock);
    ~HeadLink();
    HeadLink(const HeadLink &) = delete;
    HeadLink &operator=(const HeadLink &) = delete;

    QString port() const { return portPath; }
    DriverSession &session() { return *driverSession; }

private:
    const QString portPath;
    SerialTransport transport;
    NamedPortLocator locator;
    std::unique_ptr<DriverSession> driverSession;
};

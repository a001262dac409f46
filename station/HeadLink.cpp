#include "station/HeadLink.h"

#include "link/DriverSession.h"
#include "link/LinkClock.h"

HeadLink::HeadLink(const QString &port, const QList<ProductRecord> &products, LinkClock &clock)
    : portPath(port), locator(port)
{
    DriverSession::Environment environment;
    environment.transport = &transport;
    environment.tools = &locator;
    environment.clock = &clock;
    driverSession = std::make_unique<DriverSession>(environment);
    driverSession->setProducts(products);
    driverSession->detectProgrammerInterface();
}

// The session goes first: nothing may reach it from the transport's thread while that ends.
HeadLink::~HeadLink()
{
    driverSession.reset();
}

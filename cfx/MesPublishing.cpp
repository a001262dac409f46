/*
 * Publishes the station's runs, state and faults to the MES through an optional CfxPublisher. When
 * the settings are not enabled, no publisher or station state is made, and every method returns at
 * once or reports success. Each state change goes through tell: CfxStationState turns the change
 * into messages, and tell hands those to the publisher in order.
 */
#include "cfx/MesPublishing.h"

#include "cfx/CfxPublisher.h"
#include "cfx/CfxStationState.h"

#include <QDateTime>

MesPublishing::MesPublishing(QObject *parent) : MesPublishing(CfxSettings::load(), parent)
{
}

MesPublishing::MesPublishing(const CfxSettings &settings, QObject *parent) : QObject(parent), cfxSettings(settings)
{
    if (!settings.enabled())
        return;
    publisher = std::make_unique<CfxPublisher>(settings);
    station = std::make_unique<CfxStationState>(settings.handle, settings.lane);
    connect(publisher.get(), &CfxPublisher::problemChanged, this, &MesPublishing::problemChanged);
    publisher->start();
}

MesPublishing::~MesPublishing()
{
    if (!publisher)
        return;
    // Told before stop, so the not-serving messages are queued while the publisher still runs.
    setServing(false);
    publisher->stop(stopWaitMs);
}

bool MesPublishing::finish(int timeoutMs)
{
    // With publishing off there is nothing to wait for, so this counts as sent.
    return !publisher || publisher->waitUntilSent(timeoutMs);
}

void MesPublishing::wake()
{
    if (publisher)
        publisher->wake();
}

QString MesPublishing::problem() const
{
    return publisher ? publisher->status().problem : QString();
}

template<typename Change>
void MesPublishing::tell(Change change)
{
    if (!publisher)
        return;
    // A change may yield no messages. Those it yields are published in the order the station state
    // returns them.
    for (const CfxMessage &message : change(*station))
        publisher->publish(message);
}

void MesPublishing::setServing(bool serving)
{
    tell([serving](CfxStationState &s) { return s.setServing(serving, QDateTime::currentDateTimeUtc()); });
}

void MesPublishing::setLocked(bool locked)
{
    tell([locked](CfxStationState &s) { return s.setLocked(locked, QDateTime::currentDateTimeUtc()); });
}

void MesPublishing::setTools(int present, int heads)
{
    tell([present, heads](CfxStationState &s) { return s.setTools(present, heads, QDateTime::currentDateTimeUtc()); });
}

void MesPublishing::faultOccurred(const QString &key, const CfxFault &fault)
{
    // Captured by reference: tell calls the lambda before it returns, while key and fault still
    // exist.
    tell([&key, &fault](CfxStationState &s) { return s.faultOccurred(key, fault); });
}

void MesPublishing::faultCleared(const QString &key)
{
    tell([&key](CfxStationState &s) { return s.faultCleared(key, QDateTime::currentDateTimeUtc()); });
}

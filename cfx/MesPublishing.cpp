#include "cfx/MesPublishing.h"

#include "cfx/CfxPublisher.h"

MesPublishing::MesPublishing(QObject *parent) : MesPublishing(CfxSettings::load(), parent)
{
}

MesPublishing::MesPublishing(const CfxSettings &settings, QObject *parent) : QObject(parent), cfxSettings(settings)
{
    if (!settings.enabled())
        return;
    publisher = std::make_unique<CfxPublisher>(settings);
    connect(publisher.get(), &CfxPublisher::problemChanged, this, &MesPublishing::problemChanged);
    publisher->start();
}

MesPublishing::~MesPublishing()
{
    if (publisher)
        publisher->stop(stopWaitMs);
}

bool MesPublishing::finish(int timeoutMs)
{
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

// What the window and ledconfig-cli make to publish the station's runs to the factory's MES:
// nothing at all unless cfx/broker is set; then a CfxPublisher on its own thread, started at
// once, that sends what waits in the production record's cfx_outbox (see CfxPublisher).
// Problems are traced ("ledconfig.cfx") and signalled; a window shows the lasting ones.
#pragma once

#include "cfx/CfxSettings.h"

#include <QObject>
#include <QString>

#include <memory>

class CfxPublisher;

class MesPublishing : public QObject
{
    Q_OBJECT

public:
    // From the tool's settings (CfxSettings::load()).
    explicit MesPublishing(QObject *parent = nullptr);
    explicit MesPublishing(const CfxSettings &settings, QObject *parent = nullptr);
    // Stops: says so to the broker when connected, waiting for it at most stopWaitMs.
    ~MesPublishing() override;

    bool enabled() const { return publisher != nullptr; }
    const CfxSettings &settings() const { return cfxSettings; }
    CfxPublisher *engine() const { return publisher.get(); }

    // Waits at most timeoutMs for what waits to be sent (see CfxPublisher::waitUntilSent); true
    // also when publishing is off.
    bool finish(int timeoutMs);
    // The current problem in words (CfxPublisher::Status); empty while all works or when off.
    QString problem() const;
    // Runs were stored: send them now.
    void wake();

    static constexpr int stopWaitMs = 2000;

Q_SIGNALS:
    void problemChanged(const QString &problem, bool lasting);

private:
    const CfxSettings cfxSettings;
    std::unique_ptr<CfxPublisher> publisher;
};

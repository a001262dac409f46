// What the window and ledconfig-cli make to publish the station's runs to the factory's MES:
// nothing at all unless cfx/broker is set; then a CfxPublisher on its own thread, started at
// once, that sends what waits in the production record's cfx_outbox (see CfxPublisher).
// Problems are traced ("ledconfig.cfx") and signalled; a window shows the lasting ones.
//
// A face that serves as a station (the window, ledconfig-cli batch) also tells the station's
// state and faults (CfxStationState); a command that only programs, reads or lists tells neither.
#pragma once

#include "cfx/CfxSettings.h"

#include <QObject>
#include <QString>

#include <memory>

class CfxPublisher;
class CfxStationState;
struct CfxFault;

class MesPublishing : public QObject
{
    Q_OBJECT

public:
    // From the tool's settings (CfxSettings::load()).
    explicit MesPublishing(QObject *parent = nullptr);
    explicit MesPublishing(const CfxSettings &settings, QObject *parent = nullptr);
    // Stops serving when it served, then stops: says so to the broker when connected, waiting
    // for it at most stopWaitMs.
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

    // The station's state and faults, each told once when it really changes (see CfxStationState).
    void setServing(bool serving);
    void setLocked(bool locked);
    void setTools(int present, int heads);
    void faultOccurred(const QString &key, const CfxFault &fault);
    void faultCleared(const QString &key);

    static constexpr int stopWaitMs = 2000;

Q_SIGNALS:
    void problemChanged(const QString &problem, bool lasting);

private:
    template<typename Change>
    void tell(Change change);

    const CfxSettings cfxSettings;
    std::unique_ptr<CfxPublisher> publisher;
    std::unique_ptr<CfxStationState> station;
};

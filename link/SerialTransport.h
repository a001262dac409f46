// The transport over a real serial port: the serial transaction thread, its outcomes
// delivered on the GUI thread as the transport's typed signals.
#pragma once

#include "link/DriverTransport.h"
#include "link/MasterThread.h"

class SerialTransport : public DriverTransport
{
    Q_OBJECT

public:
    explicit SerialTransport(QObject *parent = nullptr);

    void sendRequest(const QString &portName, int waitTimeout, const QByteArray &request) override;
    MasterThread &thread() { return worker; }

private:
    MasterThread worker;
};

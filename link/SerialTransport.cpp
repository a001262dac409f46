#include "link/SerialTransport.h"

SerialTransport::SerialTransport(QObject *parent)
    : DriverTransport(parent)
{
    // The thread object lives on this thread and emits from its worker: both connections queue.
    connect(&worker, &MasterThread::response, this, &DriverTransport::answered);
    connect(&worker, &MasterThread::faulted, this, &DriverTransport::failed);
}

void SerialTransport::sendRequest(const QString &portName, int waitTimeout, const QByteArray &request)
{
    worker.sendRequest(portName, waitTimeout, request);
}

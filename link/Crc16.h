// CRC-16 of the driver frames: polynomial 0xA001 reflected, initial 0xFFFF, no final inversion.
#pragma once

#include <QByteArray>
#include <QtGlobal>

class Crc16
{
public:
    // Table-driven; 0xFFFF over zero bytes, 0x4B37 over the ASCII digits 1 to 9.
    static quint16 modbus(const QByteArray &bytes);

    // Appends the CRC of everything in bytes, high byte first, as the driver frames carry it.
    static void appendHighFirst(QByteArray &bytes);
};

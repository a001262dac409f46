// Value encodings of the driver parameter set: scaling, rounding and byte order on the wire.
#pragma once

#include <QByteArray>
#include <QtGlobal>

class ParameterCodec
{
public:
    // Rounds half away from zero (2.5 -> 3, -2.5 -> -3); not-a-number gives 0 and
    // values beyond the int range are held at its ends.
    static int roundHalfAway(double value);

    static quint8 voltageToByte(double volts);              // x10, rounded, low 8 bits
    static double byteToVoltage(quint8 raw);                // read as signed byte / 10
    static quint8 hoursToMinutes(double hours);             // x60, rounded, low 8 bits
    static double minutesToHours(quint8 raw);               // unsigned / 60
    static quint16 resistanceToCounts(double kiloOhm);      // R/(R+10)*5/0.00488, rounded, low 16 bits
    static double countsToResistance(quint16 counts);       // v = N*0.00488/5; R = v*10/(1-v)

    // The readers never read past the end: a byte beyond it counts as 0.
    static quint8 byteAt(const QByteArray &bytes, qint64 offset);
    static quint16 readLe16(const QByteArray &bytes, int offset);
    static quint16 readBe16(const QByteArray &bytes, int offset);
    static quint32 readLe24(const QByteArray &bytes, int offset);
    static void appendLe16(QByteArray &bytes, quint16 value);
};

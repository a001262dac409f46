// The least time the protocol and a 1200 baud line allow for a series of exchanges.
#pragma once

#include "DriverProcess.h"

#include <QList>

class LineFloor
{
public:
    // One byte at 1200 baud with its start and stop bit.
    static constexpr double byteMs = 10.0 * 1000.0 / 1200.0;
    // The tool's time limit: the quiet period that ends an answer, or the wait for a first byte.
    static constexpr double quietMs = 400.0;

    struct Exchange
    {
        int command = -1;           // request code
        double requestDoneMs = 0;   // driver clock: last request byte received
        int requestBytes = 0;
        double answerStartMs = -1;  // driver clock: answer sending started; below 0 when none
        int answerBytes = 0;

        bool answered() const { return answerStartMs >= 0; }
        // When the tool began writing the request and when the last answer byte reached it.
        double lineStartMs() const { return requestDoneMs - requestBytes * byteMs; }
        double lineEndMs() const { return answered() ? answerStartMs + answerBytes * byteMs : requestDoneMs; }
    };

    // Pairs each request with its answer (or with none, when the driver stayed silent).
    static QList<Exchange> exchanges(const QList<DriverProcess::LineEvent> &events);

    // Request and answer on the line, plus one quiet period when answers end on the quiet line
    // (a silent driver: the first-byte wait in either case).
    static double floorMs(const Exchange &exchange, bool quietRule = true);
    static double floorMs(const QList<Exchange> &exchanges, bool quietRule = true);
    // Only the bytes on the line, request and answer: the least any completion rule allows.
    static double wireMs(const QList<Exchange> &exchanges);

    // For each exchange after the first: how long the line stayed idle beyond the quiet period
    // between the end of the previous answer and the next request, i.e. the tool's own turnaround.
    static QList<double> turnaroundExtrasMs(const QList<Exchange> &exchanges);

    static QList<int> commands(const QList<Exchange> &exchanges);
};

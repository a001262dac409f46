/*
 * Pairs the driver's events into request and answer exchanges and works out the line-time floor
 * from them: every byte costs byteMs, and each exchange adds one quiet period when the quiet rule
 * applies or when it went unanswered. turnaroundExtrasMs gives the idle time between exchanges
 * beyond the quiet period, and commands gives the request-code sequence the bench compares with a
 * run's plan.
 */
#include "LineFloor.h"

QList<LineFloor::Exchange> LineFloor::exchanges(const QList<DriverProcess::LineEvent> &events)
{
    QList<Exchange> result;
    for (const DriverProcess::LineEvent &event : events) {
        if (event.kind == DriverProcess::LineEvent::Request) {
            Exchange exchange;
            // An empty request gives -1; the quint8 cast keeps codes at 0 to 255 rather than
            // letting a high byte become negative.
            exchange.command = event.bytes.isEmpty() ? -1 : quint8(event.bytes.at(0));
            exchange.requestDoneMs = event.milliseconds;
            exchange.requestBytes = event.bytes.size();
            result.append(exchange);
        } else if (event.kind == DriverProcess::LineEvent::Answer && !result.isEmpty()
                   && !result.last().answered()) {
            result.last().answerStartMs = event.milliseconds;
            result.last().answerBytes = event.bytes.size();
        }
    }
    return result;
}

double LineFloor::floorMs(const Exchange &exchange, bool quietRule)
{
    // An unanswered exchange always pays the first-byte wait, even with quietRule off. Example: 3
    // request and 5 answer bytes give 8 × 8.33 = 66.7 ms, plus 400 ms, 466.7 ms.
    const bool waits = quietRule || !exchange.answered();
    return (exchange.requestBytes + exchange.answerBytes) * byteMs + (waits ? quietMs : 0.0);
}

double LineFloor::floorMs(const QList<Exchange> &exchanges, bool quietRule)
{
    double total = 0;
    for (const Exchange &exchange : exchanges)
        total += floorMs(exchange, quietRule);
    return total;
}

double LineFloor::wireMs(const QList<Exchange> &exchanges)
{
    double total = 0;
    for (const Exchange &exchange : exchanges)
        total += (exchange.requestBytes + exchange.answerBytes) * byteMs;
    return total;
}

QList<double> LineFloor::turnaroundExtrasMs(const QList<Exchange> &exchanges)
{
    QList<double> extras;
    // Example: the previous line end at 1000 ms and the next line start at 1450 ms give 1450 −
    // 1000 − 400 = 50 ms. The value is negative when the next request began inside the quiet
    // period.
    for (int index = 1; index < exchanges.size(); ++index)
        extras.append(exchanges.at(index).lineStartMs() - exchanges.at(index - 1).lineEndMs() - quietMs);
    return extras;
}

QList<int> LineFloor::commands(const QList<Exchange> &exchanges)
{
    QList<int> codes;
    for (const Exchange &exchange : exchanges)
        codes.append(exchange.command);
    return codes;
}

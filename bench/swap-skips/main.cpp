// A batch series on the simulated tool, on the virtual clock: after each driver's run the
// operator waits a random time, takes the driver off and puts the next one on. Each new
// driver arrives holding 700 mA; the series programs 1050 mA. A driver still at 700 mA when the
// next swap comes was skipped. Swaps at random moments fall inside the watch's answers too,
// which then arrive cut short.
//   bench-swap-skips [swaps] [seed]
#include "link/DriverSession.h"
#include "link/ProductRecord.h"

#include "SimulatedLink.h"
#include "VirtualClock.h"

#include <QCoreApplication>
#include <QRandomGenerator>

#include <cstdio>

namespace {
QList<ProductRecord> products()
{
    QList<ProductRecord> list;
    for (const quint16 code : {0, 4102}) {
        ProductRecord record;
        record.modelCode = code;
        record.name = QStringLiteral("model %1").arg(code);
        list << record;
    }
    return list;
}

bool programmed(SimulatedLink &link)
{
    for (const auto &value : link.driver().dump())
        if (value.first == QLatin1String("outputCurrent"))
            return value.second == QLatin1String("1050");
    return false;
}
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int swaps = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 1000;
    QRandomGenerator random(argc > 2 ? QString::fromLocal8Bit(argv[2]).toUInt() : 20261213u);

    VirtualClock clock;
    VirtualClock::Use use(clock);
    SimulatedLink link(clock);
    QString error;
    link.driver().setValue(QStringLiteral("modelCode"), QStringLiteral("4102"), &error);
    link.plug();
    DriverSession::Environment environment;
    environment.transport = &link;
    environment.tools = &link;
    environment.clock = &clock;
    DriverSession session(environment);
    session.setProducts(products());
    session.detectProgrammerInterface();
    clock.runUntil([&] { return session.state() == DriverSession::State::DriverShown; });

    DriverSettings settings;
    settings.outputCurrent = 1050;
    session.program(settings);
    clock.runUntil([&] { return programmed(link) && session.state() != DriverSession::State::Programming; });

    int skipped = 0;
    for (int swap = 0; swap < swaps; ++swap) {
        // The operator looks away for up to 3 s, then swaps in 0.3 to 1 s.
        clock.advance(random.bounded(3000));
        link.takeDriverOff(300 + random.bounded(700));
        link.driver().setValue(QStringLiteral("outputCurrent"), QStringLiteral("700"), &error);
        clock.runUntil([&] { return link.isDriverOn(); }, 2000);
        // Time enough for the next driver to be found and programmed.
        clock.runUntil([&] { return programmed(link) && session.state() != DriverSession::State::Programming; }, 8000);
        if (!programmed(link)) {
            ++skipped;
            if (qEnvironmentVariableIsSet("SWAP_SKIPS_DEBUG"))
                std::fprintf(stderr, "skipped at %lld: state %d series %d, answers %s\n", clock.now(),
                             int(session.state()), int(session.series()),
                             qPrintable(link.sentAnswers().mid(link.sentAnswers().size() - 6).join(QLatin1Char(' '))));
        }
    }
    // A whole model answer is six bytes: key, model code and CRC.
    int cutAnswers = 0;
    for (const QString &answer : link.sentAnswers())
        if (answer.startsWith(QLatin1String("01")) && answer.size() < 12)
            ++cutAnswers;
    std::printf("swaps %d, drivers skipped %d, model answers cut by a swap %d\n", swaps, skipped, cutAnswers);
    return 0;
}

// The virtual driver: answers the tool on a pseudo-terminal as a driver behind the programming tool would.
#include "HelpText.h"
#include "VirtualDriverApp.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments().mid(1);
    if (arguments.contains(QLatin1String("--help")) || arguments.contains(QLatin1String("-h"))) {
        std::fputs(qPrintable(HelpText::text()), stdout);
        return 0;
    }
    VirtualDriverApp driver;
    QString error;
    if (!driver.applyOptions(arguments, &error)) {
        std::fprintf(stderr, "virtual-driver: %s\n", qPrintable(error));
        return 2;
    }
    if (!driver.start(&error)) {
        std::fprintf(stderr, "virtual-driver: %s\n", qPrintable(error));
        return 1;
    }
    return application.exec();
}

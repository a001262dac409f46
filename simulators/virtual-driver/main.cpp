// The virtual driver: answers the tool on a pseudo-terminal as a driver behind the programming tool would.
#include "VirtualDriverApp.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    VirtualDriverApp driver;
    QString error;
    if (!driver.applyOptions(application.arguments().mid(1), &error)) {
        std::fprintf(stderr, "virtual-driver: %s\n", qPrintable(error));
        return 2;
    }
    if (!driver.start(&error)) {
        std::fprintf(stderr, "virtual-driver: %s\n", qPrintable(error));
        return 1;
    }
    return application.exec();
}

// Writes the line figures' fixture runs (tests/support/LineRuns) into a record file, for the
// dashboard's browser test: line-runs-fixture FILE
#include "support/LineRuns.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "Usage: line-runs-fixture FILE\n");
        return 2;
    }
    if (!LineRuns::writeTo(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "The record %s did not take the runs.\n", argv[1]);
        return 1;
    }
    return 0;
}

#include "support/UnitRuns.h"

#include "support/SampleRuns.h"

#include <QTest>

namespace {
struct Unit
{
    const char *serial;
    const char *workOrder;
};

// Every serial and work order as UTF-8; the run of unit n has uid "u<n>".
const Unit units[] = {
    {"SN-2024", "WO-1"},          // u0: the prefix itself is a serial too
    {"SN-2024-001", "WO-1"},      // u1
    {"SN-2024-002", "WO-10"},     // u2
    {"sn-2024-003", "WO-10"},     // u3: another case
    {"SN-2025-001", "WO-2"},      // u4
    {"SN_2024-004", "WO-2"},      // u5: '_', which LIKE takes for any one character
    {"SN%2024-005", "WO%1"},      // u6: '%', which LIKE takes for anything
    {"SN\\2024-006", "WO\\1"},    // u7: a backslash, LIKE's escape here
    {"\xC3\x9Cnit-7", "\xC3\x9C-1"},   // u8: "Ünit-7", beyond ASCII
    {"", ""},                     // u9: a run without a unit
};
}

QVector<RunRecord> UnitRuns::runs()
{
    QVector<RunRecord> list;
    int n = 0;
    for (const Unit &unit : units) {
        RunRecord run = SampleRuns::make(QStringLiteral("u%1").arg(n), SampleRuns::at(3, n), 4101, QStringLiteral("ok"));
        run.unitSerial = QString::fromUtf8(unit.serial);
        run.workOrder = QString::fromUtf8(unit.workOrder);
        list << run;
        ++n;
    }
    return list;
}

void UnitRuns::addLookUpRows()
{
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QString>("workOrder");
    QTest::addColumn<QStringList>("uids");
    QTest::newRow("serial exactly") << "SN-2024-001" << "" << QStringList{"u1"};
    QTest::newRow("serial exactly, its prefix") << "SN-2024" << "" << QStringList{"u0"};
    QTest::newRow("serial prefix") << "SN-2024*" << "" << QStringList{"u2", "u1", "u0"};
    QTest::newRow("serial prefix, case counts") << "sn-*" << "" << QStringList{"u3"};
    QTest::newRow("serial prefix, _ itself") << "SN_*" << "" << QStringList{"u5"};
    QTest::newRow("serial prefix, % itself") << "SN%*" << "" << QStringList{"u6"};
    QTest::newRow("serial prefix, backslash itself") << "SN\\*" << "" << QStringList{"u7"};
    QTest::newRow("serial prefix, beyond ASCII") << QString::fromUtf8("\xC3\x9C*") << "" << QStringList{"u8"};
    QTest::newRow("serial prefix, none") << "SN-2026*" << "" << QStringList{};
    QTest::newRow("any serial") << "*" << "" << QStringList{"u8", "u7", "u6", "u5", "u4", "u3", "u2", "u1", "u0"};
    QTest::newRow("order exactly") << "" << "WO-1" << QStringList{"u1", "u0"};
    QTest::newRow("order prefix") << "" << "WO-1*" << QStringList{"u3", "u2", "u1", "u0"};
    QTest::newRow("order prefix, % itself") << "" << "WO%*" << QStringList{"u6"};
    QTest::newRow("order prefix, backslash itself") << "" << "WO\\*" << QStringList{"u7"};
    QTest::newRow("serial and order") << "SN-2024*" << "WO-10" << QStringList{"u2"};
}

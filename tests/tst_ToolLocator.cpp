// Finding the programming tool and checking that a linked one is still attached.
#include "link/ToolLocator.h"
#include "support/VirtualPortVariable.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class ToolLocatorTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup()
    {
        VirtualPortVariable::unset();
    }

    void linkedToolIsThereWhileItsDeviceNodeIs()
    {
        QTemporaryDir folder;
        QFile node(folder.filePath(QStringLiteral("ttyUSB7")));
        QVERIFY(node.open(QIODevice::WriteOnly));
        node.close();
        SerialPortEntry tool;
        tool.portName = QStringLiteral("ttyUSB7");
        tool.systemLocation = node.fileName();

        QVERIFY(ToolLocator::system().isPresent(tool));
        QVERIFY(node.remove());
        QVERIFY(!ToolLocator::system().isPresent(tool));
    }

    void virtualToolIsFoundWhileItsDeviceIsThere()
    {
        QTemporaryDir folder;
        QFile device(folder.filePath(QStringLiteral("port")));
        QVERIFY(device.open(QIODevice::WriteOnly));
        device.close();
        VirtualPortVariable::set(device.fileName());

        // Searched again and again, as every two seconds while nothing is linked.
        for (int search = 0; search < 5; ++search) {
            const SerialPortEntry tool = ToolLocator::system().findTool();
            QCOMPARE(tool.portName, device.fileName());
            QCOMPARE(tool.serialNumber, QStringLiteral("VIRTUAL"));
            QCOMPARE(tool.systemLocation, device.fileName());
        }
        // Once the variable names another device, the one linked before is no longer the tool,
        // even while its path exists.
        const SerialPortEntry linked = ToolLocator::system().findTool();
        QFile other(folder.filePath(QStringLiteral("other")));
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.close();
        VirtualPortVariable::set(other.fileName());
        QVERIFY(!ToolLocator::system().isPresent(linked));
        QCOMPARE(ToolLocator::system().findTool().portName, other.fileName());

        QVERIFY(other.remove());
        QVERIFY(ToolLocator::system().findTool().isNull());
    }
};

QTEST_MAIN(ToolLocatorTest)
#include "tst_ToolLocator.moc"
